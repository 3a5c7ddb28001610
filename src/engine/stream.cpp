#include "stream.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/platform.h"
#include "state.h"

namespace {

unsigned char inputBuffer[inputBufferSize + inputPadding];
// Untouched beyond what a run writes: font-code output uses the first
// input buffer's worth of it only.
OutputByte outputBuffer[maxBufferedGrowth * (inputBufferSize + outputSlack)];

std::string inputReason, outputReason;

// An empty buffer, its sentinel in place: the loops that stop at the
// sentinel rather than ask for the end may look at it.
void emptyInput()
{
    inputStream.next = inputStream.end = inputStream.lastFour = inputBuffer;
    inputBuffer[0] = '|';
}

// From here on every read gives endOfInput.
void endInput()
{
    inputStream.atEnd = true;
    emptyInput();
}

// Write out the buffered output. The first failed write drops the rest and
// ends the input: the run has failed, and reading on (an endless pipe into a
// full disk) would only delay saying so.
void flushOutput()
{
    const OutputByte *from = outputBuffer;
    const OutputByte *to = outputStream.next;
    outputStream.next = outputBuffer;
    while (from < to && !outputStream.failed) {
        const std::ptrdiff_t written = writeBlock(outputStream.fd, from, std::size_t(to - from));
        if (written > 0) {
            from += written;
        } else {
            outputStream.failed = true;
            outputReason = lastError();
            endInput();
        }
    }
}

// Read as much as fits in the buffer after its first `kept` bytes. Zero at
// the end of the file.
std::ptrdiff_t readInput(std::size_t kept)
{
    return readBlock(inputStream.fd, inputBuffer + kept, inputBufferSize - kept);
}

// The output can only have outgrown its form's share of the buffer if some
// conversion wrote more per byte read than the form allows; that would
// already have overrun the slack.
void checkOutputBound()
{
    if (outputStream.next > outputBuffer + bufferedGrowth(outputForm) * (inputBufferSize + pendingOutputLimit))
        std::abort();
}

} // namespace

bool openInputStream(const char *name)
{
    const FileHandle fd = openForReading(name);
    if (fd == noFile)
        return false;
    attachInputStream(fd);
    return true;
}

bool openOutputStream(const char *name)
{
    const FileHandle fd = openForWriting(name);
    if (fd == noFile)
        return false;
    attachOutputStream(fd);
    return true;
}

void attachInputStream(int fd)
{
    inputStream.fd = fd;
    emptyInput();
}

void attachOutputStream(int fd)
{
    outputStream.fd = fd;
    outputStream.next = outputBuffer;
}

void flushFullOutput()
{
    if (outputStream.next >= outputBuffer + inputBufferSize)
        flushOutput();
}

CharValue refillAndRead()
{
    if (inputStream.atEnd)
        return endOfInput;
    checkOutputBound();
    flushOutput();
    if (inputStream.atEnd)
        return endOfInput;

    const std::ptrdiff_t got = readInput(0);
    if (got <= 0) {
        if (got < 0) {
            inputStream.failed = true;
            inputReason = lastError();
        }
        endInput();
        return endOfInput;
    }
    charCount += got;
    inputStream.end = inputBuffer + got;
    inputStream.lastFour = inputBuffer + (got < 3 ? 0 : got - 3);
    inputBuffer[got] = '|'; // the sentinel that stops copyPlainText
    inputStream.next = inputBuffer + 1;
    return inputBuffer[0];
}

std::size_t fillAhead(std::size_t wanted)
{
    std::size_t kept = std::size_t(inputStream.end - inputStream.next);
    if (kept >= wanted || inputStream.atEnd)
        return kept;
    checkOutputBound();
    flushOutput();
    if (inputStream.atEnd) // the write failed: the run stops here
        return 0;

    std::memmove(inputBuffer, inputStream.next, kept);
    // A pipe may hand over fewer bytes than asked for: read until enough
    // are there or the file is exhausted.
    while (kept < wanted) {
        const std::ptrdiff_t got = readInput(kept);
        if (got <= 0) {
            if (got < 0) {
                inputStream.failed = true;
                inputReason = lastError();
            }
            inputStream.atEnd = true;
            break;
        }
        charCount += got;
        kept += std::size_t(got);
    }
    inputStream.next = inputBuffer;
    inputStream.end = inputBuffer + kept;
    inputStream.lastFour = inputBuffer + (kept < 3 ? 0 : kept - 3);
    inputBuffer[kept] = '|'; // the sentinel that stops copyPlainText
    return kept;
}

bool closeInputStream()
{
    const bool closed = closeFile(inputStream.fd);
    if (!closed && !inputStream.failed)
        inputReason = lastError();
    inputStream.fd = -1;
    return closed && !inputStream.failed;
}

bool closeOutputStream()
{
    flushOutput();
    const bool closed = closeFile(outputStream.fd);
    if (!closed && !outputStream.failed)
        outputReason = lastError();
    outputStream.fd = -1;
    return closed && !outputStream.failed;
}

const char *inputFailure()
{
    return inputReason.c_str();
}

const char *outputFailure()
{
    return outputReason.c_str();
}
