#include "distinct_files.h"

#include <cstring>
#include <string>

#include "options.h"
#include "platform/platform.h"
#include "report.h"

namespace {

// Only a real name has a full path; "-" is a standard stream.
bool resolveOrComplain(const char *name, std::string &fullPath)
{
    if (isStandardStream(name))
        return true;
    if (fullPathOf(name, fullPath) && fullPath.size() <= maxFullPath)
        return true;
    const std::string reason = lastError();
    complain("System error.\n");
    if (fullPath.size() > maxFullPath)
        explain(("the full path of " + std::string(name) + " is longer than 254 characters").c_str());
    else
        explain(name, reason.c_str());
    return false;
}

// The file a name or a standard stream is, if there is one. The stream is
// asked for only when the name is "-": asking switches it to binary mode,
// which the console texts on standard output must not get.
bool identityOf(const char *name, FileHandle (*stream)(), FileIdentity &identity)
{
    return isStandardStream(name) ? identityOfFile(stream(), identity) : identityOfName(name, identity);
}

// Standard input and standard output are two streams whatever they are
// connected to (one terminal, one socket), except one regular file: read
// while it is written to, it would grow by its own output until the disk
// is full ("< a >> a", "<> a", "< a > a").
bool sameRegularFile()
{
    FileIdentity input, output;
    return isRegularFile(standardInput()) && identityOfFile(standardInput(), input) &&
           identityOfFile(standardOutput(), output) && input == output;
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
    const bool inputStream = isStandardStream(inputName), outputStream = isStandardStream(outputName);
    if (inputStream && outputStream)
        return sameRegularFile() ? -1 : 0;

    // Where both files exist, they are the same file exactly when they have
    // one identity: a link, a folder reached two ways, a standard stream
    // redirected from or to the other name.
    FileIdentity input, output;
    if (identityOf(inputName, standardInput, input) && identityOf(outputName, standardOutput, output))
        return input == output ? -1 : 0;
    if (inputStream || outputStream)
        return 0;

    // Otherwise the names are compared as the system reads them: a ".."
    // after a symbolic link leads out of where the link points, not back out
    // of the link's own folder.
    std::string inputSystemPath, outputSystemPath;
    if (systemPathOf(inputName, inputSystemPath) && systemPathOf(outputName, outputSystemPath))
        return sameFullPath(inputSystemPath, outputSystemPath) ? -1 : 0;
    return sameFullPath(inputPath, outputPath) ? -1 : 0;
}
