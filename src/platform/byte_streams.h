// Where a document's bytes come from and where the converted bytes go: a
// read or a write function with the context it works on. The engine knows
// nothing else of them, so a file, a block of memory, an archive member's
// character data or a member being deflated serve it alike.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform.h"

struct ByteSource {
    // Up to `size` bytes into `buffer`: the count (at least 1), 0 at the end
    // of the document, -1 on a failure, whose reason goes to `reason`.
    std::ptrdiff_t (*read)(void *context, unsigned char *buffer, std::size_t size, std::string &reason);
    void *context;
};

struct ByteSink {
    // Some of the `size` bytes of `bytes`: the count written (at least 1), or
    // -1 on a failure, whose reason goes to `reason`.
    std::ptrdiff_t (*write)(void *context, const void *bytes, std::size_t size, std::string &reason);
    void *context;
};

// Writes all `size` bytes at `bytes` through `sink`, in as many writes as
// it takes (a sink may take fewer than it is handed); false at the first
// that fails, its reason in `reason`. The one loop that writes a whole
// buffer, for every writer of the program.
bool writeAll(ByteSink sink, const void *bytes, std::size_t size, std::string &reason);

// An open file, read or written where it stands; the caller keeps the
// handle, opens and closes it.
ByteSource fileSource(FileHandle &file);
ByteSink fileSink(FileHandle &file);

// A block of memory read from its start; the caller keeps the bytes and
// the state while the source is read.
struct MemoryInput {
    std::string_view bytes;
    std::size_t taken = 0;
};
ByteSource memorySource(MemoryInput &input);
// Every byte written is appended to `bytes`.
ByteSink memorySink(std::string &bytes);

// A sink that takes every byte and keeps none: for a conversion run only
// for what it finds on the way.
ByteSink discardingSink();
