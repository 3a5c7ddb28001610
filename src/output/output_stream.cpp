/*
 * Hands a stream its buffer and empties that into the sink.
 */
#include "output_stream.h"

void attachSink(OutputStream &stream, ByteSink sink, OutputByte *buffer, std::size_t size)
{
    stream.sink = sink;
    stream.start = buffer;
    stream.next = buffer;
    stream.limit = buffer + size;
}

bool flushOutput(OutputStream &stream)
{
    const OutputByte *from = stream.start;
    const OutputByte *to = stream.next;
    // Rewound even when the write fails or is skipped, so callers of reserveOutput still get room
    // to store into.
    stream.next = stream.start;
    if (!stream.failed && !writeAll(stream.sink, from, std::size_t(to - from), stream.failure))
        stream.failed = true;
    return !stream.failed;
}
