#include "stream.h"

#include <cstdlib>
#include <string>

#include "platform/platform.h"
#include "state.h"

namespace {

unsigned char inputBuffer[inputBufferSize + inputPadding];
OutputByte outputBuffer[inputBufferSize + outputSlack];

std::string inputReason, outputReason;

// From here on every read gives endOfInput.
void endInput()
{
    inputStream.atEnd = true;
    inputStream.next = inputStream.end = inputBuffer;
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
    inputStream.next = inputStream.end = inputBuffer;
}

void attachOutputStream(int fd)
{
    outputStream.fd = fd;
    outputStream.next = outputBuffer;
}

int refillAndRead()
{
    if (inputStream.atEnd)
        return endOfInput;
    // The output can only have outgrown one input buffer if some conversion
    // wrote more than it read; that would already have overrun the slack.
    if (outputStream.next > outputBuffer + inputBufferSize + outputSlack / 2)
        std::abort();
    flushOutput();
    if (inputStream.atEnd)
        return endOfInput;

    const std::ptrdiff_t got = readBlock(inputStream.fd, inputBuffer, inputBufferSize);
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
    inputBuffer[got] = '|'; // the sentinel that stops copyPlainText
    inputStream.next = inputBuffer + 1;
    return inputBuffer[0];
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
