// The Windows side of the platform layer.
//
// Files are the C runtime's descriptors, always opened with _O_BINARY: in
// its default text mode the runtime would turn CR LF into LF, end the input
// at a byte 0x1A and write LF back as CR LF, altering every document.
//
// Names go to the system's narrow calls as they come. The program's manifest
// (tivlar.manifest) makes UTF-8 the process's code page on Windows 10 1903
// and later, so a name in any script reaches the file system as itself and
// the narrow calls need no wide twins here; on older systems they use the
// ANSI code page, as every narrow program does.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include "platform.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

namespace {

// The reason for the last failure of a system call, or 0 when the last
// failure was the C runtime's, whose reason is in errno.
DWORD systemError = 0;

// Note a failed system call; false, for returning at once.
bool systemCallFailed()
{
    systemError = GetLastError();
    if (systemError == 0)
        systemError = ERROR_GEN_FAILURE;
    return false;
}

// Note a failure of the C runtime, which has set errno.
void runtimeCallFailed()
{
    systemError = 0;
}

HANDLE handleOf(FileHandle file)
{
    return reinterpret_cast<HANDLE>(_get_osfhandle(file));
}

// Which file an open handle is: the volume's serial number and the file
// index, the pair that tells files apart on one machine (hard links share
// it; every file of one volume has its own).
bool identityOfHandle(HANDLE handle, FileIdentity &identity)
{
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(handle, &info))
        return systemCallFailed();
    identity = {info.dwVolumeSerialNumber,
                std::uint64_t(info.nFileIndexHigh) << 32 | std::uint64_t(info.nFileIndexLow)};
    return true;
}

// A handle that can only read a file's attributes, following symbolic
// links; a folder opens too. INVALID_HANDLE_VALUE when the name denotes
// nothing.
HANDLE openForAttributes(const char *name)
{
    return CreateFileA(name, FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                       nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

// Text in the process's code page as UTF-16, for the calls that only exist
// in wide form.
std::wstring wide(const std::string &text)
{
    const int length = MultiByteToWideChar(CP_ACP, 0, text.data(), int(text.size()), nullptr, 0);
    std::wstring result(std::size_t(length > 0 ? length : 0), L'\0');
    if (length > 0)
        MultiByteToWideChar(CP_ACP, 0, text.data(), int(text.size()), result.data(), length);
    return result;
}

// UTF-16 as text in the process's code page.
std::string narrow(const std::wstring &text)
{
    const int length = WideCharToMultiByte(CP_ACP, 0, text.data(), int(text.size()), nullptr, 0, nullptr, nullptr);
    std::string result(std::size_t(length > 0 ? length : 0), '\0');
    if (length > 0)
        WideCharToMultiByte(CP_ACP, 0, text.data(), int(text.size()), result.data(), length, nullptr, nullptr);
    return result;
}

// Whether `name` is a folder, for telling a folder from a refused file
// where the runtime says only "permission denied" for both.
bool isFolder(const char *name)
{
    const DWORD attributes = GetFileAttributesA(name);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Whether the system resolves `name` to a device (NUL, CON, COM1, ...),
// which it places in the \\.\ namespace.
bool isDeviceName(const char *name)
{
    std::string fullPath;
    return fullPathOf(name, fullPath) && fullPath.rfind("\\\\.\\", 0) == 0;
}

// The path a symbolic link leads to, in its plain form (C:\..., \\server\...).
bool finalPathOf(HANDLE handle, std::string &path)
{
    std::string result(MAX_PATH, '\0');
    for (;;) {
        const DWORD length = GetFinalPathNameByHandleA(handle, result.data(), DWORD(result.size()),
                                                       FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
        if (length == 0)
            return systemCallFailed();
        if (length < result.size()) {
            result.resize(length);
            break;
        }
        result.resize(length);
    }
    if (result.rfind("\\\\?\\UNC\\", 0) == 0)
        result.replace(0, 8, "\\\\");
    else if (result.rfind("\\\\?\\", 0) == 0 && result.size() >= 7 && result[5] == ':')
        result.erase(0, 4);
    path = result;
    return true;
}

void (*interruptionCleanup)() = nullptr;
volatile LONG interruptionsHeld = 0; // holdInterruptions

// Runs on a thread of its own while the main thread may be in the middle of
// a write. The process ends here with the status Ctrl-C gives, without the
// runtime's exit code, which could wait for a lock the main thread holds.
BOOL WINAPI onConsoleControl(DWORD event)
{
    switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
        break;
    default:
        return FALSE;
    }
    // A step that must not be cut in the middle ends first; the handler's
    // thread may wait for it (the system ends the process itself after some
    // seconds of a console's close).
    while (interruptionsHeld != 0)
        Sleep(10);
    static LONG cleanedUp = 0;
    if (InterlockedExchange(&cleanedUp, 1) == 0 && interruptionCleanup != nullptr)
        interruptionCleanup();
    constexpr UINT controlCExit = 0xC000013A;
    TerminateProcess(GetCurrentProcess(), controlCExit);
    return TRUE;
}

} // namespace

FileHandle openForReading(const char *name)
{
    const int fd = _open(name, _O_RDONLY | _O_BINARY | _O_NOINHERIT | _O_SEQUENTIAL);
    if (fd < 0) {
        if (errno == EACCES && isFolder(name))
            errno = EISDIR;
        runtimeCallFailed();
        return noFile;
    }
    struct _stat64 info{};
    if (_fstat64(fd, &info) != 0 || (info.st_mode & _S_IFMT) == _S_IFDIR) {
        const int reason = (info.st_mode & _S_IFMT) == _S_IFDIR ? EISDIR : errno;
        _close(fd);
        errno = reason;
        runtimeCallFailed();
        return noFile;
    }
    return fd;
}

FileHandle openForWriting(const char *name)
{
    const int fd = _open(name, _O_WRONLY | _O_CREAT | _O_TRUNC | _O_BINARY | _O_NOINHERIT, _S_IREAD | _S_IWRITE);
    if (fd < 0) {
        if (errno == EACCES && isFolder(name))
            errno = EISDIR;
        runtimeCallFailed();
    }
    return fd < 0 ? noFile : fd;
}

FileHandle standardInput()
{
    _setmode(0, _O_BINARY);
    return 0;
}

FileHandle standardOutput()
{
    // Console text already buffered keeps the line ends it was written with.
    std::fflush(stdout);
    _setmode(1, _O_BINARY);
    return 1;
}

// Messages keep the console's text mode: their lines end in CR LF there.
FileHandle standardError()
{
    return 2;
}

FileHandle consoleOutput()
{
    return 1;
}

std::ptrdiff_t readBlock(FileHandle file, void *buffer, std::size_t size)
{
    const int got = _read(file, buffer, unsigned(size < INT_MAX ? size : INT_MAX));
    if (got < 0)
        runtimeCallFailed();
    return got;
}

bool regularFileSize(FileHandle file, std::uint64_t &size)
{
    struct _stat64 info;
    if (_fstat64(file, &info) != 0 || (info.st_mode & _S_IFMT) != _S_IFREG)
        return false;
    size = std::uint64_t(info.st_size);
    return true;
}

std::ptrdiff_t writeBlock(FileHandle file, const void *buffer, std::size_t size)
{
    const int written = _write(file, buffer, unsigned(size < INT_MAX ? size : INT_MAX));
    if (written > 0)
        return written;
    if (written == 0)
        errno = EIO; // a write that makes no progress would loop forever
    runtimeCallFailed();
    return -1;
}

bool closeFile(FileHandle file)
{
    if (_close(file) == 0)
        return true;
    runtimeCallFailed();
    return false;
}

bool identityOfName(const char *name, FileIdentity &identity)
{
    const HANDLE handle = openForAttributes(name);
    if (handle == INVALID_HANDLE_VALUE)
        return systemCallFailed();
    const bool known = identityOfHandle(handle, identity);
    CloseHandle(handle);
    return known;
}

bool identityOfFile(FileHandle file, FileIdentity &identity)
{
    const HANDLE handle = handleOf(file);
    if (handle == INVALID_HANDLE_VALUE) {
        runtimeCallFailed();
        return false;
    }
    return identityOfHandle(handle, identity);
}

bool fullPathOf(const char *name, std::string &fullPath)
{
    // The system takes an empty name for an error; here it is the current folder.
    // The wide call: the narrow one fails for a full path longer than
    // MAX_PATH, which must be measured to be refused as too long.
    const std::wstring asked = wide(name[0] == '\0' ? "." : name);
    std::wstring result(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetFullPathNameW(asked.c_str(), DWORD(result.size()), result.data(), nullptr);
        if (length == 0)
            return systemCallFailed();
        if (length < result.size()) {
            result.resize(length);
            fullPath = narrow(result);
            return true;
        }
        result.resize(length); // the size it needs, its final zero included
    }
}

bool sameFullPath(const std::string &first, const std::string &second)
{
    // The file systems of Windows compare names this way: letter by letter,
    // upper and lower case alike, in no language's collation.
    const std::wstring a = wide(first), b = wide(second);
    return CompareStringOrdinal(a.c_str(), int(a.size()), b.c_str(), int(b.size()), TRUE) == CSTR_EQUAL;
}

std::int64_t monotonicMs()
{
    LARGE_INTEGER frequency{}, now{};
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&now);
    // Whole seconds first: the count times 1000 would overflow on a machine up for years.
    return now.QuadPart / frequency.QuadPart * 1000 + now.QuadPart % frequency.QuadPart * 1000 / frequency.QuadPart;
}

std::string lastError()
{
    if (systemError == 0)
        return std::strerror(errno);
    char *text = nullptr;
    const DWORD length =
        FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, systemError, 0, reinterpret_cast<char *>(&text), 0, nullptr);
    if (length == 0)
        return "system error " + std::to_string(systemError);
    std::string reason(text, length);
    LocalFree(text);
    // The system's texts are sentences ending in ".\r\n"; the C runtime's, like POSIX's, are not.
    while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r' || reason.back() == ' ' ||
                               reason.back() == '.'))
        reason.pop_back();
    return reason;
}

OutputPlan planOutput(const char *name)
{
    OutputPlan plan;
    plan.target = name;
    const HANDLE handle = openForAttributes(name);
    if (handle == INVALID_HANDLE_VALUE) {
        // Not there yet: made whole beside its name, unless the name is a
        // device that merely reports itself missing.
        const DWORD reason = GetLastError();
        if ((reason == ERROR_FILE_NOT_FOUND || reason == ERROR_PATH_NOT_FOUND) && !isDeviceName(name))
            plan.way = OutputWay::replace;
        return plan;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    // A replaced file would lose these attributes and its other names, and
    // a read-only one must be refused as it is today (its open says so):
    // such a file is copied into once the document is complete. A device or
    // a folder is written where it is.
    constexpr DWORD keptAttributes = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
    if (GetFileType(handle) == FILE_TYPE_DISK && GetFileInformationByHandle(handle, &info) &&
        (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
        plan.way = (info.dwFileAttributes & keptAttributes) == 0 && info.nNumberOfLinks == 1 ? OutputWay::replace
                                                                                               : OutputWay::copyInto;
    const DWORD attributes = GetFileAttributesA(name);
    if (plan.way == OutputWay::replace && attributes != INVALID_FILE_ATTRIBUTES &&
        (attributes & FILE_ATTRIBUTE_REPARSE_POINT) && !finalPathOf(handle, plan.target))
        plan.way = OutputWay::copyInto;
    CloseHandle(handle);
    return plan;
}

namespace {

// `folder` as the start of a name in it: with its separator, empty for the
// current folder.
FileHandle createTemporaryNamed(const std::string &folder, std::string &temporaryName)
{
    const std::string stem = folder + ".tivlar-" + std::to_string(GetCurrentProcessId()) + "-";
    for (unsigned attempt = 0; attempt < 100; ++attempt) {
        const std::string name = stem + std::to_string(attempt) + ".tmp";
        // Shared for deletion, so that the interruption handler can remove
        // it and it can be renamed while still open.
        const HANDLE handle = CreateFileA(name.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                                          CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle == INVALID_HANDLE_VALUE) {
            if (GetLastError() == ERROR_FILE_EXISTS || GetLastError() == ERROR_ALREADY_EXISTS)
                continue;
            systemCallFailed();
            return noFile;
        }
        const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_WRONLY | _O_BINARY);
        if (fd < 0) {
            runtimeCallFailed();
            CloseHandle(handle);
            DeleteFileA(name.c_str());
            return noFile;
        }
        temporaryName = name;
        return fd;
    }
    SetLastError(ERROR_FILE_EXISTS);
    systemCallFailed();
    return noFile;
}

} // namespace

FileHandle createTemporaryBeside(const std::string &target, unsigned, std::string &temporaryName)
{
    std::size_t folderEnd = target.find_last_of("\\/");
    if (folderEnd != std::string::npos)
        ++folderEnd;
    else
        folderEnd = target.size() >= 2 && target[1] == ':' ? 2 : 0; // "C:name"
    return createTemporaryNamed(target.substr(0, folderEnd), temporaryName);
}

std::string systemTemporaryFolder()
{
    char folder[MAX_PATH + 1];
    const DWORD length = GetTempPathA(sizeof folder, folder);
    return length > 0 && length < sizeof folder ? std::string(folder, length) : std::string(".\\");
}

FileHandle createTemporaryIn(const std::string &folder, const std::string &, std::string &temporaryName)
{
    return createTemporaryNamed(nameInFolder(folder, ""), temporaryName);
}

FileHandle openForWritingInPlace(const char *name)
{
    const int fd = _open(name, _O_WRONLY | _O_BINARY | _O_NOINHERIT);
    if (fd < 0) {
        if (errno == EACCES && isFolder(name))
            errno = EISDIR;
        runtimeCallFailed();
    }
    return fd < 0 ? noFile : fd;
}

bool emptyFile(FileHandle file)
{
    if (_chsize_s(file, 0) != 0 || _lseeki64(file, 0, SEEK_SET) != 0) {
        runtimeCallFailed();
        return false;
    }
    return true;
}

bool renameOver(const std::string &from, const std::string &to)
{
    return MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING) || systemCallFailed();
}

bool removeFile(const char *name)
{
    return DeleteFileA(name) || systemCallFailed();
}

void onInterruption(void (*cleanup)())
{
    interruptionCleanup = cleanup;
    SetConsoleCtrlHandler(onConsoleControl, TRUE);
}

void holdInterruptions(bool hold)
{
    InterlockedExchange(&interruptionsHeld, hold ? 1 : 0);
}

void ignoreBrokenPipe()
{
    // Nothing to do: Windows has no signal for a reader that left a pipe;
    // the write fails and the program reports it.
}

// Windows resolves ".." as text, whatever the folder before it is, so the
// path the system reaches is the full path.
bool systemPathOf(const char *name, std::string &path)
{
    return fullPathOf(name, path);
}

bool isExistingFolder(const char *name)
{
    const DWORD attributes = GetFileAttributesA(name);
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return systemCallFailed();
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        errno = ENOTDIR;
        runtimeCallFailed();
        return false;
    }
    return true;
}

bool isRegularFile(FileHandle file)
{
    const HANDLE handle = handleOf(file);
    if (handle == INVALID_HANDLE_VALUE || GetFileType(handle) != FILE_TYPE_DISK)
        return false;
    BY_HANDLE_FILE_INFORMATION info{};
    return GetFileInformationByHandle(handle, &info) && !(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
}

std::string fileNameOf(const char *name)
{
    const std::string text = name;
    const std::size_t last = text.find_last_of("/\\:");
    return last == std::string::npos ? text : text.substr(last + 1);
}

std::string nameInFolder(const std::string &folder, const std::string &name)
{
    if (folder.empty() || folder.back() == '/' || folder.back() == '\\' || folder.back() == ':')
        return folder + name;
    return folder + "\\" + name;
}

std::ptrdiff_t readBlockAt(FileHandle file, void *buffer, std::size_t size, std::int64_t offset)
{
    // The runtime has no pread: the file is read where it stands next put
    // back, for a reader that looks at a regular file's end before reading
    // it in order.
    const __int64 next = _lseeki64(file, 0, SEEK_CUR);
    if (next < 0 || _lseeki64(file, offset, SEEK_SET) < 0) {
        runtimeCallFailed();
        return -1;
    }
    const std::ptrdiff_t got = readBlock(file, buffer, size);
    if (_lseeki64(file, next, SEEK_SET) < 0) {
        runtimeCallFailed();
        return -1;
    }
    return got;
}

std::vector<std::string> filesMatching(const char *name)
{
    const std::string pattern = name;
    const std::size_t folderEnd = pattern.find_last_of("/\\:");
    const std::string folder = folderEnd == std::string::npos ? std::string() : pattern.substr(0, folderEnd + 1);
    // Only the last component may hold the wildcards, as in cmd.
    if (pattern.find_first_of("*?", folder.size()) == std::string::npos)
        return {pattern};
    std::vector<std::string> files;
    WIN32_FIND_DATAW found{};
    const HANDLE search = FindFirstFileW(wide(pattern).c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
                files.push_back(folder + narrow(found.cFileName));
        } while (FindNextFileW(search, &found));
        FindClose(search);
    }
    if (files.empty())
        return {pattern};
    std::sort(files.begin(), files.end());
    return files;
}
