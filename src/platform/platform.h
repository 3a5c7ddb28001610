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
#include <vector>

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
// is refused. noFile on failure, with the reason in lastError(). The files
// this layer opens never take the place of a closed standard stream, so a
// console text can never land in them.
FileHandle openForReading(const char *name);
// Open a file for binary writing, created or emptied, not inherited.
FileHandle openForWriting(const char *name);
// Standard input and output for the document, switched to binary mode.
FileHandle standardInput();
FileHandle standardOutput();
// Standard error, for the messages.
FileHandle standardError();
// Standard output for the console texts: as the system keeps it for text
// (on Windows its lines end in CR LF), never switched to binary.
FileHandle consoleOutput();

// Read up to `size` bytes, retrying when interrupted: the count, 0 at the
// end of the file, -1 on an error.
std::ptrdiff_t readBlock(FileHandle file, void *buffer, std::size_t size);
// Write up to `size` bytes, retrying when interrupted: the count written
// (at least 1), or -1 on an error.
std::ptrdiff_t writeBlock(FileHandle file, const void *buffer, std::size_t size);
// The size of an open regular file, which can be read at any offset
// (readBlockAt); false for anything else (a pipe, a terminal, a device),
// which can only be read in order.
bool regularFileSize(FileHandle file, std::uint64_t &size);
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

// How the output name is written.
enum class OutputWay {
    replace,  // a temporary file beside the target, renamed over it when complete
    copyInto, // a temporary file, copied into the target when complete: the
              // target stays the file it is (its other names, its owner, a
              // folder the user cannot write)
    asItGoes, // straight into the name as the conversion goes: a device, a FIFO,
              // a name that cannot be opened (the open then says why)
};
struct OutputPlan {
    OutputWay way = OutputWay::asItGoes;
    std::string target;   // the file to write: the name, or what its symbolic link points to
    unsigned mode = 0666; // replace: the permission bits the finished output gets (POSIX; ignored on Windows)
};
// Decide how `name` is written: replace when it does not exist yet, or is a regular
// file with one link owned by the user, in a folder the program can write; copy into
// any other existing regular file (several links, another owner, a folder the user
// cannot write, a file the user may not write, whose open then fails as it always
// did); as it goes into everything else (devices, FIFOs, /dev/null, NUL, a new name
// in a folder the user cannot write).
OutputPlan planOutput(const char *name);
// A new file beside `target`, created exclusively (never an existing file), mode `mode`;
// its name in `temporaryName`. noFile on failure (reason in lastError()).
FileHandle createTemporaryBeside(const std::string &target, unsigned mode, std::string &temporaryName);
// The system's folder for temporary files (POSIX: $TMPDIR, or /tmp; Windows:
// GetTempPath), where a temporary file goes that cannot be made beside its target.
std::string systemTemporaryFolder();
// A new file in `folder` named after `target`, created exclusively, readable and
// writable by the user alone; as createTemporaryBeside otherwise.
FileHandle createTemporaryIn(const std::string &folder, const std::string &target, std::string &temporaryName);
// Open an existing file for writing without emptying it (nor creating it), not
// inherited: it keeps what it holds until emptyFile. noFile on failure.
FileHandle openForWritingInPlace(const char *name);
// Empty a file opened for writing and write it from its start again. False on failure.
bool emptyFile(FileHandle file);
// Put `from` in place of `to` in one step (POSIX rename; Windows MoveFileEx with
// MOVEFILE_REPLACE_EXISTING). False on failure.
bool renameOver(const std::string &from, const std::string &to);
// Remove a file; safe to call from the interruption handler.
bool removeFile(const char *name);
// Calls `cleanup` when the user interrupts the run or it is told to stop (POSIX: SIGINT,
// SIGTERM, SIGHUP; Windows: Ctrl-C, Ctrl-Break, console close through a console control
// handler), then ends the process as that signal would (POSIX: re-raise with the default
// action; Windows: exit status 0xC000013A as Ctrl-C does).
void onInterruption(void (*cleanup)());
// While held, an interruption waits: its cleanup and the end it brings come
// once the hold is released (POSIX: the signals blocked; Windows: the handler
// waits). For a step that must not be cut in the middle.
void holdInterruptions(bool hold);
// A reader leaving a pipe does not end the process; the failed write reports it.
// (POSIX: so does a file grown past the size limit, SIGXFSZ.)
void ignoreBrokenPipe();

// The path the system reaches for `name`: its folder as the system resolves
// it (symbolic links followed, ".." taken from where a link leads), then its
// last component. Where the folder does not exist, the full path as text
// (fullPathOf). False when neither can be had.
bool systemPathOf(const char *name, std::string &path);

// Milliseconds of a monotonic clock.
std::int64_t monotonicMs();

// The system's reason for the last failed call, as text.
std::string lastError();

// Whether `name` is an existing folder; false with the reason in lastError()
// (a file that is no folder: "Not a directory").
bool isExistingFolder(const char *name);
// Whether an open file is a regular file (not a terminal, pipe or device).
bool isRegularFile(FileHandle file);
// The last component of a name, the file's own name without its folders:
// "b.rtf" of "a/b.rtf" (Windows: of "a\b.rtf" and "C:b.rtf" too).
std::string fileNameOf(const char *name);
// `name` inside `folder`, with the system's separator between them where
// the folder does not already end in one.
std::string nameInFolder(const std::string &folder, const std::string &name);
// Read up to `size` bytes from `offset` of a regular file, leaving where
// the file is read next alone where the system can: the count, 0 past the
// end, -1 on an error.
std::ptrdiff_t readBlockAt(FileHandle file, void *buffer, std::size_t size, std::int64_t offset);
// The files a name given for many files stands for. A POSIX shell has
// expanded "*.rtf" already: the name itself. On Windows the program
// expands it, as Windows programs do: every file whose name matches its
// '*' and '?', in order, or the name itself where it has none or nothing
// matches.
std::vector<std::string> filesMatching(const char *name);
