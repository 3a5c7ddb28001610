// The output buffer and its way to the sink. The engine owns the buffer
// and says how large it is (engine/stream.h), and writes it out at each
// refill, as the input flows. The buffer always has room for a byte per
// byte of the input buffer not yet read, and for what a chunk of the
// plain copy stores past its bytes: so a write that makes no more bytes
// than it has read just stores them. Every write that can make more makes
// room first (reserveOutput), for its own bytes and for that room kept:
// the writers of target_output.h for a decoded byte or a Unicode letter,
// and the engine's runs at a held position once for the whole run. So no
// form, with any growth, can overrun the buffer.
#pragma once

#include <cstddef>
#include <string>

#include "platform/byte_streams.h"

// The element type of the output buffer. It is not a character type, so the
// compiler knows that a byte stored in the buffer cannot change the stream's
// own pointer (or any other state) and need not reload it after each byte.
enum class OutputByte : unsigned char {};

struct OutputStream {
    ByteSink sink{};
    OutputByte *start = nullptr; // the buffer
    OutputByte *next = nullptr;  // where the next byte goes
    OutputByte *limit = nullptr; // the buffer's end
    bool failed = false;         // a write failed: the rest is dropped and the run fails
    std::string failure;         // its reason
};

// Write into `buffer`, `size` bytes large, and out to `sink`.
void attachSink(OutputStream &stream, ByteSink sink, OutputByte *buffer, std::size_t size);
// Write out what the buffer holds and start it afresh. The first failed
// write drops the rest, then and from then on; false once one has failed.
bool flushOutput(OutputStream &stream);
// Room for `bytes` more bytes (at most the buffer's size) from next on:
// where there is less, the buffer is written out first.
inline void reserveOutput(OutputStream &stream, std::size_t bytes)
{
    if (std::size_t(stream.limit - stream.next) < bytes)
        flushOutput(stream);
}
