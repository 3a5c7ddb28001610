// Characters inside a coded region: doubled and circumflexed vowels, the raw
// accented letters, and the dispatch of mark characters.
#include <array>
#include <cstddef>
#include <cstdint>

#include "char_io.h"
#include "converter.h"
#include "font_codes.h"
#include "state.h"

namespace {

// A curly double quote typed as its Windows-1252 byte: before a letter for
// which '"' has a row it is that mark, and the two make the row's letter;
// before anything else it is a quotation mark, written as it is, and the
// character after it is read afresh (the '"' would drop it: a real
// quotation mark must not vanish).
void curlyQuote(DiacriticConverter &converter)
{
    const CharValue after = peekChar(0);
    if (!startsQuoteSequence(after)) {
        writeByte(current);
        return;
    }
    skipChars(1);
    writeQuoteSequence(converter, after);
}

using MarkOperation = void (*)(DiacriticConverter &converter);

struct MarkRow {
    std::uint8_t byte;
    MarkOperation operation;
};

// The bytes that start a mark operation: the six prefix marks, the
// backslash, ñ Ñ ç Ç, and the curly double quotes. This is the one list of them: the character
// classes below and dispatchMark both read it.
constexpr MarkRow markRows[] = {
    {'"', [](DiacriticConverter &c) { c.afterQuote(); }},
    {'*', [](DiacriticConverter &c) { c.afterAsterisk(); }},
    {'.', [](DiacriticConverter &c) { c.afterDot(); }},
    {':', [](DiacriticConverter &c) { c.afterColon(); }},
    {';', [](DiacriticConverter &c) { c.afterSemicolon(); }},
    {'\\', [](DiacriticConverter &c) { handleBackslash(c); }},
    {'_', [](DiacriticConverter &c) { c.afterUnderscore(); }},
    {smallNTilde, [](DiacriticConverter &) { routeAccentedN(); }},
    {capitalNTilde, [](DiacriticConverter &) { routeAccentedN(); }},
    {smallCCedilla, [](DiacriticConverter &) { routeAccentedS(); }},
    {capitalCCedilla, [](DiacriticConverter &) { routeAccentedS(); }},
    {leftDoubleQuote, [](DiacriticConverter &c) { curlyQuote(c); }},
    {rightDoubleQuote, [](DiacriticConverter &c) { curlyQuote(c); }},
};

// The operation of each mark byte, null for every other byte.
constexpr std::array<MarkOperation, 256> indexMarks()
{
    std::array<MarkOperation, 256> operations{};
    for (const MarkRow &row : markRows)
        operations[row.byte] = row.operation;
    return operations;
}

constexpr std::array<MarkOperation, 256> markOperation = indexMarks();

// The classes of bytes that convertRegion tells apart: the vowels and their
// circumflexed forms (font_codes.h), the mark bytes above, the '|' that
// closes the region, and the line ends, which a region should not run over
// in text. The sets are disjoint; every other byte is plain and written as
// it is, and so is a line end, once it is noted.
enum CharClass : std::uint8_t { plain, vowel, mark, circumflexed, closing, lineEnd };

constexpr std::array<std::uint8_t, 256> classifyBytes()
{
    std::array<std::uint8_t, 256> classes{};
    for (const LongVowel &row : longVowels) {
        classes[row.vowel] = vowel;
        classes[row.circumflexed] = circumflexed;
    }
    for (const MarkRow &row : markRows)
        classes[row.byte] = mark;
    classes['|'] = closing;
    classes['\n'] = lineEnd;
    classes['\r'] = lineEnd;
    return classes;
}

constexpr std::array<std::uint8_t, 256> charClass = classifyBytes();

// Vowels and circumflexed bytes are disjoint, so one map keyed by either
// gives the long vowel's code.
constexpr std::array<std::uint8_t, 256> indexLongVowels()
{
    std::array<std::uint8_t, 256> codes{};
    for (const LongVowel &row : longVowels) {
        codes[row.vowel] = row.code;
        codes[row.circumflexed] = row.code;
    }
    return codes;
}

constexpr std::array<std::uint8_t, 256> longVowelCode = indexLongVowels();

} // namespace

template <OutputForm form>
void DiacriticConverter::writeLongVowel(CharValue vowel)
{
    writeCodeIn<form>(longVowelCode[std::uint8_t(vowel)]);
}

namespace {

// Doubled: the same byte, or a capital followed by its small letter (the
// capital vowels lie below 'a', each 32 below its small one).
bool isPartner(CharValue vowel, CharValue next)
{
    return next == vowel || (vowel < 'a' && next == vowel + 32);
}

// Where takeLetters writes: at a position it holds, for an output whose
// bytes per input byte are bounded (font codes, UTF-8 text), through the
// output layer's writers of the form. Nothing it writes refills the input,
// so the buffer's end stays where it was.
template <OutputForm form>
struct LettersAtPosition {
    OutputByte *out;
    const unsigned char *const end = inputStream.end;

    const unsigned char *bufferEnd() const { return end; }
    void copy(unsigned char c) { out = putCopiedByte<form>(out, c); }
    const unsigned char *code(const unsigned char *in, std::size_t taken, std::uint8_t code)
    {
        out = putTargetCode<form>(out, code);
        return in + taken;
    }
};

// The RTF groups of Unicode output may fill the buffer with one letter, and
// the Devanagari writer holds letters back and writes each with its room,
// so their letters go through the door, which writes a full buffer out
// first. That touches only the output: a failed write ends the input at
// the next refill.
template <OutputForm form>
struct LettersThroughStream {
    const unsigned char *bufferEnd() const { return inputStream.end; }
    void copy(unsigned char c) { writeByteIn<form>(c); }
    const unsigned char *code(const unsigned char *in, std::size_t taken, std::uint8_t code)
    {
        writeCodeIn<form>(code);
        return in + taken;
    }
};

// The letters of a region, decided straight from the input buffer from
// `in` on: the common run of plain letters, vowels and dot sequences. It
// stops before any other mark (the raw accented consonants among them) or
// a '|', which the sentinel at the end of the buffer is too, and before a
// vowel or a dot that is the last byte of the buffer (what follows it may
// be the first byte of the next one); a dot that begins no dot sequence is
// left to its operation. Returns where the input stopped.
//
// It is only a shortcut: convertRegion decides the same bytes alike one at a
// time, so the output is the same without it.
template <typename Letters>
inline const unsigned char *takeLetters(const unsigned char *in, Letters &letters)
{
    for (;;) {
        const unsigned char c = *in;
        const std::uint8_t kind = charClass[c];
        if (kind == plain) {
            letters.copy(c);
            ++in;
        } else if (kind == vowel) {
            if (isPartner(c, in[1])) {
                in = letters.code(in, 2, longVowelCode[c]);
            } else if (in + 1 != letters.bufferEnd()) {
                letters.copy(c);
                ++in;
            } else {
                break;
            }
        } else if (kind == circumflexed) {
            in = letters.code(in, 1, longVowelCode[c]);
        } else if (c == '.') {
            const std::uint8_t code = dotSequenceCode(in[1]);
            if (code == 0)
                break;
            in = letters.code(in, 2, code);
        } else {
            break;
        }
    }
    return in;
}

} // namespace

// The letters of a region for an output whose bytes per input byte are
// bounded, with both positions kept in registers for the whole run. The
// plain-copy loops of these forms call it for the region a '|' opens,
// convertRegion for the letters after the first one.
template <OutputForm form>
RegionPosition convertLettersTo(RegionPosition at)
{
    LettersAtPosition<form> letters{at.out};
    const unsigned char *const in = takeLetters(at.in, letters);
    return {in, letters.out};
}

template RegionPosition convertLettersTo<OutputForm::fontCodes>(RegionPosition at);
template RegionPosition convertLettersTo<OutputForm::utf8Text>(RegionPosition at);

namespace {

// The letters after current, for convertRegion: at a position held in
// registers where the output form allows it, through the stream for the
// RTF groups and for Devanagari.
template <OutputForm form>
void convertLetters()
{
    if (!fastPaths)
        return;
    if constexpr (form == OutputForm::devanagariRtf) {
        // No shortcut: the region's RTF reader takes each byte.
    } else if constexpr (form == OutputForm::fontCodes || form == OutputForm::utf8Text) {
        reserveRun<form>(0);
        const RegionPosition stop = convertLettersTo<form>({inputStream.next, outputStream.next});
        inputStream.next = stop.in;
        outputStream.next = stop.out;
    } else {
        LettersThroughStream<form> letters;
        inputStream.next = takeLetters(inputStream.next, letters);
    }
}

} // namespace

// From the character in current on, every character of the coded region is
// decided and written here, up to the '|' that closes it or the end of the
// input; a backslash goes to its handler as a mark. A vowel needs the
// character after it to be decided: where that one is not its partner, it is
// decided in turn without being read again. Built once for each output
// form: the codes and copied bytes the loop writes itself, and the letters
// it hands to the region-letter loop, ask nothing of the form.
template <OutputForm form>
[[gnu::always_inline]] inline void DiacriticConverter::convertRegionIn()
{
    for (;;) {
        // Tested in the order of their frequency here: the region loop has
        // taken the letters, so most characters left are a '|' or a mark.
        const std::uint8_t kind = charClass[std::uint8_t(current)];
        if (kind == closing) {
            codedRegion = false;
            return;
        }
        if (kind == mark) {
            dispatchMark();
            if (!codedRegion)
                return;
        } else if (kind == vowel) {
            lookahead = readChar();
            if (lookahead == endOfInput) {
                // The input ends on a vowel: write it and end the conversion
                // without a report.
                writeByteIn<form>(current);
                endedAfterVowel = true;
                return;
            }
            if (!isPartner(current, lookahead)) {
                writeByteIn<form>(current);
                current = lookahead;
                continue;
            }
            writeLongVowel<form>(current);
        } else if (kind == circumflexed) {
            writeLongVowel<form>(current);
        } else {
            if (kind == lineEnd)
                noteLineEndInRegion();
            writeByteIn<form>(current);
        }
        convertLetters<form>();
        current = readChar();
        if (current == endOfInput)
            return;
    }
}

// The form is asked once for each region here, not for each code.
void DiacriticConverter::convertRegion()
{
    switch (outputForm) {
    case OutputForm::fontCodes:
        convertRegionIn<OutputForm::fontCodes>();
        break;
    case OutputForm::utf8Text:
        convertRegionIn<OutputForm::utf8Text>();
        break;
    case OutputForm::rtfGroups:
        convertRegionIn<OutputForm::rtfGroups>();
        break;
    case OutputForm::devanagariText:
    case OutputForm::devanagariRtf:
        convertDevanagariRegion();
        break;
    }
}

// A Devanagari region, out of the way of the switch above, which every
// region of every document passes.
[[gnu::cold, gnu::noinline]] void DiacriticConverter::convertDevanagariRegion()
{
    if (outputForm == OutputForm::devanagariRtf)
        convertRegionIn<OutputForm::devanagariRtf>();
    else
        convertRegionIn<OutputForm::devanagariText>();
    if (!codedRegion)
        closeDevanagariRegion();
}

// current is a mark byte: convertRegion only calls this for one.
void DiacriticConverter::dispatchMark()
{
    markOperation[std::uint8_t(current)](*this);
}

void DiacriticConverter::accentedSLower() { writeCode(accentedSLowerCode); }
void DiacriticConverter::accentedSUpper() { writeCode(accentedSUpperCode); }
void DiacriticConverter::accentedNLower() { writeCode(accentedNLowerCode); }
void DiacriticConverter::accentedNUpper() { writeCode(accentedNUpperCode); }

void routeAccentedN()
{
    if (current == capitalNTilde)
        writeAccentedNUpper();
    else
        writeAccentedNLower();
}

void routeAccentedS()
{
    if (current == capitalCCedilla)
        writeAccentedSUpper();
    else
        writeAccentedSLower();
}

void writeAccentedNLower() { writeCode(accentedNLowerCode); }
void writeAccentedNUpper() { writeCode(accentedNUpperCode); }
void writeAccentedSLower() { writeCode(accentedSLowerCode); }
void writeAccentedSUpper() { writeCode(accentedSUpperCode); }
