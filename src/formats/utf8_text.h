// The input side of a text read as UTF-8: what the engine sees of it.
//
// A well-formed UTF-8 sequence (the shortest form, no surrogates, at most
// U+10FFFF) is one character. One that Windows-1252 has reaches the engine
// as its Windows-1252 byte, so that it acts exactly as that byte does in a
// Windows-1252 text (â typed in a region is a long a); any other reaches it
// as opaqueByte, its bytes queued for the writer (output/opaque_characters.h),
// and takes part in no rule. A byte that begins no well-formed sequence is a
// Windows-1252 byte, as in a Windows-1252 text, so that such texts, and
// texts that mix both, convert as before. A sequence cut by the end of a
// read is held back and decided with the bytes after it, so that where the
// reads end never changes the result; cut by the end of the input, its
// bytes are Windows-1252 bytes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/stream.h"
#include "platform/byte_streams.h"

struct Utf8TextInput {
    ByteSource raw;               // the text's own bytes
    unsigned char held[4]{};      // the start of a sequence that the last read cut
    std::size_t heldCount = 0;    // how many bytes of it
    bool rawEnded = false;        // the raw source has given its end
    bool byChunks = false;        // the processor decodes sixteen bytes at once (asked once)
    std::int64_t rawBytes = 0;    // bytes the raw source gave: the count of the run report
};

// The most bytes one read of the source below may ask for: the engine's
// input buffer, or more for a caller that reads in larger blocks (the
// fuzz target, to decode whole texts sixteen bytes at a time).
inline constexpr std::size_t longestUtf8TextRead = inputBufferSize > 65536 ? inputBufferSize : 65536;

// The source that gives the engine the text `input.raw` gives, decoded
// into the engine's bytes: at most as many as were read, in place in the
// engine's buffer.
ByteSource utf8TextSource(Utf8TextInput &input);
