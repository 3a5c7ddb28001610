#include "escape_tables.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>

#include "escape_rows.h"

namespace {

// Every pair of both tables starts with one of a-f, so a row is found in
// one step at escapePairAt: the index holds the row's number plus one, 0
// for no row. It is built from the rows (escape_rows.h) when compiling.
using PairIndex = std::array<std::uint8_t, escapePairCount>;
static_assert(std::size(insideRows) < 255 && std::size(outsideRows) < 255);

template <typename Rows>
constexpr PairIndex indexPairs(const Rows &rows)
{
    PairIndex index{};
    for (std::size_t row = 0; row < std::size(rows); ++row) {
        const auto first = static_cast<unsigned char>(rows[row].input[0]);
        const auto second = static_cast<unsigned char>(rows[row].input[1]);
        index[escapePairAt(first, second)] = std::uint8_t(row + 1);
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
    if (!beginsEscapePair(first))
        return nullptr;
    const int row = index[escapePairAt(first, second)];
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
        const std::size_t row = index[escapePairAt(static_cast<unsigned char>(hex[code >> 4]),
                                                   static_cast<unsigned char>(hex[code & 15]))];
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
