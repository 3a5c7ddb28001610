// The RTF hex-escape tables: which escapes of the input's Windows-1252 code
// page are given the target font's codes, inside and outside coded regions.
#pragma once

#include <array>
#include <cstddef>

// The digits of the tables' pairs, which are written in lower case: a
// code's two digits are lowerHexDigits[code >> 4], lowerHexDigits[code & 15].
inline constexpr char lowerHexDigits[] = "0123456789abcdef";

// Only a lower-case a-f can begin a pair of the tables: after "\'" any
// other character is consumed alone, and what follows it is ordinary input
// again. The backslash handler and the plain-copy loop both decide by this.
constexpr bool beginsEscapePair(unsigned char first)
{
    return first >= 'a' && first <= 'f';
}

// Where the pair (first, second), its first beginning a pair, stands among
// every such pair: in EscapePairs below and in the tables' index.
inline constexpr std::size_t escapePairCount = 6 * 256;
constexpr std::size_t escapePairAt(unsigned char first, unsigned char second)
{
    return std::size_t(first - 'a') * 256 + second;
}

// The two output digits for the pair (first, second) read after "\'", or
// nullptr when the table has no row for it.
using EscapeLookup = const char *(*)(unsigned char first, unsigned char second);

const char *insideEscapeDigits(unsigned char first, unsigned char second);
const char *outsideEscapeDigits(unsigned char first, unsigned char second);

// What is written for the two characters after "\'" outside coded regions,
// for every pair with a lower-case a-f first, at escapePairAt: the row's
// two digits where the table has one, the two read where it has none. Built from the table when compiling, for the plain-copy loop,
// which translates escapes with it in a single load.
using EscapePairs = std::array<std::array<unsigned char, 2>, escapePairCount>;
extern const EscapePairs outsideEscapePairs;
// The same for the copy of Unicode output, which moves no escape to the
// font's codes: every pair as it was read.
extern const EscapePairs escapePairsAsRead;

// The two digits of a table's row for the letter with the code (0..255),
// the letter a Unicode escape "\uN" names, or two zeros where the table has
// no row: inside and outside coded regions.
using CodeDigits = std::array<std::array<unsigned char, 2>, 256>;
extern const CodeDigits insideCodeDigits;
extern const CodeDigits outsideCodeDigits;

// The target code of a letter row of the inside table, the escaped form of
// a raw letter that the converter itself converts (â, ñ, ç and the like),
// or -1 for any other pair: the guillemet rows, and pairs without a row.
int insideEscapeLetter(unsigned char first, unsigned char second);
