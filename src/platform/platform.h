// What the program needs from the operating system, behind one small layer.
//
// posix.cpp and windows.cpp implement it; nothing outside this folder
// includes a system header or tests which system it runs on. Files are
// plain descriptors on both sides (the C runtime's on Windows), always in
// binary mode: no byte of a document is ever translated.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

using FileHandle = int;
inline constexpr FileHandle noFile = -1;

// Which file a name or an open file is: the device (Windows: the volume's
// serial number) and the inode (Windows: the file index). Two names are one
// file exactly when both parts agree.
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t index = 0;
    friend bool operator==(const FileIdentity &, const FileIdentity &) = default;
};

// Open a file for binary reading, not inherited by child processes. A folder
// is refused. noFile on failure, with the reason in lastError().
FileHandle openForReading(const char *name);
// Open a file for binary writing, created or emptied, not inherited.
FileHandle openForWriting(const char *name);
// The standard streams, switched to binary mode.
FileHandle standardInput();
FileHandle standardOutput();

// Read up to `size` bytes, retrying when interrupted: the count, 0 at the
// end of the file, -1 on an error.
std::ptrdiff_t readBlock(FileHandle file, void *buffer, std::size_t size);
// Write up to `size` bytes, retrying when interrupted: the count written
// (at least 1), or -1 on an error.
std::ptrdiff_t writeBlock(FileHandle file, const void *buffer, std::size_t size);
// False when closing reports an error (a delayed write failed).
bool closeFile(FileHandle file);

// The identity of the file a name denotes, following links; false when the
// name denotes nothing.
bool identityOfName(const char *name, FileIdentity &identity);
// The identity of an open file.
bool identityOfFile(FileHandle file, FileIdentity &identity);

// The full path of `name` as text, the way the system builds it: joined to
// the current folder, "." and ".." resolved, separators folded; nothing is
// looked up on disk, and an empty name is the current folder. False when the
// current folder cannot be had.
bool fullPathOf(const char *name, std::string &fullPath);
// Whether two full paths name one file as text: exact on POSIX, ignoring
// letter case on Windows.
bool sameFullPath(const std::string &first, const std::string &second);

// Milliseconds of a monotonic clock.
std::int64_t monotonicMs();

// The system's reason for the last failed call, as text.
std::string lastError();
