// The POSIX side of the platform layer. Only portable POSIX calls are used.
#include "platform.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A descriptor that is not 0, 1 or 2. When a standard stream is closed the
// system hands out its number to the next open file, and whatever is then
// written to that stream would land in the file.
int aboveStandardStreams(int fd)
{
    if (fd < 0 || fd > STDERR_FILENO)
        return fd;
    const int moved = fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
    const int reason = errno;
    close(fd);
    errno = reason;
    return moved;
}

#if defined(__EMSCRIPTEN__)
// WebAssembly's runtime starts a program with every permission bit masked
// (umask 0777), where a Unix process inherits 022: a new output would be
// created with no permission at all, and the page could not read it back.
[[maybe_unused]] const mode_t usualMask = umask(022);
#endif

} // namespace

FileHandle openForReading(const char *name)
{
    const int fd = aboveStandardStreams(open(name, O_RDONLY | O_CLOEXEC));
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
    const int fd = aboveStandardStreams(open(name, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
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

FileHandle standardError()
{
    return STDERR_FILENO;
}

FileHandle consoleOutput()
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

bool regularFileSize(FileHandle file, std::uint64_t &size)
{
    struct stat info;
    if (fstat(file, &info) != 0 || !S_ISREG(info.st_mode))
        return false;
    size = std::uint64_t(info.st_size);
    return true;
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

namespace {

// The folder part of a path: "." for a bare name, "/" for a name in the root.
std::string folderOf(const std::string &path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string lastComponentOf(const std::string &path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// What a symbolic link at `link` points to, read relative to its folder;
// empty when `link` is no link.
std::string linkTarget(const std::string &link)
{
    std::string to(256, '\0');
    for (;;) {
        const ssize_t got = readlink(link.c_str(), to.data(), to.size());
        if (got < 0)
            return {};
        if (std::size_t(got) < to.size()) {
            to.resize(std::size_t(got));
            break;
        }
        to.resize(to.size() * 2);
    }
    if (to.empty() || to[0] == '/')
        return to;
    return folderOf(link) + "/" + to;
}

mode_t currentUmask()
{
    const mode_t mask = umask(0);
    umask(mask);
    return mask;
}

} // namespace

OutputPlan planOutput(const char *name)
{
    OutputPlan inPlace;
    inPlace.target = name;
    if (inPlace.target.empty() || inPlace.target.back() == '/')
        return inPlace; // only a folder can have such a name

    // A symbolic link stays a link: what it leads to is replaced. The
    // system's own limit on links in a row bounds the walk.
    std::string target = name;
    struct stat info{};
    bool exists = false;
    for (int links = 0; links < 40; ++links) {
        if (lstat(target.c_str(), &info) != 0) {
            if (errno != ENOENT)
                return inPlace;
            break;
        }
        if (!S_ISLNK(info.st_mode)) {
            exists = true;
            break;
        }
        target = linkTarget(target);
        if (target.empty())
            return inPlace;
    }
    if (!exists && lstat(target.c_str(), &info) == 0)
        return inPlace; // too many links in a row: let the open report it

    OutputPlan plan;
    plan.target = target;
    if (exists) {
        if (!S_ISREG(info.st_mode))
            return inPlace; // a device, a FIFO, a folder (whose open says so)
        // Another file's name, another owner's file, a file the user made
        // read-only (whose open then fails and says why), a folder the user
        // cannot write: only writing into the file keeps what the user
        // expects of it, and that waits until the document is complete.
        plan.way = OutputWay::copyInto;
        if (info.st_nlink != 1 || info.st_uid != geteuid() ||
            faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0 ||
            faccessat(AT_FDCWD, folderOf(target).c_str(), W_OK | X_OK, AT_EACCESS) != 0)
            return plan;
        plan.mode = unsigned(info.st_mode & 07777);
    } else {
        if (faccessat(AT_FDCWD, folderOf(target).c_str(), W_OK | X_OK, AT_EACCESS) != 0)
            return inPlace; // the open says why no file can be made there
        plan.mode = unsigned(0666 & ~currentUmask());
    }
    plan.way = OutputWay::replace;
    return plan;
}

namespace {

// A hidden name that says whose it is; the file's own name is cut so that
// the temporary one stays within the usual 255 bytes.
FileHandle createTemporaryNamed(const std::string &folder, const std::string &target, unsigned mode,
                                std::string &temporaryName)
{
    std::string pattern = nameInFolder(folder, "." + lastComponentOf(target).substr(0, 200) + ".XXXXXX");
    const int fd = aboveStandardStreams(mkstemp(pattern.data()));
    if (fd < 0)
        return noFile;
    if (fcntl(fd, F_SETFD, FD_CLOEXEC) != 0 || fchmod(fd, mode_t(mode)) != 0) {
        const int reason = errno;
        close(fd);
        unlink(pattern.c_str());
        errno = reason;
        return noFile;
    }
    temporaryName = pattern;
    return fd;
}

} // namespace

FileHandle createTemporaryBeside(const std::string &target, unsigned mode, std::string &temporaryName)
{
    return createTemporaryNamed(folderOf(target), target, mode, temporaryName);
}

std::string systemTemporaryFolder()
{
    const char *folder = std::getenv("TMPDIR");
    return folder != nullptr && folder[0] != '\0' ? folder : "/tmp";
}

FileHandle createTemporaryIn(const std::string &folder, const std::string &target, std::string &temporaryName)
{
    return createTemporaryNamed(folder, target, 0600, temporaryName);
}

FileHandle openForWritingInPlace(const char *name)
{
    const int fd = aboveStandardStreams(open(name, O_WRONLY | O_CLOEXEC));
    return fd < 0 ? noFile : fd;
}

bool emptyFile(FileHandle file)
{
    return ftruncate(file, 0) == 0 && lseek(file, 0, SEEK_SET) == 0;
}

bool renameOver(const std::string &from, const std::string &to)
{
    return rename(from.c_str(), to.c_str()) == 0;
}

bool removeFile(const char *name)
{
    return unlink(name) == 0;
}

namespace {

void (*cleanupOnInterruption)() = nullptr;
constexpr int interruptions[] = {SIGINT, SIGTERM, SIGHUP};

extern "C" void interrupted(int signalNumber)
{
    if (cleanupOnInterruption != nullptr)
        cleanupOnInterruption();
    // End as the signal would have ended the process: its default action,
    // delivered as soon as this handler returns and unblocks it.
    signal(signalNumber, SIG_DFL);
    raise(signalNumber);
}

} // namespace

void onInterruption(void (*cleanup)())
{
    cleanupOnInterruption = cleanup;
    struct sigaction action{};
    action.sa_handler = interrupted;
    sigemptyset(&action.sa_mask);
    for (const int each : interruptions)
        sigaddset(&action.sa_mask, each); // one cleanup at a time
    for (const int each : interruptions) {
        // A signal the caller chose to ignore (nohup) stays ignored.
        struct sigaction before{};
        if (sigaction(each, nullptr, &before) == 0 && before.sa_handler == SIG_IGN)
            continue;
        sigaction(each, &action, nullptr);
    }
}

void holdInterruptions(bool hold)
{
    sigset_t held;
    sigemptyset(&held);
    for (const int each : interruptions)
        sigaddset(&held, each);
    sigprocmask(hold ? SIG_BLOCK : SIG_UNBLOCK, &held, nullptr);
}

void ignoreBrokenPipe()
{
    signal(SIGPIPE, SIG_IGN);
    // A file grown past the user's size limit (ulimit -f) is the same kind
    // of failed write: reported, and the temporary file removed.
    signal(SIGXFSZ, SIG_IGN);
}

bool systemPathOf(const char *name, std::string &path)
{
    const std::string text = name;
    const std::string last = lastComponentOf(text);
    // A name that ends in a folder ("", ".", "..", "a/") is resolved whole.
    const bool wholeName = last.empty() || last == "." || last == "..";
    char *resolved = realpath(wholeName ? (text.empty() ? "." : name) : folderOf(text).c_str(), nullptr);
    if (resolved == nullptr)
        return fullPathOf(name, path);
    path = resolved;
    std::free(resolved);
    if (!wholeName)
        path += (path == "/" ? "" : "/") + last;
    return true;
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

bool isExistingFolder(const char *name)
{
    struct stat info{};
    if (stat(name, &info) != 0)
        return false;
    if (!S_ISDIR(info.st_mode)) {
        errno = ENOTDIR;
        return false;
    }
    return true;
}

bool isRegularFile(FileHandle file)
{
    struct stat info{};
    return fstat(file, &info) == 0 && S_ISREG(info.st_mode);
}

std::string fileNameOf(const char *name)
{
    return lastComponentOf(name);
}

std::string nameInFolder(const std::string &folder, const std::string &name)
{
    if (folder.empty() || folder.back() == '/')
        return folder + name;
    return folder + "/" + name;
}

std::ptrdiff_t readBlockAt(FileHandle file, void *buffer, std::size_t size, std::int64_t offset)
{
    for (;;) {
        const ssize_t got = pread(file, buffer, size, off_t(offset));
        if (got >= 0 || errno != EINTR)
            return got;
    }
}

std::vector<std::string> filesMatching(const char *name)
{
    return {name};
}
