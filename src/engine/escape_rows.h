// The rows of the two RTF hex-escape tables: the one copy of them, indexed
// and read by escape_tables.cpp, and read backwards by the code page of the
// font (which character each escape moved to a font code stands for).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>

#include "escape_tables.h"
#include "font_codes.h"

// One row: the two lower-case hex digits after "\'" in the input, and the two
// written in their place.
struct EscapeRow {
    char input[3];
    char output[3];
    int letter = -1; // the target code of a raw letter the converter converts, -1 for the other rows
};

// The escape of a raw byte that the converter turns into `code` inside a
// region: "\'" and the byte's two digits become "\'" and the code's.
constexpr EscapeRow escapeOf(std::uint8_t byte, std::uint8_t code)
{
    constexpr const char *digits = lowerHexDigits;
    return {{digits[byte >> 4], digits[byte & 15], '\0'}, {digits[code >> 4], digits[code & 15], '\0'}, code};
}

// Escapes inside coded regions: the guillemets, and the escaped forms of the
// raw bytes that the converter itself turns into codes (the circumflexed
// vowels, the two ñ and the two ç), each given the code of its raw byte,
// written as an escape. Those fourteen rows are built from the converter's
// own tables (font_codes.h), so the two cannot disagree.
constexpr auto buildInsideRows()
{
    std::array<EscapeRow, 2 + std::size(longVowels) + std::size(accentedLetters)> rows{{
        {"ab", "de"}, // «
        {"bb", "fb"}, // »
    }};
    std::size_t row = 2;
    for (const LongVowel &vowel : longVowels)
        rows[row++] = escapeOf(vowel.circumflexed, vowel.code);
    for (const AccentedLetter &letter : accentedLetters)
        rows[row++] = escapeOf(letter.byte, letter.code);
    return rows;
}

inline constexpr auto insideRows = buildInsideRows();

// Escapes outside coded regions: the accented Latin letters and guillemets
// of Windows-1252 moved to where the target font keeps them.
inline constexpr EscapeRow outsideRows[] = {
    {"ab", "df"}, // «
    {"bb", "fb"}, // »
    {"c4", "8e"}, // Ä
    {"c5", "8f"}, // Å
    {"c6", "92"}, // Æ
    {"c7", "80"}, // Ç
    {"c9", "90"}, // É
    {"d1", "a5"}, // Ñ
    {"d6", "99"}, // Ö
    {"dc", "9a"}, // Ü
    {"df", "e1"}, // ß
    {"e0", "85"}, // à
    {"e1", "9e"}, // á
    {"e2", "83"}, // â
    {"e3", "d0"}, // ã
    {"e4", "84"}, // ä
    {"e5", "86"}, // å
    {"e6", "91"}, // æ
    {"e7", "87"}, // ç
    {"e8", "8a"}, // è
    {"e9", "82"}, // é
    {"ea", "88"}, // ê
    {"eb", "89"}, // ë
    {"ec", "8d"}, // ì
    {"ed", "a1"}, // í
    {"ee", "8c"}, // î
    {"ef", "8b"}, // ï
    {"f1", "a4"}, // ñ
    {"f2", "95"}, // ò
    {"f3", "a2"}, // ó
    {"f4", "93"}, // ô
    {"f6", "94"}, // ö
    {"f9", "97"}, // ù
    {"fa", "a3"}, // ú
    {"fb", "96"}, // û
    {"fc", "81"}, // ü
};
