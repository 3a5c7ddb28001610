// The POSIX side of the platform layer. Only portable POSIX calls are used.
#include "platform.h"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

FileHandle openForReading(const char *name)
{
    const int fd = open(name, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return noFile;
    struct stat info{};
    if (fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
        const int reason = S_ISDIR(info.st_mode) ? EISDIR : errno;
        close(fd);
        errno = reason;
        return noFile;
    }
    return fd;
}

FileHandle openForWriting(const char *name)
{
    const int fd = open(name, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    return fd < 0 ? noFile : fd;
}

FileHandle standardInput()
{
    return STDIN_FILENO;
}

FileHandle standardOutput()
{
    return STDOUT_FILENO;
}

std::ptrdiff_t readBlock(FileHandle file, void *buffer, std::size_t size)
{
    for (;;) {
        const ssize_t got = read(file, buffer, size);
        if (got >= 0 || errno != EINTR)
            return got;
    }
}

std::ptrdiff_t writeBlock(FileHandle file, const void *buffer, std::size_t size)
{
    for (;;) {
        const ssize_t written = write(file, buffer, size);
        if (written > 0)
            return written;
        if (written < 0 && errno == EINTR)
            continue;
        if (written == 0)
            errno = EIO; // a write that makes no progress would loop forever
        return -1;
    }
}

bool closeFile(FileHandle file)
{
    return close(file) == 0;
}

bool identityOfName(const char *name, FileIdentity &identity)
{
    struct stat info{};
    if (stat(name, &info) != 0)
        return false;
    identity = {std::uint64_t(info.st_dev), std::uint64_t(info.st_ino)};
    return true;
}

bool identityOfFile(FileHandle file, FileIdentity &identity)
{
    struct stat info{};
    if (fstat(file, &info) != 0)
        return false;
    identity = {std::uint64_t(info.st_dev), std::uint64_t(info.st_ino)};
    return true;
}

namespace {

// The current folder, or an empty string when it cannot be had.
std::string currentFolder()
{
    std::string folder(256, '\0');
    while (getcwd(folder.data(), folder.size()) == nullptr) {
        if (errno != ERANGE)
            return {};
        folder.resize(folder.size() * 2);
    }
    folder.resize(std::strlen(folder.c_str()));
    return folder;
}

} // namespace

bool fullPathOf(const char *name, std::string &fullPath)
{
    std::string joined;
    if (name[0] != '/') {
        joined = currentFolder();
        if (joined.empty())
            return false;
        joined += '/';
    }
    joined += name;

    // Rebuild the path one component at a time.
    std::string resolved;
    std::size_t start = 0;
    while (start < joined.size()) {
        std::size_t end = joined.find('/', start);
        if (end == std::string::npos)
            end = joined.size();
        const std::string_view part(joined.data() + start, end - start);
        if (part == "..") {
            const std::size_t last = resolved.rfind('/');
            resolved.erase(last == std::string::npos ? 0 : last);
        } else if (!part.empty() && part != ".") {
            resolved += '/';
            resolved += part;
        }
        start = end + 1;
    }
    if (resolved.empty())
        resolved.push_back('/');
    fullPath = resolved;
    return true;
}

bool sameFullPath(const std::string &first, const std::string &second)
{
    return first == second;
}

std::int64_t monotonicMs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return std::int64_t(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

std::string lastError()
{
    return std::strerror(errno);
}
