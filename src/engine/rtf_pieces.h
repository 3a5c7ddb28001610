// RTF's pieces, read one way by every reader of RTF: the scan's backslash
// handler and its plain copy (scan.cpp, char_io.h), the --from-font reader
// and its fast path (formats/from_font_rtf.cpp). After a backslash comes
//
//   a control word   letters, then its number (a '-' only where a digit
//                    follows it, then digits), then at most one space that
//                    ends it and belongs to it;
//   a hex escape     an apostrophe and two hex digits of either case;
//   a control symbol any other byte;
//
// and the control word u with a number is a Unicode escape, \uN, followed
// by its fallback. What each reader makes of a piece is its own: these
// functions say only where a piece ends and what its number is.
//
// They read through a cursor, so that the handlers, which read the input
// stream a byte at a time, and the fast paths, which read straight from the
// input buffer, take the same bytes by the same code: a cursor has
// peek(offset), the byte `offset` (0 or 1) places on or endOfInput where
// the bytes end, and take(byte), which moves past peek(0), that byte.
// Everything is inline, the readers forced to be: the fast paths read with
// them on the hot path, where a call costs more than the reading.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>

#include "char_value.h"

// A control word's letters: the ASCII letters (bit 5 set makes a capital
// small, and no other byte 0..255, nor endOfInput, comes out a-z).
constexpr bool isRtfLetter(CharValue c)
{
    return unsigned((c | 0x20) - 'a') < 26;
}

constexpr bool isRtfDigit(CharValue c)
{
    return c >= '0' && c <= '9';
}

constexpr int hexDigitValue(CharValue c)
{
    if (isRtfDigit(c))
        return int(c - '0');
    if (c >= 'a' && c <= 'f')
        return int(c - 'a' + 10);
    if (c >= 'A' && c <= 'F')
        return int(c - 'A' + 10);
    return -1;
}

// Each byte's value as a hex digit, 0x100 where it is none: two of them
// make a pair's byte, or a value above 255 where either is no digit.
inline constexpr std::array<std::uint16_t, 256> hexDigitValues = [] {
    std::array<std::uint16_t, 256> values{};
    for (CharValue c = 0; c < 256; ++c)
        values[std::size_t(c)] = hexDigitValue(c) >= 0 ? std::uint16_t(hexDigitValue(c)) : std::uint16_t(0x100);
    return values;
}();

constexpr bool isRtfHexDigit(CharValue c)
{
    return c >= 0 && hexDigitValues[std::size_t(c)] < 0x100;
}

// The byte that a hex escape's two digits stand for; above 255 where they
// are not two hex digits.
constexpr unsigned hexPairValue(unsigned char high, unsigned char low)
{
    return unsigned(hexDigitValues[high]) << 4 | hexDigitValues[low];
}

// The same for bytes read from the stream, either of which may be the end.
constexpr unsigned hexEscapeValue(CharValue high, CharValue low)
{
    return high < 0 || low < 0 ? 0x100
                               : hexPairValue(static_cast<unsigned char>(high), static_cast<unsigned char>(low));
}

// A control word's number as read. Its value counts digits while it is
// below numberCountedBelow, so that it stays within a long: up to
// digitsAlwaysCounted digits it is the number as written. `cut`: the bytes
// ended where the number could have gone on (a cursor over part of the
// input; over the whole input, the end is the end).
inline constexpr long numberCountedBelow = 100000000;
inline constexpr std::size_t digitsAlwaysCounted = 9;

struct RtfNumber {
    long value = 0;          // negative after a '-'
    std::size_t digits = 0;  // 0: the word has no number
    bool negative = false;
    bool cut = false;
};

// Takes the number at the cursor, at most `mostDigits` digits of it, and
// none after a digit that makes it greater than `largest` (a reader that
// stops sooner decides what a longer or greater one is).
template <std::size_t mostDigits = std::size_t(-1), long largest = std::numeric_limits<long>::max(), typename Cursor>
[[gnu::always_inline]] inline RtfNumber takeRtfNumber(Cursor &at)
{
    // Counted in scalars, the struct made at the end: a struct counted in
    // stayed in memory in the fast paths' loops.
    bool negative = false;
    if (at.peek(0) == '-') {
        const CharValue next = at.peek(1);
        if (!isRtfDigit(next))
            return {0, 0, false, next == endOfInput};
        negative = true;
        at.take('-');
    }
    long magnitude = 0;
    std::size_t digits = 0;
    for (CharValue c; digits < mostDigits && isRtfDigit(c = at.peek(0));) {
        if (mostDigits <= digitsAlwaysCounted || magnitude < numberCountedBelow)
            magnitude = magnitude * 10 + long(c - '0');
        at.take(c);
        ++digits;
        if (largest < std::numeric_limits<long>::max() && !negative && magnitude > largest)
            break;
    }
    return {negative ? -magnitude : magnitude, digits, negative, digits < mostDigits && at.peek(0) == endOfInput};
}

// Takes a control word's letters at the cursor, at most `most` of them;
// gives how many.
template <typename Cursor>
[[gnu::always_inline]] inline std::size_t takeRtfLetters(Cursor &at, std::size_t most = std::size_t(-1))
{
    std::size_t count = 0;
    for (CharValue c; count < most && isRtfLetter(c = at.peek(0)); ++count)
        at.take(c);
    return count;
}

// Takes the space that ends a control word, where there is one.
template <typename Cursor>
[[gnu::always_inline]] inline bool takeRtfDelimiter(Cursor &at)
{
    if (at.peek(0) != ' ')
        return false;
    at.take(' ');
    return true;
}

// A Unicode escape's fallback as word processors write it, one character
// at `from`: "?" or a hex escape. Its length (1 or 4), 0 where the bytes
// hold neither, -1 where they end before that is decided.
template <typename Bytes>
inline int defaultFallbackLength(const Bytes &bytes, std::size_t from)
{
    if (bytes[from] == '?')
        return 1;
    if (bytes[from] == '\\' && bytes[from + 1] == '\'' && isRtfHexDigit(bytes[from + 2]) &&
        isRtfHexDigit(bytes[from + 3]))
        return 4;
    // What ended the bytes might have been part of the form.
    for (std::size_t i = from; i < from + 4; ++i)
        if (bytes[i] == endOfInput)
            return -1;
    return 0;
}

// A cursor over bytes of the input buffer from `next`, of which `available`
// are input. Where the caller knows that every byte read is input
// (mayEnd false) the end is never asked about.
template <bool mayEnd>
struct BufferCursor {
    const unsigned char *next;
    std::size_t available;

    CharValue operator[](std::size_t offset) const
    {
        return !mayEnd || offset < available ? CharValue(next[offset]) : endOfInput;
    }
    CharValue peek(std::size_t offset) const { return (*this)[offset]; }
    void take(CharValue)
    {
        ++next;
        if constexpr (mayEnd)
            --available;
    }
};
