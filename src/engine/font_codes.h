// The target font's codes that the converter writes by name, beside the
// rows of its tables, and the raw Windows-1252 letters converted inside
// coded regions. Each code is written here once: the converter's writers
// and the rows of the inside escape table that stand for the same letters
// take it from here.
#pragma once

#include <cstdint>

// Written for ñ Ñ ç Ç, by the converter's operations that ';' and '"' and,
// for s and S, '*' call, and by the free writers of the raw letters.
inline constexpr std::uint8_t accentedNLowerCode = 164;
inline constexpr std::uint8_t accentedNUpperCode = 165;
inline constexpr std::uint8_t accentedSLowerCode = 247;
inline constexpr std::uint8_t accentedSUpperCode = 248;

// Written for n, N and m after ':' and after '*', which share them: the
// dot above.
inline constexpr std::uint8_t markedNLowerCode = 239; // ṅ
inline constexpr std::uint8_t markedNUpperCode = 240; // Ṅ
inline constexpr std::uint8_t markedMLowerCode = 167; // ṁ

// The long form of each vowel: written for the doubled vowel and for the
// circumflexed one alike.
struct LongVowel {
    std::uint8_t vowel;
    std::uint8_t circumflexed; // its Windows-1252 byte with a circumflex
    std::uint8_t code;         // the target code of the long vowel
};

inline constexpr LongVowel longVowels[] = {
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

// The four accented consonants typed as Windows-1252 bytes, and their codes.
struct AccentedLetter {
    std::uint8_t byte;
    std::uint8_t code;
};

inline constexpr std::uint8_t smallNTilde = 0xF1;    // ñ
inline constexpr std::uint8_t capitalNTilde = 0xD1;  // Ñ
inline constexpr std::uint8_t smallCCedilla = 0xE7;  // ç
inline constexpr std::uint8_t capitalCCedilla = 0xC7; // Ç

// The curly double quotes of Windows-1252, which word processors put in
// place of a typed '"' as it is typed; inside a region they stand for '"'
// where it makes a sequence.
inline constexpr std::uint8_t leftDoubleQuote = 0x93;  // “
inline constexpr std::uint8_t rightDoubleQuote = 0x94; // ”

inline constexpr AccentedLetter accentedLetters[] = {
    {smallNTilde, accentedNLowerCode},
    {capitalNTilde, accentedNUpperCode},
    {smallCCedilla, accentedSLowerCode},
    {capitalCCedilla, accentedSUpperCode},
};
