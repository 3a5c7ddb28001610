// The chunk copies against the tables they stop by. The build checks the
// patterns' own statement against each table (copy_stops.h); this runs the
// copy itself, the SSE2 one or the word one as built, so that a comparison
// of the copy out of line with that statement is found too, and the chunk
// decoder of UTF-8 text output, whose patterns are its own; and each way
// of counting the line ends that the machine runs, against the plain count.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <initializer_list>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "engine/char_io.h"
#include "engine/plain_copy_utf8.h"
#include "engine/region_warnings.h"

namespace {

// Tables of the readers of RTF, which stop at braces as well, and copy the
// bytes above 0x7F or decode them (formats/from_font_rtf.cpp).
constexpr CopyStops bracesAndHighs = tabulateStops([](CharValue c) {
    return c == '{' || c == '}' || c == '\\' || c >= 0x80 ? AtStop::stops : AtStop::either;
});
constexpr CopyStops bracesOnly = tabulateStops([](CharValue c) {
    return c == '{' || c == '}' || c == '\\' ? AtStop::stops : c >= 0x80 ? AtStop::copied : AtStop::either;
});

constexpr std::size_t span = 2 * plainCopyWidth;
constexpr unsigned char plain = 'a';

// Two chunks' worth of plain bytes with `placed` from `place` on, the
// sentinel after them and the padding a chunk copy may read past it.
struct TwoChunks {
    unsigned char bytes[span + 1 + inputPadding];
};

TwoChunks plainWith(std::initializer_list<unsigned char> placed, std::size_t place)
{
    TwoChunks input;
    std::fill(std::begin(input.bytes), std::end(input.bytes), plain);
    std::copy(placed.begin(), placed.end(), input.bytes + place);
    input.bytes[span] = inputSentinel;
    return input;
}

// Every byte in every place of two chunks' worth of plain bytes (which
// every table copies), the sentinel after them: the copy stops at the byte
// where the table stops, goes over it to the sentinel where it copies, and
// either where it may; the bytes it passes are written as read.
template <const CopyStops &stops>
void expectCopyKeeps(const char *table)
{
    ASSERT_NE(stops[plain], AtStop::stops);
    for (CharValue byte = 0; byte < 256; ++byte) {
        for (std::size_t place = 0; place < span; ++place) {
            const TwoChunks chunks = plainWith({static_cast<unsigned char>(byte)}, place);
            const unsigned char *const input = chunks.bytes;
            OutputByte output[span + 1 + 2 * plainCopyWidth] = {};
            const unsigned char *in = input;
            OutputByte *out = output;
            copyToStop<stops>(in, out);
            const auto at = std::size_t(in - input);
            const AtStop rule = stops[std::size_t(byte)];
            const std::string where = std::string(table) + ": byte " + std::to_string(byte) + " at " +
                                      std::to_string(place) + ", stopped at " + std::to_string(at);
            if (rule == AtStop::stops)
                EXPECT_EQ(at, place) << where;
            else if (rule == AtStop::copied)
                EXPECT_EQ(at, span) << where;
            else
                EXPECT_TRUE(at == place || at == span) << where;
            EXPECT_EQ(std::size_t(out - output), at) << where;
            for (std::size_t i = 0; i < at; ++i)
                ASSERT_EQ(output[i], static_cast<OutputByte>(input[i])) << where << ", written at " << i;
        }
    }
}

TEST(CopyStops, TheCopyStopsWhereItsTableSays)
{
    expectCopyKeeps<plainTextStops<OutputForm::fontCodes>>("font codes");
    expectCopyKeeps<plainTextStops<OutputForm::rtfGroups>>("RTF groups");
    expectCopyKeeps<plainTextStops<OutputForm::utf8Text>>("UTF-8 text");
    expectCopyKeeps<regionDecodingStops>("a region's bytes in a text read as UTF-8");
    expectCopyKeeps<bracesAndHighs>("braces and bytes above 0x7F");
    expectCopyKeeps<bracesOnly>("braces");
}

#if defined(TIVLAR_UTF8_SHUFFLE)
// The chunk decoder of UTF-8 text output, which compares with patterns of
// its own: in every place of two chunks, it stops at every byte where the
// scan loop's copy of the form must (the bytes the scan loop takes, the
// sentinel) and copies the bytes that copy does; a byte above 0x7F it may
// stop at (the copy's writer then decodes it) or decode itself, and what it
// has written is what the writer of copied bytes writes for each byte.
[[gnu::target("ssse3")]] void decodeChunks(const unsigned char *&in, OutputByte *&out)
{
    decodeLatin1Chunks(in, out);
}

TEST(CopyStops, TheUtf8ChunkDecoderStopsAndDecodesAsTheTextsTable)
{
    if (!canDecodeUtf8ByChunks())
        GTEST_SKIP() << "the processor has no SSSE3";
    const CopyStops &stops = plainTextStops<OutputForm::utf8Text>;
    for (CharValue byte = 0; byte < 256; ++byte) {
        for (std::size_t place = 0; place < span; ++place) {
            const TwoChunks chunks = plainWith({static_cast<unsigned char>(byte)}, place);
            const unsigned char *const input = chunks.bytes;
            OutputByte output[4 * span + 4 * plainCopyWidth] = {};
            const unsigned char *in = input;
            OutputByte *out = output;
            decodeChunks(in, out);
            const auto at = std::size_t(in - input);
            const std::string where = "byte " + std::to_string(byte) + " at " + std::to_string(place) +
                                      ", stopped at " + std::to_string(at);
            const bool takenByTheScan = beginsControl(byte) || opensRegion(byte);
            if (takenByTheScan)
                EXPECT_EQ(at, place) << where;
            else if (stops[std::size_t(byte)] == AtStop::copied)
                EXPECT_EQ(at, span) << where;
            else
                EXPECT_TRUE(at == place || at == span) << where;
            OutputByte expected[4 * span + 4 * plainCopyWidth];
            OutputByte *written = expected;
            for (std::size_t i = 0; i < at; ++i)
                written = putCopiedByte<OutputForm::utf8Text>(written, input[i]);
            ASSERT_EQ(out - output, written - expected) << where;
            for (std::ptrdiff_t i = 0; i < out - output; ++i)
                ASSERT_EQ(output[i], expected[i]) << where << ", written at " << i;
        }
    }
}

// The same decoder reading a text's own bytes as UTF-8, with its guess of
// the text either way: every pair of bytes above 0x7F, with a third after
// them, in the places around the end of the first chunk (where a character
// is cut) and at its start. It stops only at a byte above 0x7F, a '|', a
// backslash or the sentinel, and only between characters; what it wrote is
// what the one decoder makes of those characters, a well-formed sequence as
// it is and any other byte above 0x7F from Windows-1252.
[[gnu::target("ssse3")]] void decodeOwnChunks(const unsigned char *&in, OutputByte *&out, bool readingUtf8)
{
    decodeLatin1Chunks<true>(in, out, readingUtf8);
}

TEST(CopyStops, TheUtf8ChunkCopyOfATextsOwnBytesKeepsItsCharacters)
{
    if (!canDecodeUtf8ByChunks())
        GTEST_SKIP() << "the processor has no SSSE3";
    constexpr unsigned char thirds[] = {0x80, 0xBF, 'a', 0xC3};
    constexpr std::size_t places[] = {0, 1, 11, 12, 13, 14, 15, 16, 17};
    unsigned failures = 0;
    for (unsigned first = 0x80; first < 0x100; ++first)
        for (unsigned second = 0x80; second < 0x100; ++second)
            for (const unsigned char third : thirds)
                for (const std::size_t place : places)
                    for (const bool readingUtf8 : {false, true}) {
                        const TwoChunks chunks = plainWith(
                            {static_cast<unsigned char>(first), static_cast<unsigned char>(second), third, 0x80}, place);
                        const unsigned char *const input = chunks.bytes;
                        OutputByte output[4 * span + 4 * plainCopyWidth] = {};
                        const unsigned char *in = input;
                        OutputByte *out = output;
                        decodeOwnChunks(in, out, readingUtf8);
                        const auto at = std::size_t(in - input);
                        OutputByte expected[4 * span + 4 * plainCopyWidth];
                        OutputByte *written = expected;
                        std::size_t i = 0;
                        while (i < at) {
                            const std::size_t length =
                                input[i] > 0x7F ? utf8CharacterLength(input + i, span - i) : 1;
                            if (length == 1)
                                written = putCopiedByte<OutputForm::utf8Text>(written, input[i]);
                            else
                                for (std::size_t k = 0; k < length; ++k)
                                    *written++ = static_cast<OutputByte>(input[i + k]);
                            i += length;
                        }
                        const bool stopAllowed =
                            at == span || input[at] > 0x7F || input[at] == '|' || input[at] == '\\';
                        const bool same = i == at && stopAllowed && out - output == written - expected &&
                                          std::equal(output, out, expected);
                        if (!same && ++failures <= 10)
                            ADD_FAILURE() << "bytes " << first << ' ' << second << ' ' << unsigned(third) << " at "
                                          << place << (readingUtf8 ? ", guessed UTF-8" : "") << ": stopped at "
                                          << at;
                    }
    EXPECT_EQ(failures, 0u);
}

// The short check of a chunk of a text read as UTF-8 against the whole one
// (utf8Faults, itself checked against the table of well-formed sequences
// when compiling), after a chunk that is well-formed but for a sequence its
// end cuts: where the short check is sure, the whole check finds no fault;
// and where both chunks' bytes in reach hold only ASCII, continuations and
// leads of two bytes (as the table has them), it is sure exactly where the
// whole check finds no fault. An empty answer where they agree.
[[gnu::target("ssse3")]] std::string shortCheckAgainstWholeCheck(const unsigned char *before, const unsigned char *bytes)
{
    const auto load = [](const unsigned char *at) { return _mm_loadu_si128(reinterpret_cast<const __m128i *>(at)); };
    const auto highsOf = [](__m128i chunk) { return static_cast<unsigned>(_mm_movemask_epi8(chunk)); };
    const __m128i previous = before == nullptr ? _mm_setzero_si128() : load(before);
    const __m128i chunk = load(bytes);
    const unsigned carried = before == nullptr ? 0 : shortCheck(previous, highsOf(previous), 0).carried;
    const ShortCheck check = shortCheck(chunk, highsOf(chunk), carried);
    const bool wellFormed = utf8Faults(previous, chunk) == 0;
    const auto shortCharacter = [](unsigned char byte) { return byte <= 0xBF || utf8Leads[byte].length == 2; };
    const bool shortCharacters = std::all_of(bytes, bytes + plainCopyWidth, shortCharacter) &&
                                 (before == nullptr || std::all_of(before + plainCopyWidth - 3,
                                                                   before + plainCopyWidth, shortCharacter));
    if (check.unsure == 0 && !wellFormed)
        return "took a chunk with a fault";
    if (shortCharacters && check.unsure != 0 && wellFormed)
        return "missed a well-formed chunk";
    return "";
}

// Whether the chunk at `bytes`, taken to begin a character, is well-formed
// but for a sequence its end cuts.
[[gnu::target("ssse3")]] bool beginsWellFormed(const unsigned char *bytes)
{
    return utf8Faults(_mm_setzero_si128(), _mm_loadu_si128(reinterpret_cast<const __m128i *>(bytes))) == 0;
}

TEST(CopyStops, TheShortCheckOfUtf8ChunksDecidesAsTheWholeCheck)
{
    if (!canDecodeUtf8ByChunks())
        GTEST_SKIP() << "the processor has no SSSE3";
    const auto describe = [](const unsigned char *bytes) {
        std::string text;
        for (std::size_t i = 0; i < plainCopyWidth; ++i)
            text += ' ' + std::to_string(bytes[i]);
        return text;
    };
    unsigned failures = 0;
    const auto expectAgreement = [&](const unsigned char *before, const unsigned char *bytes) {
        const std::string fault = shortCheckAgainstWholeCheck(before, bytes);
        if (!fault.empty() && ++failures <= 10)
            ADD_FAILURE() << "the short check " << fault << ":" << (before ? describe(before) + " |" : "")
                          << describe(bytes);
    };
    using Chunk = std::array<unsigned char, plainCopyWidth>;
    const auto filled = [] {
        Chunk chunk;
        chunk.fill('a');
        return chunk;
    };
    // A chunk that begins a character: every pair of bytes in every place,
    // the last byte alone included.
    for (unsigned first = 0; first < 0x100; ++first)
        for (unsigned second = 0; second < 0x100; ++second)
            for (std::size_t place = 0; place < plainCopyWidth; ++place) {
                unsigned char bytes[plainCopyWidth + 1];
                std::fill(std::begin(bytes), std::end(bytes), 'a');
                bytes[place] = static_cast<unsigned char>(first);
                bytes[place + 1] = static_cast<unsigned char>(second);
                expectAgreement(nullptr, bytes);
            }
    // Across the boundary: the last three bytes of a well-formed chunk and
    // the first two of the next, each of every class.
    constexpr unsigned char anyClass[] = {'a',  0x80, 0x9F, 0xA0, 0xBF, 0xC0, 0xC1,
                                          0xC3, 0xDF, 0xE0, 0xE2, 0xED, 0xF0, 0xF4, 0xF5};
    for (const unsigned char a : anyClass)
        for (const unsigned char b : anyClass)
            for (const unsigned char c : anyClass) {
                Chunk before = filled();
                before[13] = a;
                before[14] = b;
                before[15] = c;
                if (!beginsWellFormed(before.data()))
                    continue;
                for (const unsigned char d : anyClass)
                    for (const unsigned char e : anyClass) {
                        Chunk bytes = filled();
                        bytes[0] = d;
                        bytes[1] = e;
                        expectAgreement(before.data(), bytes.data());
                    }
            }
    // Whole chunks: characters of one and two bytes, now and then a byte
    // of any class in their place, and bytes of every class drawn alone.
    std::mt19937 random(22);
    for (unsigned round = 0; round < 200000; ++round) {
        unsigned char bytes[plainCopyWidth + 1];
        for (std::size_t i = 0; i < plainCopyWidth;) {
            const unsigned kind = round % 2 == 0 ? random() % 8 : 7;
            if (kind < 3) {
                bytes[i++] = static_cast<unsigned char>(0x20 + random() % 0x5F);
            } else if (kind < 6) {
                bytes[i++] = static_cast<unsigned char>(0xC2 + random() % 0x1E);
                bytes[i++] = static_cast<unsigned char>(0x80 + random() % 0x40);
            } else if (kind == 6 && random() % 4 != 0) {
                bytes[i++] = static_cast<unsigned char>(0x80 + random() % 0x40);
            } else {
                bytes[i++] = anyClass[random() % std::size(anyClass)];
            }
        }
        expectAgreement(nullptr, bytes);
    }
    EXPECT_EQ(failures, 0u);
}
#endif

// Every length up to past two rounds of the widest way, from every place
// of a chunk, over bytes dense in line ends and in their neighbours (0x0A
// with bits added, 0x8A) and over runs of line ends long enough to fill a
// byte counter to its brim.
TEST(CopyStops, EachWayOfCountingLineEndsCountsThem)
{
    std::mt19937 random(7);
    std::vector<unsigned char> bytes(40000);
    const unsigned char near[] = {'\n', '\n', 0x0B, 0x8A, 0x2A, 0x00, 0xFF, 'x'};
    for (unsigned char &byte : bytes)
        byte = near[random() % std::size(near)];
    std::fill(bytes.begin() + 20000, bytes.begin() + 30000, '\n');
    for (const LineEndCount way : {LineEndCount::words, LineEndCount::sse2, LineEndCount::avx2}) {
        if (!lineEndCountRuns(way))
            continue;
        for (std::size_t from = 0; from < 40; ++from)
            for (std::size_t length = 0; length < 1200; length += 1 + length / 64) {
                const unsigned char *const start = bytes.data() + from;
                EXPECT_EQ(countLineEndsBy(way, start, start + length), std::count(start, start + length, '\n'))
                    << "way " << int(way) << " from " << from << " length " << length;
            }
        EXPECT_EQ(countLineEndsBy(way, bytes.data(), bytes.data() + bytes.size()),
                  std::count(bytes.begin(), bytes.end(), '\n'));
        EXPECT_EQ(countLineEndsBy(way, bytes.data() + 20000, bytes.data() + 30000), 10000);
    }
    EXPECT_EQ(countLineEnds(bytes.data() + 3, bytes.data() + bytes.size()), std::count(bytes.begin() + 3, bytes.end(), '\n'));
}

} // namespace
