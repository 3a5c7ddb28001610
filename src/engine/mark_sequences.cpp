// The six mark operations and their sequence tables.
//
// Each operation is entered with its mark in current, reads the one
// character after it into lookahead and looks it up in its table. Letters
// match in the case the table shows only. A character with no row is not
// converted at all: it is written as a plain byte behind the mark, or alone
// where the mark is one of those dropped when no sequence follows.
#include <array>
#include <cstddef>
#include <cstdint>

#include "char_io.h"
#include "converter.h"
#include "font_codes.h"
#include "state.h"

namespace {

// One row of a mark's table: the character after the mark, and what the
// pair stands for: a code, or the writer of its code (an operation of the
// converter, or one of the free writers).
struct SequenceRow {
    constexpr SequenceRow(int after, int written) : character(after), code(written) {}
    constexpr SequenceRow(int after, void (Converter::*writer)()) : character(after), operation(writer) {}
    constexpr SequenceRow(int after, void (*writer)()) : character(after), freeWriter(writer) {}

    int character;
    int code = -1;
    void (Converter::*operation)() = nullptr;
    void (*freeWriter)() = nullptr;
};

// The row of each byte in `rows`, as its position plus one; 0 for a byte
// that begins no sequence. Built at compile time, so that a mark looks its
// character up once instead of comparing it with every row.
template <std::size_t N>
constexpr std::array<std::uint8_t, 256> indexRows(const SequenceRow (&rows)[N])
{
    static_assert(N < 256);
    std::array<std::uint8_t, 256> positions{};
    for (std::size_t i = 0; i < N; ++i)
        positions[std::size_t(rows[i].character)] = std::uint8_t(i + 1);
    return positions;
}

// Writes what the mark and lookahead stand for in `rows`, calling a row's
// operation through the interface; false, with nothing written, when
// lookahead has no row.
template <const auto &rows>
bool writeSequence(Converter &converter)
{
    static constexpr std::array<std::uint8_t, 256> positions = indexRows(rows);
    if (lookahead == endOfInput)
        return false;
    const std::uint8_t position = positions[std::uint8_t(lookahead)];
    if (position == 0)
        return false;
    const SequenceRow &row = rows[position - 1];
    if (row.operation != nullptr)
        (converter.*row.operation)();
    else if (row.freeWriter != nullptr)
        row.freeWriter();
    else
        writeCode(row.code);
    return true;
}

// What the marks do with a character that begins no sequence.
enum class MarkInFallback { written, dropped };
enum class BarAfterMark { endsRegion, isPlain };

// lookahead has no row in the mark's table. The end of the input adds
// nothing. A '|' may end the region, in which case the mark is written alone.
void noSequence(MarkInFallback mark, BarAfterMark bar)
{
    if (lookahead == '|' && bar == BarAfterMark::endsRegion) {
        writeByte(current);
        codedRegion = false;
        return;
    }
    if (mark == MarkInFallback::written)
        writeByte(current);
    if (lookahead == '\n' || lookahead == '\r')
        noteLineEndInRegion(); // a sentence's last full stop before the line end
    if (lookahead != endOfInput)
        writeByte(lookahead);
    // A '|' taken as a plain byte: in a text read as UTF-8 the region's
    // bytes after it are decoded too.
    if (bar == BarAfterMark::isPlain && lookahead == '|')
        decodeRegionPastBar();
}

// '.' followed by a letter, the capital and the small one on each line:
constexpr SequenceRow dotSequences[] = {
    {'D', 244}, {'d', 243},
    {'G', 217}, {'g', 205},
    {'H', 255}, {'h', 254},
    {'K', 200}, {'k', 204},
    {'L', 236}, {'l', 235},
    {'M', 253}, {'m', 252},
    {'N', 246}, {'n', 245},
    {'R', 232}, {'r', 231},
    {'S', 250}, {'s', 249},
    {'T', 242}, {'t', 241},
};

// The code of each letter's dot sequence, 0 for every other byte.
constexpr std::array<std::uint8_t, 256> indexDotCodes()
{
    std::array<std::uint8_t, 256> codes{};
    for (const SequenceRow &row : dotSequences) {
        if (row.code <= 0 || row.code > 255)
            throw "every dot sequence is a code";
        codes[std::size_t(row.character)] = std::uint8_t(row.code);
    }
    return codes;
}

constexpr std::array<std::uint8_t, 256> dotCodes = indexDotCodes();

// '..' followed by:
constexpr SequenceRow twoDotSequences[] = {
    {'L', 238},
    {'R', 234},
    {'l', 237},
    {'r', 233},
};

// '_' followed by:
constexpr SequenceRow underscoreSequences[] = {
    {'l', 215},
    {'n', 173},
    {'r', 159},
};

// ';' and '"' followed by (the same rows for both):
constexpr SequenceRow accentedSequences[] = {
    {'N', &Converter::accentedNUpper},
    {'S', &Converter::accentedSUpper},
    {'n', &Converter::accentedNLower},
    {'s', &Converter::accentedSLower},
};

constexpr std::array<std::uint8_t, 256> accentedPositions = indexRows(accentedSequences);

// ':' followed by (M, s and S form no sequence):
constexpr SequenceRow colonSequences[] = {
    {'N', writeMarkedNUpper},
    {'m', writeMarkedMLower},
    {'n', writeMarkedNLower},
};

// '*' followed by:
constexpr SequenceRow asteriskSequences[] = {
    {'N', writeMarkedNUpper},
    {'S', &Converter::accentedSUpper},
    {'m', writeMarkedMLower},
    {'n', writeMarkedNLower},
    {'s', &Converter::accentedSLower},
};

} // namespace

// Two dots and a character that is not one of the second level: the first
// dot is written, and the second dot with that character falls back as a
// single dot does, so nothing the user typed is lost and a '|' still ends
// the region.
void DiacriticConverter::afterDot()
{
    lookahead = readChar();
    if (lookahead == '.') {
        lookahead = readChar();
        if (writeSequence<twoDotSequences>(*this))
            return;
        writeByte('.');
    } else if (writeSequence<dotSequences>(*this)) {
        return;
    }
    noSequence(MarkInFallback::written, BarAfterMark::endsRegion);
}

void DiacriticConverter::afterUnderscore()
{
    lookahead = readChar();
    if (!writeSequence<underscoreSequences>(*this))
        noSequence(MarkInFallback::dropped, BarAfterMark::endsRegion);
}

void DiacriticConverter::afterSemicolon()
{
    lookahead = readChar();
    if (!writeSequence<accentedSequences>(*this))
        noSequence(MarkInFallback::written, BarAfterMark::isPlain);
}

void DiacriticConverter::afterQuote()
{
    lookahead = readChar();
    if (!writeSequence<accentedSequences>(*this))
        noSequence(MarkInFallback::dropped, BarAfterMark::endsRegion);
}

void DiacriticConverter::afterColon()
{
    lookahead = readChar();
    if (!writeSequence<colonSequences>(*this))
        noSequence(MarkInFallback::written, BarAfterMark::isPlain);
}

void DiacriticConverter::afterAsterisk()
{
    lookahead = readChar();
    if (!writeSequence<asteriskSequences>(*this))
        noSequence(MarkInFallback::dropped, BarAfterMark::endsRegion);
}

// The codes that ':' and '*' share.
void writeMarkedNLower() { writeCode(markedNLowerCode); }
void writeMarkedNUpper() { writeCode(markedNUpperCode); }
void writeMarkedMLower() { writeCode(markedMLowerCode); }

std::uint8_t dotSequenceCode(unsigned char after)
{
    return dotCodes[after];
}

bool startsQuoteSequence(CharValue after)
{
    return after != endOfInput && accentedPositions[std::uint8_t(after)] != 0;
}

void writeQuoteSequence(Converter &converter, CharValue after)
{
    lookahead = after;
    writeSequence<accentedSequences>(converter);
}
