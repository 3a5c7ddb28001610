#include "escape_tables.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>

#include "font_codes.h"

namespace {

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

constexpr auto insideRows = buildInsideRows();

// Escapes outside coded regions: the accented Latin letters and guillemets
// of Windows-1252 moved to where the target font keeps them.
constexpr EscapeRow outsideRows[] = {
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

// Every pair of both tables starts with one of a-f, so a row is found in
// one step by (first - 'a', second): the index holds the row's number plus
// one, 0 for no row. It is built from the rows above when compiling.
using PairIndex = std::array<std::uint8_t, 6 * 256>;
static_assert(std::size(insideRows) < 255 && std::size(outsideRows) < 255);

template <typename Rows>
constexpr PairIndex indexPairs(const Rows &rows)
{
    PairIndex index{};
    for (std::size_t row = 0; row < std::size(rows); ++row) {
        const int first = rows[row].input[0] - 'a';
        const int second = static_cast<unsigned char>(rows[row].input[1]);
        index[std::size_t(first * 256 + second)] = std::uint8_t(row + 1);
    }
    return index;
}

constexpr PairIndex insideIndex = indexPairs(insideRows);
constexpr PairIndex outsideIndex = indexPairs(outsideRows);

// Every pair's output, from the index: the row's digits, or the pair itself.
template <typename Rows>
constexpr EscapePairs pairOutputs(const Rows &rows, const PairIndex &index)
{
    EscapePairs outputs{};
    for (std::size_t at = 0; at < outputs.size(); ++at) {
        const std::size_t row = index[at];
        if (row == 0) {
            outputs[at] = {static_cast<unsigned char>('a' + at / 256), static_cast<unsigned char>(at % 256)};
        } else {
            const char *digits = rows[row - 1].output;
            outputs[at] = {static_cast<unsigned char>(digits[0]), static_cast<unsigned char>(digits[1])};
        }
    }
    return outputs;
}

template <typename Rows>
const EscapeRow *findRow(const Rows &rows, const PairIndex &index, unsigned char first, unsigned char second)
{
    if (first < 'a' || first > 'f')
        return nullptr;
    const int row = index[std::size_t((first - 'a') * 256 + second)];
    return row == 0 ? nullptr : &rows[std::size_t(row - 1)];
}

template <typename Rows>
const char *findDigits(const Rows &rows, const PairIndex &index, unsigned char first,
                       unsigned char second)
{
    const EscapeRow *row = findRow(rows, index, first, second);
    return row == nullptr ? nullptr : row->output;
}

} // namespace

constexpr EscapePairs outsideEscapePairs = pairOutputs(outsideRows, outsideIndex);
// With an index of no rows, every pair comes out as it was read.
constexpr EscapePairs escapePairsAsRead = pairOutputs(outsideRows, PairIndex{});

// Each code's row, found by its two lower-case hex digits; every row's pair
// starts with a-f, so no code below 0xA0 has one.
template <typename Rows>
constexpr CodeDigits codeDigits(const Rows &rows, const PairIndex &index)
{
    constexpr const char *hex = lowerHexDigits;
    CodeDigits digits{};
    for (std::size_t code = 0xa0; code < digits.size(); ++code) {
        const std::size_t row = index[std::size_t(hex[code >> 4] - 'a') * 256 + std::uint8_t(hex[code & 15])];
        if (row != 0) {
            const char *output = rows[row - 1].output;
            digits[code] = {static_cast<unsigned char>(output[0]), static_cast<unsigned char>(output[1])};
        }
    }
    return digits;
}

constexpr CodeDigits insideCodeDigits = codeDigits(insideRows, insideIndex);
constexpr CodeDigits outsideCodeDigits = codeDigits(outsideRows, outsideIndex);

const char *insideEscapeDigits(unsigned char first, unsigned char second)
{
    return findDigits(insideRows, insideIndex, first, second);
}

const char *outsideEscapeDigits(unsigned char first, unsigned char second)
{
    return findDigits(outsideRows, outsideIndex, first, second);
}

int insideEscapeLetter(unsigned char first, unsigned char second)
{
    const EscapeRow *row = findRow(insideRows, insideIndex, first, second);
    return row == nullptr ? -1 : row->letter;
}
