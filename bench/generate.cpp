// Writes a benchmark workload of a given size to standard output, the same
// bytes every time for the same arguments.
//
//   prose: Windows-1252 prose with a coded region every 30 to 100 bytes and
//          no backslash.
//   dense: the same with a vocabulary dense in accented letters, about one
//          byte in fifteen above 0x7F.
//   rtf:   RTF as word processors write it: a backslash about every ten
//          bytes (control words, \'xx and \uN escapes, groups), and a coded
//          region every 100 to 200 bytes.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

namespace {

// Every draw advances this one state, so adding, removing or reordering a call to next changes all
// the output after it. The seed must not be zero: the shifts and xors would keep zero at zero.
std::uint64_t state = 0x9E3779B97F4A7C15u;

// xorshift64*: small, fast and the same everywhere.
std::uint32_t next(std::uint32_t bound)
{
    state ^= state >> 12;
    state ^= state << 25;
    state ^= state >> 27;
    // The upper half of the product, reduced to 0 through bound - 1; bound must not be zero.
    return std::uint32_t((state * 0x2545F4914F6CDD1Du) >> 32) % bound;
}

template <std::size_t N>
const char *pick(const char *const (&choices)[N])
{
    return choices[next(N)];
}

// "\xfc" stands apart from "ber" because a hex escape takes in every hex digit after it, here the
// b and the e.
const char *const words[] = {
    "the", "of", "and", "a", "in", "is", "text", "which", "verse", "commentary", "school",
    "tradition", "where", "author", "reads", "manuscript", "edition", "its", "that", "was",
    "caf\xe9", "na\xefve", "r\xf4le", "\xe0", "d\xe9j\xe0", "\xfc" "ber", "se\xf1or", "gar\xe7on",
};

// No entry holds a '|', which would close the region early.
const char *const coded[] = {
    "k.r.s.naa", "Bhagavadgiitaa", "j;naana", "a:nga", ".r.si", "k..lpta", "sa.msk.rta",
    "Vyaasa", "Ga.ne;sa", "r\xe2ma", "dharma", "*saastra", "Upani.sad", "_la", "\"sa.nkara",
    "puraa.na", "yoga", "aatman", "brahman", "\xf1" "a",
};

const char *const controlWords[] = {
    "\\par ", "\\f1 ", "\\fs24 ", "\\i ", "\\i0 ", "\\b ", "\\b0 ", "\\tab ", "\\line ",
    "\\'e9", "\\'e0", "\\'fc", "\\'ab", "\\'bb", "\\u233\\'e9", "\\u8212\\'97", "\\sa120 ",
    "{\\i ", "}", "{\\f1 ", "\\~", "\\-",
};

// Prose of a language written with many accented letters: about one byte in
// fifteen is a Windows-1252 letter above 0x7F, as in French or Portuguese
// prose, where the plain prose has one in some twenty.
const char *const denseWords[] = {
    "the", "of", "and", "a", "in", "is", "text", "which", "verse", "commentary", "school",
    "tradition", "where", "author", "reads", "manuscript", "edition", "its", "that", "was",
    "with", "for", "on", "as", "from", "by",
    "caf\xe9", "na\xefve", "r\xf4le", "\xe0", "d\xe9j\xe0", "\xfc" "ber", "se\xf1or", "gar\xe7on",
    "\xe9t\xe9", "p\xe8re", "tr\xe8s", "o\xf9", "\xe9" "cole", "fen\xea" "tre", "fa\xe7on", "m\xea" "me",
};

template <std::size_t N>
void writeProse(std::size_t size, const char *const (&vocabulary)[N])
{
    std::string out;
    std::size_t untilRegion = 30 + next(71);
    while (out.size() < size) {
        if (untilRegion == 0) {
            out += '|';
            out += pick(coded);
            out += "| ";
            untilRegion = 30 + next(71);
            continue;
        }
        const std::size_t before = out.size();
        out += pick(vocabulary);
        out += next(12) == 0 ? ".\r\n" : " ";
        const std::size_t added = out.size() - before;
        untilRegion = added >= untilRegion ? 0 : untilRegion - added;
    }
    out.resize(size);
    std::fwrite(out.data(), 1, out.size(), stdout);
}

void writeRtf(std::size_t size)
{
    std::string out = "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\froman Times;}{\\f1\\fnil Pradix;}}\r\n";
    std::size_t untilRegion = 100 + next(101);
    std::size_t untilBackslash = 6 + next(9);
    while (out.size() < size) {
        const std::size_t before = out.size();
        // A due region goes before a due control word, which then waits for a later pass.
        if (untilRegion == 0) {
            out += "{\\f1 |";
            out += pick(coded);
            out += "|}";
            untilRegion = 100 + next(101);
        } else if (untilBackslash == 0) {
            out += pick(controlWords);
            untilBackslash = 6 + next(9);
        } else {
            out += pick(words);
            out += next(15) == 0 ? "\r\n" : " ";
        }
        const std::size_t added = out.size() - before;
        // Unlike in prose, a region's bytes count against the gap just drawn: "{\f1 |yoga|}" is 12
        // bytes, so a gap of 100 becomes 88.
        untilRegion = added >= untilRegion ? 0 : untilRegion - added;
        untilBackslash = added >= untilBackslash ? 0 : untilBackslash - added;
    }
    // Leaves one byte for the brace that closes the document.
    out.resize(size - 1);
    out += '}';
    std::fwrite(out.data(), 1, out.size(), stdout);
}

} // namespace

int main(int argc, char **argv)
{
    const std::string_view kind = argc == 3 ? argv[1] : "";
    if (kind != "prose" && kind != "dense" && kind != "rtf") {
        std::fputs("usage: generate prose|dense|rtf <bytes>\n", stderr);
        return 2;
    }
    const std::size_t size = std::strtoull(argv[2], nullptr, 10);
    if (kind == "prose")
        writeProse(size, words);
    else if (kind == "dense")
        writeProse(size, denseWords);
    else
        writeRtf(size);
    return std::fflush(stdout) == 0 ? 0 : 1;
}
