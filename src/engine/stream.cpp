#include "stream.h"

#include <cstdlib>

#include "platform/platform.h"
#include "state.h"

namespace {

unsigned char inputBuffer[inputBufferSize + inputPadding];
OutputByte outputBuffer[inputBufferSize + outputSlack];

// Write out the buffered output. After a failed write the output is dropped:
// the run will fail anyway, and the scan must still reach its end.
void flushOutput()
{
    const OutputByte *from = outputBuffer;
    const OutputByte *to = outputStream.next;
    outputStream.next = outputBuffer;
    while (from < to && !outputStream.failed) {
        const std::ptrdiff_t written = writeBlock(outputStream.fd, from, std::size_t(to - from));
        if (written > 0)
            from += written;
        else
            outputStream.failed = true;
    }
}

} // namespace

bool openInputStream(const char *name)
{
    const FileHandle fd = openForReading(name);
    if (fd == noFile)
        return false;
    inputStream.fd = fd;
    inputStream.next = inputStream.end = inputStream.lastFour = inputBuffer;
    return true;
}

bool openOutputStream(const char *name)
{
    const FileHandle fd = openForWriting(name);
    if (fd == noFile)
        return false;
    outputStream.fd = fd;
    outputStream.next = outputBuffer;
    return true;
}

int refillAndRead()
{
    if (inputStream.atEnd)
        return endOfInput;
    // The output can only have outgrown one input buffer if some conversion
    // wrote more than it read; that would already have overrun the slack.
    if (outputStream.next > outputBuffer + inputBufferSize + pendingOutputLimit)
        std::abort();
    flushOutput();

    const std::ptrdiff_t got = readBlock(inputStream.fd, inputBuffer, inputBufferSize);
    if (got <= 0) {
        inputStream.failed = got < 0;
        inputStream.atEnd = true;
        inputStream.next = inputStream.end = inputStream.lastFour = inputBuffer;
        return endOfInput;
    }
    charCount += got;
    inputStream.end = inputBuffer + got;
    inputStream.lastFour = inputBuffer + (got < 3 ? 0 : got - 3);
    inputBuffer[got] = '|'; // the sentinel that stops copyPlainText
    inputStream.next = inputBuffer + 1;
    return inputBuffer[0];
}

bool closeInputStream()
{
    const bool closed = closeFile(inputStream.fd);
    inputStream.fd = -1;
    return closed && !inputStream.failed;
}

bool closeOutputStream()
{
    flushOutput();
    const bool closed = closeFile(outputStream.fd);
    outputStream.fd = -1;
    return closed && !outputStream.failed;
}
