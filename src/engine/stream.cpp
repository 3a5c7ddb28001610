#include "stream.h"

#include <cstring>

#include "region_warnings.h"
#include "state.h"

namespace {

unsigned char inputBuffer[inputBufferSize + inputPadding];
// Untouched beyond what a run writes: font-code output uses the first
// input buffer's worth of it only.
OutputByte outputBuffer[outputBufferSize];

// The buffer holds `filled` unread bytes from its start: where they end,
// the last place a four-byte construct may start within them, and the '|'
// sentinel after them, which the loops that stop at the sentinel rather
// than ask for the end may look at (an empty buffer has it too).
void holdFromStart(std::size_t filled)
{
    inputStream.next = inputBuffer;
    inputStream.end = inputBuffer + filled;
    inputStream.lastFour = inputBuffer + (filled < 3 ? 0 : filled - 3);
    inputBuffer[filled] = inputSentinel;
}

// From here on every read gives endOfInput.
void endInput()
{
    inputStream.atEnd = true;
    holdFromStart(0);
}

// Write out the buffered output. Once a write has failed the input ends:
// the run has failed, and reading on (an endless pipe into a full disk)
// would only delay saying so.
void writeOutput()
{
    if (!flushOutput(outputStream))
        endInput();
}

// Read as much as fits in the buffer after its first `kept` bytes, and
// count it. Zero at the end of the file; below zero after a read error,
// whose reason is kept.
std::ptrdiff_t readInput(std::size_t kept)
{
    const std::ptrdiff_t got = inputStream.source.read(inputStream.source.context, inputBuffer + kept,
                                                       inputBufferSize - kept, inputStream.failure);
    if (got > 0)
        charCount += got;
    else if (got < 0)
        inputStream.failed = true;
    return got;
}

} // namespace

void attachInput(ByteSource source)
{
    inputStream.source = source;
    holdFromStart(0);
    startCountingLines(inputBuffer);
}

void attachOutput(ByteSink sink)
{
    attachSink(outputStream, sink, outputBuffer, outputBufferSize);
}

void finishOutput()
{
    writeOutput();
}

CharValue refillAndRead()
{
    if (inputStream.atEnd)
        return endOfInput;
    writeOutput();
    if (inputStream.atEnd)
        return endOfInput;

    countLinesBefore(inputStream.end);
    const std::ptrdiff_t got = readInput(0);
    if (got <= 0) {
        endInput();
        return endOfInput;
    }
    holdFromStart(std::size_t(got));
    countLinesFrom(inputBuffer);
    inputStream.next = inputBuffer + 1;
    return inputBuffer[0];
}

std::size_t fillAhead(std::size_t wanted)
{
    std::size_t kept = std::size_t(inputStream.end - inputStream.next);
    if (kept >= wanted || inputStream.atEnd)
        return kept;
    writeOutput();
    if (inputStream.atEnd) // the write failed: the run stops here
        return 0;

    countLinesBefore(inputStream.next);
    std::memmove(inputBuffer, inputStream.next, kept);
    // A pipe may hand over fewer bytes than asked for: read until enough
    // are there or the file is exhausted.
    while (kept < wanted) {
        const std::ptrdiff_t got = readInput(kept);
        if (got <= 0) {
            inputStream.atEnd = true;
            break;
        }
        kept += std::size_t(got);
    }
    holdFromStart(kept);
    countLinesFrom(inputBuffer);
    return kept;
}
