#include "stream.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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
        const ssize_t written = write(outputStream.fd, from, std::size_t(to - from));
        if (written > 0)
            from += written;
        else if (written < 0 && errno == EINTR)
            continue;
        else
            outputStream.failed = true;
    }
}

// Read as much as fits; retries on interruption. Zero at the end of the file.
ssize_t readBlock()
{
    for (;;) {
        const ssize_t got = read(inputStream.fd, inputBuffer, inputBufferSize);
        if (got >= 0 || errno != EINTR)
            return got;
    }
}

} // namespace

bool openInputStream(const char *name)
{
    const int fd = open(name, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat info{};
    if (fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
        close(fd);
        return false;
    }
    inputStream.fd = fd;
    inputStream.next = inputStream.end = inputBuffer;
    return true;
}

bool openOutputStream(const char *name)
{
    const int fd = open(name, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0)
        return false;
    outputStream.fd = fd;
    outputStream.next = outputBuffer;
    return true;
}

CharValue refillAndRead()
{
    if (inputStream.atEnd)
        return endOfInput;
    // The output can only have outgrown one input buffer if some conversion
    // wrote more than it read; that would already have overrun the slack.
    if (outputStream.next > outputBuffer + inputBufferSize + outputSlack / 2)
        std::abort();
    flushOutput();

    const ssize_t got = readBlock();
    if (got <= 0) {
        inputStream.failed = got < 0;
        inputStream.atEnd = true;
        inputStream.next = inputStream.end = inputBuffer;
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
    const bool closed = close(inputStream.fd) == 0;
    inputStream.fd = -1;
    return closed && !inputStream.failed;
}

bool closeOutputStream()
{
    flushOutput();
    const bool closed = close(outputStream.fd) == 0;
    outputStream.fd = -1;
    return closed && !outputStream.failed;
}
