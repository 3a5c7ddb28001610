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
#include "engine/escape_tables.h"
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

// Whether the input ends inside a coded region on a vowel that is still
// waiting for its partner: the one case in which the conversion ends early,
// without a report. Worked out here from the rules of the manual, not from
// the converter: it follows only which bytes each construct takes (a '|',
// a backslash and what it protects or escapes, a mark and the character or
// two after it, a vowel and its partner), never which codes are written.
bool isLetter(int c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool isDigit(int c)
{
    return c >= '0' && c <= '9';
}

// The bytes after "\u" at `from` that a Unicode escape with its fallback
// takes: an optional '-', one to five digits, an optional space, then "?"
// or "\'" and two hex digits; only where the letter it stands for has a row
// in the table of the place (the table is the program's, how much is taken
// is worked out here). 0 when there is no such escape.
std::size_t unicodeEscapeLength(std::string_view input, std::size_t from, bool region)
{
    auto at = [&](std::size_t i) { return i < input.size() ? static_cast<unsigned char>(input[i]) : -1; };
    auto isHex = [&](int c) { return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); };
    std::size_t i = from;
    const bool negative = at(i) == '-';
    if (negative)
        ++i;
    long value = 0;
    std::size_t digits = 0;
    for (; isDigit(at(i)) && digits <= 5; ++i, ++digits) // a sixth digit is enough to refuse
        value = value * 10 + (at(i) - '0');
    if (digits == 0 || digits > 5)
        return 0;
    if (negative)
        value = 65536 - value;
    if (value < 0 || value > 255)
        return 0;
    const char hex[] = "0123456789abcdef";
    const auto high = static_cast<unsigned char>(hex[value >> 4]), low = static_cast<unsigned char>(hex[value & 15]);
    if ((region ? insideEscapeDigits(high, low) : outsideEscapeDigits(high, low)) == nullptr)
        return 0;
    if (at(i) == ' ')
        ++i;
    if (at(i) == '?')
        return i + 1 - from;
    if (at(i) == '\\' && at(i + 1) == '\'' && isHex(at(i + 2)) && isHex(at(i + 3)))
        return i + 4 - from;
    return 0;
}

bool endsOnWaitingVowel(std::string_view input)
{
    const std::size_t size = input.size();
    auto at = [&](std::size_t i) { return i < size ? static_cast<unsigned char>(input[i]) : -1; };
    auto isVowel = [](int c) { return c > 0 && std::strchr("aeiouAEIOU", c) != nullptr; };
    bool region = false;
    std::size_t i = 0;
    while (i < size) {
        const int c = at(i);
        if (c == '\\') {
            // Inside and outside alike: "\'" and one digit, or two when the
            // first is a-f; a Unicode escape with its fallback whole where
            // its letter has a row; otherwise the one character after the
            // backslash, and inside a region a control word's other letters
            // and its parameter.
            std::size_t unicode = 0;
            if (at(i + 1) == '\'')
                i += at(i + 2) >= 'a' && at(i + 2) <= 'f' ? 4 : 3;
            else if (at(i + 1) == 'u' && (unicode = unicodeEscapeLength(input, i + 2, region)) > 0)
                i += 2 + unicode;
            else if (region && isLetter(at(i + 1))) {
                i += 2;
                while (isLetter(at(i)))
                    ++i;
                if (at(i) == '-' && isDigit(at(i + 1)))
                    ++i;
                while (isDigit(at(i)))
                    ++i;
            } else
                i += 2;
        } else if (c == '|') {
            region = !region;
            ++i;
        } else if (!region) {
            ++i;
        } else if (isVowel(c)) {
            if (i + 1 == size)
                return true;
            // Doubled: the same vowel, or a capital and its small letter.
            const int next = at(i + 1);
            i += next == c || (c <= 'Z' && next == c + 32) ? 2 : 1;
        } else if (c != 0 && std::strchr(".;:_\"*", c) != nullptr) {
            // A mark takes the character after it, '.' '.' the one after
            // those; a '|' taken so ends the region, except after ';' and ':'.
            const std::size_t taken = c == '.' && at(i + 1) == '.' ? 3 : 2;
            if (at(i + taken - 1) == '|' && c != ';' && c != ':')
                region = false;
            i += taken;
        } else {
            ++i;
        }
    }
    return false;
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
    // The early end comes exactly when the input ends in a region on a vowel
    // awaiting its partner, and writes that vowel as it is.
    if (run.endedAfterVowel != endsOnWaitingVowel(input))
        fail("the early end comes exactly at a vowel awaiting its partner at the end of a region");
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
