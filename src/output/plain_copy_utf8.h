// The copy of plain text for UTF-8 text output, the scan loop's path for
// the bytes outside coded regions when the output is UTF-8 (scan.cpp picks
// it once, before the scan).
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

#include "engine/char_io.h"
#include "output/target_output.h"

// The UTF-8 text output's copy of plain text outside coded regions: the
// counterpart of copyPlainText (char_io.h), each byte decoded. It writes
// `first`, the byte just read, then the input after it up to the next '|'
// or backslash, or to the '|' sentinel at the end of the buffer. A word at
// a time: its ASCII bytes up to the first byte above 0x7F, '|' or
// backslash are copied at once, and that byte is decoded or stops the copy.
// The word written past them lands in the output slack and is overwritten.
inline void copyPlainTextAsUtf8(CharValue first)
{
    writeCopiedByte(first);
    const unsigned char *in = inputStream.next;
    OutputByte *out = outputStream.next;
    constexpr std::uint64_t highs = 0x8080808080808080u;
    if constexpr (std::endian::native != std::endian::little) {
        for (unsigned char byte; (byte = *in) != '|' && byte != '\\'; ++in) {
            const Utf8Bytes &entry = windows1252Utf8[byte];
            std::memcpy(out, entry.bytes, sizeof entry.bytes);
            out += entry.length;
        }
        inputStream.next = in;
        outputStream.next = out;
        return;
    }
    for (;;) {
        std::uint64_t word;
        std::memcpy(&word, in, sizeof word);
        std::memcpy(out, &word, sizeof word);
        // The lowest bit set marks the first byte to stop at exactly: a
        // byte above 0x7F is none of the two stops, and the stops' flags
        // are exact up to the first of them (barsAndBackslashes).
        const std::uint64_t stops = (barsAndBackslashes(word) | word) & highs;
        if (stops == 0) {
            in += sizeof word;
            out += sizeof word;
            continue;
        }
        const int plain = std::countr_zero(stops) / 8;
        in += plain;
        out += plain;
        const unsigned char byte = *in;
        if (byte == '|' || byte == '\\')
            break;
        const Utf8Bytes &entry = windows1252Utf8[byte];
        std::memcpy(out, entry.bytes, sizeof entry.bytes);
        out += entry.length;
        ++in;
    }
    inputStream.next = in;
    outputStream.next = out;
}
