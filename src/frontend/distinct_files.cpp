#include "distinct_files.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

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

// Both names exist and are one file: a link, or the same folder reached two
// ways. Opening the output would then empty the input before it is read.
bool sameFileOnDisk(const char *inputName, const char *outputName)
{
    struct stat input{}, output{};
    return stat(inputName, &input) == 0 && stat(outputName, &output) == 0 &&
           input.st_dev == output.st_dev && input.st_ino == output.st_ino;
}

bool resolveOrComplain(const char *name, char *fullPath)
{
    if (resolveFullPath(name, fullPath))
        return true;
    std::fputs("System error.\n", stderr);
    return false;
}

} // namespace

bool resolveFullPath(const char *name, char *fullPath)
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

    if (resolved.size() > maxFullPath)
        return false;
    std::memcpy(fullPath, resolved.c_str(), resolved.size() + 1);
    return true;
}

int checkDistinctFiles(const char *inputName, const char *outputName)
{
    char inputPath[maxFullPath + 1];
    char outputPath[maxFullPath + 1];
    if (!resolveOrComplain(inputName, inputPath))
        return 1;
    if (!resolveOrComplain(outputName, outputPath))
        return 1;
    if (std::strcmp(inputPath, outputPath) == 0)
        return -1;
    if (sameFileOnDisk(inputName, outputName))
        return -1;
    return 0;
}
