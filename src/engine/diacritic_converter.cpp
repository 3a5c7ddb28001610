// Characters inside a coded region: doubled and circumflexed vowels, the raw
// accented letters, and the dispatch of mark characters.
#include <array>
#include <cstddef>
#include <cstdint>

#include "char_io.h"
#include "converter.h"
#include "state.h"

namespace {

// The classes of bytes that convertChar tells apart. The three sets are
// disjoint, and '|' is in none of them.
enum CharClass : std::uint8_t { plain, vowel, mark, circumflexed };

constexpr std::array<std::uint8_t, 256> classifyBytes()
{
    std::array<std::uint8_t, 256> classes{};
    for (const int c : {'a', 'e', 'i', 'o', 'u', 'A', 'E', 'I', 'O', 'U'})
        classes[std::size_t(c)] = vowel;
    // The six prefix marks, the backslash, and ñ Ñ ç Ç.
    for (const int c : {int('.'), int('_'), int('*'), int(';'), int(':'), int('"'), int('\\'), 0xF1, 0xD1, 0xE7, 0xC7})
        classes[std::size_t(c)] = mark;
    // â ê î ô û Â Ê Î Ô Û
    for (const int c : {0xE2, 0xEA, 0xEE, 0xF4, 0xFB, 0xC2, 0xCA, 0xCE, 0xD4, 0xDB})
        classes[std::size_t(c)] = circumflexed;
    return classes;
}

constexpr std::array<std::uint8_t, 256> charClass = classifyBytes();

// The long form of each vowel: written for the doubled vowel and for the
// circumflexed one alike.
struct LongVowel {
    unsigned char vowel;
    unsigned char circumflexed; // its Windows-1252 byte with a circumflex
    unsigned char code;         // the target code of the long vowel
};

constexpr LongVowel longVowels[] = {
    {'a', 0xE2, 224}, // aa  â
    {'e', 0xEA, 185}, // ee  ê
    {'i', 0xEE, 227}, // ii  î
    {'o', 0xF4, 186}, // oo  ô
    {'u', 0xFB, 229}, // uu  û
    {'A', 0xC2, 226}, // AA Aa  Â
    {'E', 0xCA, 195}, // EE Ee  Ê
    {'I', 0xCE, 228}, // II Ii  Î
    {'O', 0xD4, 196}, // OO Oo  Ô
    {'U', 0xDB, 230}, // UU Uu  Û
};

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
    writeByte(longVowelCode[std::uint8_t(current)]);
}

void DiacriticConverter::circumflexVowel(int ch)
{
    writeByte(longVowelCode[std::uint8_t(ch)]);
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

void DiacriticConverter::dispatchMark()
{
    switch (current) {
    case 0xD1: // Ñ
    case 0xF1: // ñ
        routeAccentedN();
        return;
    case 0xC7: // Ç
    case 0xE7: // ç
        routeAccentedS();
        return;
    case '"': afterQuote(); return;
    case '*': afterAsterisk(); return;
    case '.': afterDot(); return;
    case ':': afterColon(); return;
    case ';': afterSemicolon(); return;
    case '\\': handleBackslash(); return;
    case '_': afterUnderscore(); return;
    }
}

void DiacriticConverter::accentedSLower() { writeByte(247); }
void DiacriticConverter::accentedSUpper() { writeByte(248); }
void DiacriticConverter::accentedNLower() { writeByte(164); }
void DiacriticConverter::accentedNUpper() { writeByte(165); }

void routeAccentedN()
{
    if (current == 0xD1)
        writeAccentedNUpper();
    else
        writeAccentedNLower();
}

void routeAccentedS()
{
    if (current == 0xC7)
        writeAccentedSUpper();
    else
        writeAccentedSLower();
}

void writeAccentedNLower() { writeByte(164); }
void writeAccentedNUpper() { writeByte(165); }
void writeAccentedSLower() { writeByte(247); }
void writeAccentedSUpper() { writeByte(248); }
