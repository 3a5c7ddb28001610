// The engine's only way to the files: readChar for input, the writers for
// output. Everything here is inline: it is the hot path of the program.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "state.h"

// The next byte of the input (0..255), counted, or endOfInput at its end.
// Once it has returned endOfInput it keeps returning it.
inline CharValue readChar()
{
    if (inputStream.next != inputStream.end)
        return *inputStream.next++;
    return refillAndRead();
}

// Write one byte (0..255) to the output.
inline void writeByte(CharValue byte)
{
    *outputStream.next++ = static_cast<OutputByte>(byte);
}

// The bytes of `word` that are '|' or a backslash, as the top bit of each
// such byte; the lowest bit set marks the first of them exactly (the higher
// ones may be off, through the borrow of the subtraction). The two bytes,
// 0x7C and 0x5C, differ only in bit 5, and no other byte becomes 0x7C when
// bit 5 is set, so one comparison finds both.
inline std::uint64_t barsAndBackslashes(std::uint64_t word)
{
    constexpr std::uint64_t ones = 0x0101010101010101u;
    constexpr std::uint64_t highs = 0x8080808080808080u;
    const std::uint64_t zeroWhereFound = (word | ones * 0x20) ^ (ones * '|');
    return (zeroWhereFound - ones) & ~zeroWhereFound & highs;
}

// Outside a coded region every byte but '|' and the backslash is copied
// unchanged. This writes `first`, the byte just read, and then copies the
// input after it up to the next '|' or backslash, or to the end of the
// buffer: exactly what the scan loop would do byte by byte, but a chunk at a
// time (sixteen bytes with SSE2, which every x86-64 processor has; a word
// elsewhere). The '|' sentinel at the end of the buffer stops it there; the
// chunk loaded past the sentinel lies in the input padding, and the chunk
// written past the stop lands in the output slack and is overwritten later.
inline void copyPlainText(CharValue first)
{
    const unsigned char *in = inputStream.next;
    OutputByte *out = outputStream.next;
    *out++ = static_cast<OutputByte>(first);
#if defined(__SSE2__)
    static_assert(plainCopyWidth >= sizeof(__m128i));
    // The bit-5 trick of barsAndBackslashes, sixteen bytes at once: with
    // bit 5 set, exactly the '|' and the backslash equal '|'.
    const __m128i bit5 = _mm_set1_epi8(0x20);
    const __m128i bar = _mm_set1_epi8('|');
    for (;;) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i *>(in));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out), chunk);
        const auto stops = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_or_si128(chunk, bit5), bar)));
        if (stops != 0) {
            const int plain = std::countr_zero(stops);
            in += plain;
            out += plain;
            break;
        }
        in += sizeof chunk;
        out += sizeof chunk;
    }
#else
    if constexpr (std::endian::native == std::endian::little) {
        static_assert(plainCopyWidth >= sizeof(std::uint64_t));
        for (;;) {
            std::uint64_t word;
            std::memcpy(&word, in, sizeof word);
            std::memcpy(out, &word, sizeof word);
            const std::uint64_t stops = barsAndBackslashes(word);
            if (stops != 0) {
                const int plain = std::countr_zero(stops) / 8;
                in += plain;
                out += plain;
                break;
            }
            in += sizeof word;
            out += sizeof word;
        }
    } else {
        while (*in != '|' && *in != '\\')
            *out++ = static_cast<OutputByte>(*in++);
    }
#endif
    inputStream.next = in;
    outputStream.next = out;
}
