// The one UTF-8 decoder and encoder (output/utf8.h): every class of
// sequence the table of well-formed sequences tells apart, the reader a
// byte at a time against the reader of a whole sequence, and the encoder's
// round trip over every scalar value.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "output/utf8.h"

namespace {

struct SequenceCase {
    const char *name;
    std::vector<unsigned char> bytes;
    std::size_t length;  // utf8CharacterLength: 1 where the bytes begin no character
    char32_t codePoint;  // where they do
};

const SequenceCase sequenceCases[] = {
    {"Ascii", {0x41}, 1, 0x41},
    {"TwoBytesFirst", {0xC2, 0x80}, 2, 0x80},
    {"TwoBytesLast", {0xDF, 0xBF}, 2, 0x7FF},
    {"ThreeBytesFirst", {0xE0, 0xA0, 0x80}, 3, 0x800},
    {"ThreeBytesBelowSurrogates", {0xED, 0x9F, 0xBF}, 3, 0xD7FF},
    {"ThreeBytesAboveSurrogates", {0xEE, 0x80, 0x80}, 3, 0xE000},
    {"ThreeBytesLast", {0xEF, 0xBF, 0xBF}, 3, 0xFFFF},
    {"FourBytesFirst", {0xF0, 0x90, 0x80, 0x80}, 4, 0x10000},
    {"FourBytesLast", {0xF4, 0x8F, 0xBF, 0xBF}, 4, 0x10FFFF},
    {"OverlongTwo", {0xC0, 0x80}, 1, 0},
    {"OverlongTwoC1", {0xC1, 0xBF}, 1, 0},
    {"OverlongThree", {0xE0, 0x9F, 0xBF}, 1, 0},
    {"OverlongFour", {0xF0, 0x8F, 0xBF, 0xBF}, 1, 0},
    {"SurrogateFirst", {0xED, 0xA0, 0x80}, 1, 0},
    {"SurrogateLast", {0xED, 0xBF, 0xBF}, 1, 0},
    {"Above10FFFF", {0xF4, 0x90, 0x80, 0x80}, 1, 0},
    {"LeadF5", {0xF5, 0x80, 0x80, 0x80}, 1, 0},
    {"LeadFF", {0xFF, 0x80}, 1, 0},
    {"LoneContinuation", {0x80, 0x80}, 1, 0},
    {"LeadBeforeAscii", {0xC3, 0x41}, 1, 0},
    {"ThirdNoContinuation", {0xE2, 0x82, 0x41}, 1, 0},
    {"FourthNoContinuation", {0xF0, 0x9F, 0x98, 0xC3}, 1, 0},
    {"CutAfterLead", {0xE2}, 1, 0},
    {"CutAfterSecond", {0xE2, 0x82}, 1, 0},
    {"CutAfterThird", {0xF0, 0x9F, 0x98}, 1, 0},
};

// The reader a byte at a time over `bytes`: the length of the character it
// completes, 1 where it breaks at a byte or the bytes end first.
std::size_t lengthTakenByteByByte(const unsigned char *bytes, std::size_t count, char32_t &value)
{
    std::uint8_t left = 0, length = 0;
    if (bytes[0] < 0x80) {
        value = bytes[0];
        return 1;
    }
    for (std::size_t i = 0; i < count; ++i) {
        switch (takeUtf8Byte(value, left, length, bytes[i])) {
        case Utf8Step::broken:
            return 1;
        case Utf8Step::complete:
            return length;
        case Utf8Step::more:
            break;
        }
    }
    return 1;
}

TEST(Utf8, DecodesEachClassOfSequence)
{
    for (const SequenceCase &row : sequenceCases) {
        SCOPED_TRACE(row.name);
        const std::size_t length = utf8CharacterLength(row.bytes.data(), row.bytes.size());
        EXPECT_EQ(length, row.length);
        char32_t value = 0;
        EXPECT_EQ(lengthTakenByteByByte(row.bytes.data(), row.bytes.size(), value), row.length);
        if (row.length > 1 || row.bytes[0] < 0x80) {
            EXPECT_EQ(utf8CodePoint(row.bytes.data(), length), row.codePoint);
            EXPECT_EQ(value, row.codePoint);
        }
    }
}

// A read's last bytes that a next read may complete are held back, and only those.
TEST(Utf8, HoldsBackOnlySequencesThatMayGoOn)
{
    const struct {
        std::vector<unsigned char> bytes;
        std::size_t held;
    } rows[] = {
        {{'a', 0xC3}, 1},
        {{'a', 0xE2, 0x82}, 2},
        {{'a', 0xF0, 0x9F, 0x98}, 3},
        {{'a', 0xE2}, 1},
        {{'a', 0xC3, 0xA9}, 0},       // whole
        {{'a', 0xED, 0xA0}, 0},       // a surrogate whatever follows
        {{'a', 0xF4, 0x90}, 0},       // above U+10FFFF whatever follows
        {{'a', 0xC0}, 0},             // leads nothing
        {{'a', 0x80}, 0},             // a continuation with no lead
        {{'a', 0xF0, 0x9F, 0x98, 0x80}, 0},
    };
    for (const auto &row : rows)
        EXPECT_EQ(cutSequenceLength(row.bytes.data(), row.bytes.size()), row.held)
            << std::string(row.bytes.begin(), row.bytes.end());
}

// Both readers agree over every lead and second byte, with the bytes after
// them drawn from each class (ASCII, the ends of the continuations, leads).
TEST(Utf8, ReadsByteByByteAsWhole)
{
    const unsigned char later[] = {0x00, 0x7F, 0x80, 0x8F, 0x90, 0xBF, 0xC0, 0xFF};
    for (unsigned lead = 0x80; lead < 0x100; ++lead)
        for (unsigned second = 0; second < 0x100; ++second)
            for (const unsigned char third : later)
                for (const unsigned char fourth : later) {
                    const unsigned char bytes[] = {static_cast<unsigned char>(lead),
                                                   static_cast<unsigned char>(second), third, fourth};
                    char32_t value = 0;
                    const std::size_t length = utf8CharacterLength(bytes, sizeof bytes);
                    ASSERT_EQ(lengthTakenByteByByte(bytes, sizeof bytes, value), length)
                        << lead << ' ' << second << ' ' << unsigned(third) << ' ' << unsigned(fourth);
                    if (length > 1) {
                        ASSERT_EQ(value, utf8CodePoint(bytes, length));
                    }
                }
}

// Every scalar value encodes to the shortest form, which the decoder reads
// back whole; a surrogate's bytes are no character.
TEST(Utf8, EncodesEveryScalarValueAndReadsItBack)
{
    for (char32_t c = 0; c <= 0x10FFFF; ++c) {
        unsigned char bytes[longestUtf8Sequence] = {};
        const std::size_t length = std::size_t(encodeUtf8(c, bytes) - bytes);
        ASSERT_EQ(length, utf8Length(c)) << std::hex << std::uint32_t(c);
        const bool surrogate = c >= 0xD800 && c < 0xE000;
        ASSERT_EQ(utf8CharacterLength(bytes, length), surrogate ? 1 : length) << std::hex << std::uint32_t(c);
        if (!surrogate) {
            ASSERT_EQ(utf8CodePoint(bytes, length), c) << std::hex << std::uint32_t(c);
        }
    }
}

} // namespace
