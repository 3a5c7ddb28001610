/*
 * Ties a caller's buffer to a sink and drains it; next goes back to start before writing, so the
 * room returns even after a failure.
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
    stream.next = stream.start;
    while (from < to && !stream.failed) {
        const std::ptrdiff_t written = stream.sink.write(stream.sink.context, from, std::size_t(to - from), stream.failure);
        // A partial write moves on; zero counts as failure, which ends the loop.
        if (written > 0)
            from += written;
        else
            stream.failed = true;
    }
    return !stream.failed;
}
