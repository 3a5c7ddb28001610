// libFuzzer target: arbitrary bytes through the whole conversion, in
// process, checking what must hold for every input.
//
// The engine keeps its state in globals and converts once per process, so
// each input starts with resetConversionState, which puts that state back as
// it is at start-up. Input and output are in-memory files, read and written
// through the engine's own streams, and the engine is built with tiny
// buffers so that every input crosses buffer boundaries.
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

DiacriticConverter converter;
int inputFile = -1;
int outputFile = -1;
std::string inputPath, outputPath;

[[noreturn]] void fail(const char *property)
{
    std::fprintf(stderr, "property violated: %s\n", property);
    std::abort();
}

std::string readOutput()
{
    std::string output(std::size_t(lseek(outputFile, 0, SEEK_END)), '\0');
    if (pread(outputFile, output.data(), output.size(), 0) != ssize_t(output.size()))
        fail("the output can be read back");
    return output;
}

struct Conversion {
    std::string output;
    std::int64_t count;
    bool endedAfterVowel;
};

Conversion convert(std::string_view input)
{
    if (ftruncate(inputFile, 0) != 0 ||
        (!input.empty() && pwrite(inputFile, input.data(), input.size(), 0) != ssize_t(input.size())))
        std::abort();
    resetConversionState();
    if (!openInputStream(inputPath.c_str()) || !openOutputStream(outputPath.c_str()))
        std::abort();
    converter.run();
    if (!closeInputStream() || !closeOutputStream())
        fail("the in-memory files are read and written without error");
    return {readOutput(), charCount, endedAfterVowel};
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
    const std::string_view input(reinterpret_cast<const char *>(data), size);
    const Conversion run = convert(input);

    // Every byte is read, also when the input ends right after a vowel.
    if (run.count != std::int64_t(size))
        fail("the count equals the input's length");
    // No conversion writes more than it has read.
    if (run.output.size() > size)
        fail("the output is never longer than the input");
    // Without '|' and backslash nothing is converted.
    if (input.find_first_of("|\\") == std::string_view::npos && run.output != input)
        fail("an input without '|' and backslash is copied unchanged");
    // The early end comes only at a vowel, the last byte read, written as is.
    if (run.endedAfterVowel &&
        (size == 0 || run.output.empty() || run.output.back() != input.back() ||
         std::strchr("aeiouAEIOU", input.back()) == nullptr))
        fail("the early end writes the input's last byte, a vowel");

    // Plain text in front changes nothing after it, but moves every byte
    // against the buffer boundaries.
    const std::string prefix(size % 7 + 1, 'z');
    const Conversion shifted = convert(prefix + std::string(input));
    if (shifted.output != prefix + run.output || shifted.endedAfterVowel != run.endedAfterVowel)
        fail("the conversion does not depend on where the buffers end");
    return 0;
}
