// The six mark operations and their sequence tables.
//
// Each operation is entered with its mark in current, reads the one
// character after it into lookahead and looks it up in its table. Letters
// match in the case the table shows only. A character with no row is not
// converted at all: it is written as a plain byte behind the mark, or alone
// where the mark is one of those dropped when no sequence follows.
#include <cstddef>

#include "char_io.h"
#include "converter.h"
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

// Writes what the mark and lookahead stand for in `rows`, calling a row's
// operation through the interface; false, with nothing written, when
// lookahead has no row.
template <std::size_t N>
bool writeSequence(Converter &converter, const SequenceRow (&rows)[N])
{
    for (const SequenceRow &row : rows) {
        if (row.character != lookahead)
            continue;
        if (row.operation != nullptr)
            (converter.*row.operation)();
        else if (row.freeWriter != nullptr)
            row.freeWriter();
        else
            writeCode(row.code);
        return true;
    }
    return false;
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
    if (lookahead != endOfInput)
        writeByte(lookahead);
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
        if (writeSequence(*this, twoDotSequences))
            return;
        writeByte('.');
    } else if (writeSequence(*this, dotSequences)) {
        return;
    }
    noSequence(MarkInFallback::written, BarAfterMark::endsRegion);
}

void DiacriticConverter::afterUnderscore()
{
    lookahead = readChar();
    if (!writeSequence(*this, underscoreSequences))
        noSequence(MarkInFallback::dropped, BarAfterMark::endsRegion);
}

void DiacriticConverter::afterSemicolon()
{
    lookahead = readChar();
    if (!writeSequence(*this, accentedSequences))
        noSequence(MarkInFallback::written, BarAfterMark::isPlain);
}

void DiacriticConverter::afterQuote()
{
    lookahead = readChar();
    if (!writeSequence(*this, accentedSequences))
        noSequence(MarkInFallback::dropped, BarAfterMark::endsRegion);
}

void DiacriticConverter::afterColon()
{
    lookahead = readChar();
    if (!writeSequence(*this, colonSequences))
        noSequence(MarkInFallback::written, BarAfterMark::isPlain);
}

void DiacriticConverter::afterAsterisk()
{
    lookahead = readChar();
    if (!writeSequence(*this, asteriskSequences))
        noSequence(MarkInFallback::dropped, BarAfterMark::endsRegion);
}

// The codes that ':' and '*' share.
void writeMarkedNLower() { writeCode(239); }
void writeMarkedNUpper() { writeCode(240); }
void writeMarkedMLower() { writeCode(167); }
