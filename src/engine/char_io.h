// The engine's only way to the files: readChar for input, the writers for
// output. Everything here is inline: it is the hot path of the program.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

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
    *outputStream.next++ = static_cast<unsigned char>(byte);
}

// The bytes of `word` that equal `byte`, as the top bit of each such byte;
// the lowest bit set marks the first match exactly.
inline std::uint64_t bytesEqualTo(std::uint64_t word, unsigned char byte)
{
    constexpr std::uint64_t ones = 0x0101010101010101u;
    constexpr std::uint64_t highs = 0x8080808080808080u;
    const std::uint64_t zeroWhereEqual = word ^ (ones * byte);
    return (zeroWhereEqual - ones) & ~zeroWhereEqual & highs;
}

// Outside a coded region every byte but '|' and the backslash is copied
// unchanged. This writes `first`, the byte just read, and then copies the
// input after it up to the next '|' or backslash, or to the end of the
// buffer: exactly what the scan loop would do byte by byte, but a word at a
// time. The '|' sentinel at the end of the buffer stops it there; the word
// written past the stop lands in the output slack and is overwritten later.
inline void copyPlainText(CharValue first)
{
    const unsigned char *in = inputStream.next;
    unsigned char *out = outputStream.next;
    *out++ = static_cast<unsigned char>(first);
    if constexpr (std::endian::native == std::endian::little) {
        for (;;) {
            std::uint64_t word;
            std::memcpy(&word, in, sizeof word);
            std::memcpy(out, &word, sizeof word);
            const std::uint64_t stops = bytesEqualTo(word, '|') | bytesEqualTo(word, '\\');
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
            *out++ = *in++;
    }
    inputStream.next = in;
    outputStream.next = out;
}
