// The plain-copy loop of every reader: copyToStop copies the input buffer
// a chunk at a time up to the first byte that the reader's handlers must
// see. Which bytes those are is not written here: each reader gives its
// own table of the 256 bytes (a CopyStops), built when compiling from the
// functions its handlers decide by, beside the loop that copies. The chunk
// copies compare with a few fixed patterns, which are fast; the patterns a
// copy uses are chosen from its table, and checked against it over all 256
// bytes, so that a rule changed in one place cannot leave a copy stale.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
// The one SIMD copy: SSE2, which every x86-64 processor has. Elsewhere, and
// with TIVLAR_SIMD=OFF (which the tests build, so that it runs), the one
// portable copy, a word at a time.
#if defined(__SSE2__) && !defined(TIVLAR_NO_SIMD)
#define TIVLAR_SSE2_COPY 1
#include <emmintrin.h>
#endif

#include "char_value.h"
#include "stream.h"

// What a reader does with a byte where a copy might stop before it.
enum class AtStop : std::uint8_t {
    copied, // the copy writes it as read; the reader, stopped before it, would do otherwise
    stops,  // a handler takes it, or it ends the buffer (the sentinel): the copy must stop before it
    either, // the reader, stopped before it, writes it as the copy would: a stop there costs only time
};

// One reader's table: what it does with each byte (0..255).
using CopyStops = std::array<AtStop, 256>;

// A reader's table from `atByte`, its rule for a byte (0..255). The '|'
// sentinel after the filled buffer stops every copy, whatever the reader
// makes of a '|' of its input: that is how a copy finds the buffer's end.
template <typename Rule>
constexpr CopyStops tabulateStops(Rule atByte)
{
    CopyStops stops{};
    for (CharValue byte = 0; byte < 256; ++byte)
        stops[std::size_t(byte)] = atByte(byte);
    stops[inputSentinel] = AtStop::stops;
    return stops;
}

// The patterns the chunk copies compare every byte with, stated in the
// terms the copies compute them in: a byte with bit 5 set equal to '|' (the
// '|' and the backslash, 0x7C and 0x5C, which differ only in bit 5, and no
// other byte); to '{' or '}' (the braces, and '[' and ']' beside them); a
// byte with its top bit set (above 0x7F).
inline constexpr unsigned char comparedBit5 = 0x20;
inline constexpr unsigned char comparedBar = '|';
inline constexpr unsigned char comparedOpenBrace = '{';
inline constexpr unsigned char comparedCloseBrace = '}';

constexpr bool foundAsBar(CharValue byte)
{
    return (byte | comparedBit5) == comparedBar;
}

constexpr bool foundAsBrace(CharValue byte)
{
    return (byte | comparedBit5) == comparedOpenBrace || (byte | comparedBit5) == comparedCloseBrace;
}

constexpr bool foundAsHigh(CharValue byte)
{
    return (byte & 0x80) != 0;
}

// Which patterns a copy compares with: each one that finds a byte where
// the copy must stop.
struct CopyPatterns {
    bool bars = false;
    bool braces = false;
    bool highs = false;
};

constexpr CopyPatterns patternsFor(const CopyStops &stops)
{
    CopyPatterns patterns;
    for (CharValue byte = 0; byte < 256; ++byte) {
        if (stops[std::size_t(byte)] != AtStop::stops)
            continue;
        patterns.bars = patterns.bars || foundAsBar(byte);
        patterns.braces = patterns.braces || foundAsBrace(byte);
        patterns.highs = patterns.highs || foundAsHigh(byte);
    }
    return patterns;
}

// Whether the patterns find every byte the table stops at and none that it
// copies.
constexpr bool patternsKeep(const CopyStops &stops, CopyPatterns patterns)
{
    for (CharValue byte = 0; byte < 256; ++byte) {
        const bool found = (patterns.bars && foundAsBar(byte)) || (patterns.braces && foundAsBrace(byte)) ||
                           (patterns.highs && foundAsHigh(byte));
        const AtStop at = stops[std::size_t(byte)];
        if ((at == AtStop::stops && !found) || (at == AtStop::copied && found))
            return false;
    }
    return true;
}

// A word loaded from memory with its first byte as the lowest, whichever
// order the processor keeps, so that counting from the lowest bit finds
// the first byte.
constexpr std::uint64_t firstByteLowest(std::uint64_t word)
{
    if constexpr (std::endian::native == std::endian::little) {
        return word;
    } else {
        std::uint64_t reversed = 0;
        for (int i = 0; i < 8; ++i, word >>= 8)
            reversed = reversed << 8 | (word & 0xFF);
        return reversed;
    }
}

// The bytes of `word` (its first byte the lowest) that one value finds,
// after bit 5 is set in each: the top bit of each such byte. The lowest bit
// set marks the first of them exactly; the higher ones may be off, through
// the borrow of the subtraction, which only runs upwards.
constexpr std::uint64_t bytesFoundAs(std::uint64_t word, unsigned char value)
{
    constexpr std::uint64_t ones = 0x0101010101010101u;
    constexpr std::uint64_t highs = 0x8080808080808080u;
    const std::uint64_t zeroWhereFound = (word | ones * comparedBit5) ^ (ones * value);
    return (zeroWhereFound - ones) & ~zeroWhereFound & highs;
}

// The word copy's patterns, as foundAsBar, foundAsBrace and foundAsHigh.
constexpr std::uint64_t barsIn(std::uint64_t word)
{
    return bytesFoundAs(word, comparedBar);
}

constexpr std::uint64_t bracesIn(std::uint64_t word)
{
    return bytesFoundAs(word, comparedOpenBrace) | bytesFoundAs(word, comparedCloseBrace);
}

constexpr std::uint64_t highsIn(std::uint64_t word)
{
    return word & 0x8080808080808080u;
}

// The word copy's patterns find their first byte exactly as the patterns
// say: each byte in each place of a word, after bytes that none of them
// finds and before bytes that all of them do.
constexpr bool wordPatternsExact()
{
    for (CharValue byte = 0; byte < 256; ++byte) {
        for (int place = 0; place < 8; ++place) {
            std::uint64_t word = 0;
            for (int i = 7; i >= 0; --i)
                word = word << 8 | (i < place ? unsigned('a') : i > place ? 0xFFu : unsigned(byte));
            const auto first = [place](std::uint64_t found) {
                return found != 0 && std::countr_zero(found) / 8 == place;
            };
            if (first(barsIn(word)) != foundAsBar(byte) || first(bracesIn(word)) != foundAsBrace(byte) ||
                first(highsIn(word)) != foundAsHigh(byte))
                return false;
            const std::uint64_t below = place == 0 ? 0 : (std::uint64_t(1) << (8 * place)) - 1;
            if (((barsIn(word) | bracesIn(word) | highsIn(word)) & below) != 0)
                return false;
        }
    }
    return true;
}
static_assert(wordPatternsExact(), "a pattern of the word copy finds other bytes than it says");

// Copies the input at `in` to `out` up to the next byte that `stops` stops
// at, and leaves both pointers there: a chunk at a time (sixteen bytes with
// SSE2, which every x86-64 processor has; a word elsewhere). The '|'
// sentinel at the end of the buffer stops it there; the chunk loaded past
// the sentinel lies in the input padding, and the chunk written past the
// stop lands in the output slack and is overwritten later. It may stop at
// a byte of the table's `either` too, which the reader writes on.
template <const CopyStops &stops>
inline void copyToStop(const unsigned char *&in, OutputByte *&out)
{
    constexpr CopyPatterns patterns = patternsFor(stops);
    static_assert(patternsKeep(stops, patterns), "the copy's patterns find other bytes than its table stops at");
#if defined(TIVLAR_SSE2_COPY)
    static_assert(plainCopyWidth >= sizeof(__m128i));
    const __m128i bit5 = _mm_set1_epi8(comparedBit5);
    const __m128i bar = _mm_set1_epi8(comparedBar);
    const __m128i openBrace = _mm_set1_epi8(comparedOpenBrace);
    const __m128i closeBrace = _mm_set1_epi8(comparedCloseBrace);
    static_assert(comparedBar == comparedOpenBrace + 1 && comparedCloseBrace == comparedBar + 1);
    const __m128i bracesMoved = _mm_set1_epi8(static_cast<char>(0x7F - comparedCloseBrace));
    const __m128i bracesMovedBelow = _mm_set1_epi8(static_cast<char>(0x7F - 3));
    for (;;) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i *>(in));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out), chunk);
        // A byte's top bit is what movemask takes of it.
        const __m128i lowered = _mm_or_si128(chunk, bit5);
        __m128i found = _mm_setzero_si128();
        if constexpr (patterns.bars && patterns.braces) {
            // '{', '|' and '}' are three values in a row: moved to the three
            // highest signed bytes, one signed comparison finds them all.
            found = _mm_cmpgt_epi8(_mm_add_epi8(lowered, bracesMoved), bracesMovedBelow);
        } else if constexpr (patterns.bars) {
            found = _mm_cmpeq_epi8(lowered, bar);
        } else if constexpr (patterns.braces) {
            found = _mm_or_si128(_mm_cmpeq_epi8(lowered, openBrace), _mm_cmpeq_epi8(lowered, closeBrace));
        }
        // The high bytes' own top bits join the others' in the one mask.
        if constexpr (patterns.highs)
            found = _mm_or_si128(found, chunk);
        const auto stopsFound = static_cast<unsigned>(_mm_movemask_epi8(found));
        if (stopsFound != 0) {
            const int plain = std::countr_zero(stopsFound);
            in += plain;
            out += plain;
            return;
        }
        in += sizeof chunk;
        out += sizeof chunk;
    }
#else
    static_assert(plainCopyWidth >= sizeof(std::uint64_t));
    for (;;) {
        std::uint64_t word;
        std::memcpy(&word, in, sizeof word);
        std::memcpy(out, &word, sizeof word);
        // Each pattern marks its first byte exactly (wordPatternsExact),
        // so the lowest mark of all is the first stop.
        const std::uint64_t ordered = firstByteLowest(word);
        std::uint64_t stopsFound = 0;
        if constexpr (patterns.bars)
            stopsFound |= barsIn(ordered);
        if constexpr (patterns.braces)
            stopsFound |= bracesIn(ordered);
        if constexpr (patterns.highs)
            stopsFound |= highsIn(ordered);
        if (stopsFound != 0) {
            const int plain = std::countr_zero(stopsFound) / 8;
            in += plain;
            out += plain;
            return;
        }
        in += sizeof word;
        out += sizeof word;
    }
#endif
}
