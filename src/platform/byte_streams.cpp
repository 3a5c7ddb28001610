/*
 * Adapts open files, memory and a sink that keeps nothing to the read and write function pairs of
 * ByteSource and ByteSink. Each factory pairs a callback with an untyped pointer to the caller's
 * object, which the callback casts back to the same type, so the two must match.
 */
#include "byte_streams.h"

#include <algorithm>
#include <cstring>

namespace {

std::ptrdiff_t readFile(void *context, unsigned char *buffer, std::size_t size, std::string &reason)
{
    const std::ptrdiff_t got = readBlock(*static_cast<FileHandle *>(context), buffer, size);
    // The reason is fetched at once, before another system call can replace it.
    if (got < 0)
        reason = lastError();
    return got;
}

std::ptrdiff_t writeFile(void *context, const void *bytes, std::size_t size, std::string &reason)
{
    const std::ptrdiff_t written = writeBlock(*static_cast<FileHandle *>(context), bytes, size);
    if (written < 0)
        reason = lastError();
    return written;
}

std::ptrdiff_t readMemory(void *context, unsigned char *buffer, std::size_t size, std::string &)
{
    MemoryInput &input = *static_cast<MemoryInput *>(context);
    // Needs taken <= bytes.size(), or the subtraction wraps. With 10 bytes, 8 taken and size 4,
    // this gives 2, then 0 as the end.
    const std::size_t count = std::min(size, input.bytes.size() - input.taken);
    if (count > 0)
        std::memcpy(buffer, input.bytes.data() + input.taken, count);
    input.taken += count;
    return std::ptrdiff_t(count);
}

std::ptrdiff_t writeMemory(void *context, const void *bytes, std::size_t size, std::string &)
{
    static_cast<std::string *>(context)->append(static_cast<const char *>(bytes), size);
    return std::ptrdiff_t(size);
}

std::ptrdiff_t discard(void *, const void *, std::size_t size, std::string &)
{
    return std::ptrdiff_t(size);
}

} // namespace

bool writeAll(ByteSink sink, const void *bytes, std::size_t size, std::string &reason)
{
    const auto *at = static_cast<const unsigned char *>(bytes);
    // A size of 0 succeeds without calling the sink.
    while (size > 0) {
        const std::ptrdiff_t written = sink.write(sink.context, at, size, reason);
        // Zero counts as failure too, since retrying without progress could loop forever; bytes
        // already accepted stay written.
        if (written <= 0)
            return false;
        at += written;
        size -= std::size_t(written);
    }
    return true;
}

ByteSource fileSource(FileHandle &file)
{
    // Points at the caller's variable, not a copy of the descriptor, so it must outlive the
    // source.
    return {readFile, &file};
}

ByteSink fileSink(FileHandle &file)
{
    return {writeFile, &file};
}

ByteSource memorySource(MemoryInput &input)
{
    return {readMemory, &input};
}

ByteSink memorySink(std::string &bytes)
{
    return {writeMemory, &bytes};
}

ByteSink discardingSink()
{
    return {discard, nullptr};
}
