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

using MarkOperation = void (*)(DiacriticConverter &converter);

struct MarkRow {
    std::uint8_t byte;
    MarkOperation operation;
};

// The bytes that start a mark operation: the six prefix marks, the
// backslash, and ñ Ñ ç Ç. This is the one list of them: the character
// classes below and dispatchMark both read it.
constexpr MarkRow markRows[] = {
    {'"', [](DiacriticConverter &c) { c.afterQuote(); }},
    {'*', [](DiacriticConverter &c) { c.afterAsterisk(); }},
    {'.', [](DiacriticConverter &c) { c.afterDot(); }},
    {':', [](DiacriticConverter &c) { c.afterColon(); }},
    {';', [](DiacriticConverter &c) { c.afterSemicolon(); }},
    {'\\', [](DiacriticConverter &) { handleBackslash(); }},
    {'_', [](DiacriticConverter &c) { c.afterUnderscore(); }},
    {smallNTilde, [](DiacriticConverter &) { routeAccentedN(); }},
    {capitalNTilde, [](DiacriticConverter &) { routeAccentedN(); }},
    {smallCCedilla, [](DiacriticConverter &) { routeAccentedS(); }},
    {capitalCCedilla, [](DiacriticConverter &) { routeAccentedS(); }},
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

// The classes of bytes that convertChar tells apart: the vowels and their
// circumflexed forms (font_codes.h) and the mark bytes above. The three sets
// are disjoint, and '|' is in none of them.
enum CharClass : std::uint8_t { plain, vowel, mark, circumflexed };

constexpr std::array<std::uint8_t, 256> classifyBytes()
{
    std::array<std::uint8_t, 256> classes{};
    for (const LongVowel &row : longVowels) {
        classes[row.vowel] = vowel;
        classes[row.circumflexed] = circumflexed;
    }
    for (const MarkRow &row : markRows)
        classes[row.byte] = mark;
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

bool DiacriticConverter::isVowel(int ch)
{
    return charClass[std::uint8_t(ch)] == vowel;
}

bool DiacriticConverter::isMark(int ch)
{
    return charClass[std::uint8_t(ch)] == mark;
}

bool DiacriticConverter::isCircumflexVowel(int ch)
{
    return charClass[std::uint8_t(ch)] == circumflexed;
}

void DiacriticConverter::writeLongVowel()
{
    writeCode(longVowelCode[std::uint8_t(current)]);
}

void DiacriticConverter::circumflexVowel(int ch)
{
    writeCode(longVowelCode[std::uint8_t(ch)]);
}

// A vowel needs the character after it to be decided, and that character is
// handled in turn without returning to the scan loop: a chain of vowels and
// marks goes on here until something else ends it.
void DiacriticConverter::convertChar()
{
    while (isVowel(current)) {
        lookahead = readChar();
        if (lookahead == endOfInput) {
            // The input ends on a vowel: write it and end the conversion
            // without a report.
            writeByte(current);
            endedAfterVowel = true;
            return;
        }
        // Doubled: the same byte, or a capital followed by its small letter
        // (the capital vowels lie below 'a', each 32 below its small one).
        if (lookahead == current || (current < 'a' && lookahead == current + 32)) {
            writeLongVowel();
            return;
        }
        writeByte(current);
        current = lookahead;
        if (isMark(current)) {
            dispatchMark();
            if (!codedRegion)
                return;
            current = readChar();
            if (current == endOfInput)
                return;
        }
    }
    if (current == '|')
        codedRegion = false;
    else if (isCircumflexVowel(current))
        circumflexVowel(current);
    else if (isMark(current))
        dispatchMark();
    else
        writeByte(current);
}

// current is a mark byte: convertChar only calls this after isMark.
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
