// The engine's only way to the files: readChar for input (with a bounded
// look at the bytes ahead of it, for the backslash handling), the writers
// for output. Everything here is inline: it is the hot path of the program.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

#include "output/target_output.h"
#include "state.h"

// The next byte of the input (0..255), counted, or endOfInput at its end.
// Once it has returned endOfInput it keeps returning it.
inline CharValue readChar()
{
    if (inputStream.next != inputStream.end)
        return *inputStream.next++;
    return refillAndRead();
}

// The unread bytes in the input buffer, without reading them, for the few
// constructs that must be seen whole before they are decided: at least
// `wanted` of them (wanted <= maxLookahead) where the input has that many.
// What is then taken is consumed with skipChars; what is not stays for
// readChar.
struct UnreadBytes {
    const unsigned char *bytes;
    std::size_t count;
};

inline UnreadBytes lookAhead(std::size_t wanted)
{
    std::size_t count = std::size_t(inputStream.end - inputStream.next);
    if (count < wanted)
        count = fillAhead(wanted);
    return {inputStream.next, count};
}

// The byte `offset` places after the next one readChar would hand out
// (offset < maxLookahead), or endOfInput where the input ends before it.
inline CharValue peekChar(std::size_t offset)
{
    const UnreadBytes ahead = lookAhead(offset + 1);
    return offset < ahead.count ? ahead.bytes[offset] : endOfInput;
}

// Consume `count` bytes that lookAhead or peekChar has shown. They were
// counted when they were read into the buffer.
inline void skipChars(std::size_t count)
{
    inputStream.next += count;
}

// Write one byte (0..255) to the output, a byte of the input that is not
// converted: as read, or decoded where the output is UTF-8 text.
inline void writeByte(CharValue byte)
{
    writeCopiedByte(byte);
}

// Write one target code (0..255), the code of a letter the converter has
// decided on. Every such code goes out through here, to the output's form
// (src/output/target_output.h).
inline void writeCode(CharValue code)
{
    writeTargetCode(code);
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
// buffer: exactly what the scan loop would do byte by byte, but a word at a
// time. The '|' sentinel at the end of the buffer stops it there; the word
// written past the stop lands in the output slack and is overwritten later.
inline void copyPlainText(CharValue first)
{
    const unsigned char *in = inputStream.next;
    OutputByte *out = outputStream.next;
    *out++ = static_cast<OutputByte>(first);
    if constexpr (std::endian::native == std::endian::little) {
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
    inputStream.next = in;
    outputStream.next = out;
}
