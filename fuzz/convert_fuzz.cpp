// libFuzzer target: arbitrary bytes through the whole conversion, in
// process, checking what must hold for every input.
//
// The engine keeps its state in globals and converts once per process, so
// each input starts by putting that state back as it is at start-up. Input
// and output are in-memory files, read and written through the engine's own
// streams, and the engine is built with tiny buffers so that every input
// crosses buffer boundaries.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

#include "engine/converter.h"
#include "engine/state.h"

namespace {

int inputFile = -1;
int outputFile = -1;
std::string inputPath, outputPath;

[[noreturn]] void fail(const char *property)
{
    std::fprintf(stderr, "property violated: %s\n", property);
    std::abort();
}

void resetConversionState()
{
    current = lookahead = endOfInput;
    codedRegion = false;
    charCount = 0;
    endedAfterVowel = false;
    inputStream = InputStream{};
    outputStream = OutputStream{};
}

std::string readOutput()
{
    std::string output(std::size_t(lseek(outputFile, 0, SEEK_END)), '\0');
    if (pread(outputFile, output.data(), output.size(), 0) != ssize_t(output.size()))
        fail("the output can be read back");
    return output;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    inputFile = memfd_create("input", 0);
    outputFile = memfd_create("output", 0);
    if (inputFile < 0 || outputFile < 0)
        std::abort();
    inputPath = "/proc/self/fd/" + std::to_string(inputFile);
    outputPath = "/proc/self/fd/" + std::to_string(outputFile);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (ftruncate(inputFile, 0) != 0 || (size > 0 && pwrite(inputFile, data, size, 0) != ssize_t(size)))
        std::abort();

    resetConversionState();
    if (!openInputStream(inputPath.c_str()) || !openOutputStream(outputPath.c_str()))
        std::abort();
    theConverter.run();
    if (!closeInputStream() || !closeOutputStream())
        fail("the in-memory files are read and written without error");

    const std::string output = readOutput();
    const std::string_view input(reinterpret_cast<const char *>(data), size);

    // Every byte is read, also when the input ends right after a vowel.
    if (charCount != std::int64_t(size))
        fail("the count equals the input's length");
    // No conversion writes more than it has read.
    if (output.size() > size)
        fail("the output is never longer than the input");
    // Without '|' and backslash nothing is converted.
    if (input.find_first_of("|\\") == std::string_view::npos && output != input)
        fail("an input without '|' and backslash is copied unchanged");
    // The early end comes only at a vowel, the last byte read, written as is.
    if (endedAfterVowel &&
        (size == 0 || output.empty() || output.back() != input.back() ||
         std::strchr("aeiouAEIOU", input.back()) == nullptr))
        fail("the early end writes the input's last byte, a vowel");
    return 0;
}
