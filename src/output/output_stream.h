// The output buffer and its way to the sink. The engine owns the buffer
// and says how large it is (engine/stream.h); what is written into it, and
// when it is written out, is decided here and by the engine's refills.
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
    OutputByte *full = nullptr;  // from here on the buffer holds an input buffer's worth: flushFullOutput writes it out
    bool failed = false;         // a write failed: the rest is dropped and the run fails
    std::string failure;         // its reason
};

// Write into `buffer` (of room for at least `fullAt` bytes and what the
// forms add beyond, engine/stream.h) and out to `sink`.
void attachSink(OutputStream &stream, ByteSink sink, OutputByte *buffer, std::size_t fullAt);
// Write out what the buffer holds and start it afresh. The first failed
// write drops the rest, then and from then on; false once one has failed.
bool flushOutput(OutputStream &stream);
// The same, where the buffer holds an input buffer's worth or more: for the
// writer of RTF letters, once before each letter.
inline void flushFullOutput(OutputStream &stream)
{
    if (stream.next >= stream.full)
        flushOutput(stream);
}
