#include "distinct_files.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/platform.h"

namespace {

// Both names exist and are one file: a link, or the same folder reached two
// ways. Opening the output would then empty the input before it is read.
bool sameFileOnDisk(const char *inputName, const char *outputName)
{
    FileIdentity input, output;
    return identityOfName(inputName, input) && identityOfName(outputName, output) && input == output;
}

bool resolveOrComplain(const char *name, std::string &fullPath)
{
    if (fullPathOf(name, fullPath) && fullPath.size() <= maxFullPath)
        return true;
    std::fputs("System error.\n", stderr);
    return false;
}

} // namespace

bool resolveFullPath(const char *name, char *fullPath)
{
    std::string resolved;
    if (!fullPathOf(name, resolved) || resolved.size() > maxFullPath)
        return false;
    std::memcpy(fullPath, resolved.c_str(), resolved.size() + 1);
    return true;
}

int checkDistinctFiles(const char *inputName, const char *outputName)
{
    std::string inputPath, outputPath;
    if (!resolveOrComplain(inputName, inputPath))
        return 1;
    if (!resolveOrComplain(outputName, outputPath))
        return 1;
    if (sameFullPath(inputPath, outputPath))
        return -1;
    if (sameFileOnDisk(inputName, outputName))
        return -1;
    return 0;
}
