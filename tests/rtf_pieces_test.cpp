// RTF's pieces through the one reader (engine/rtf_pieces.h), each also cut
// by the end of its bytes; and the fast paths that take them straight from
// the buffer against the handlers that read them a byte at a time.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "engine/char_io.h"
#include "engine/conversion.h"
#include "engine/rtf_pieces.h"
#include "formats/from_font.h"
#include "formats/input.h"
#include "platform/byte_streams.h"

namespace {

// A control word after its backslash, as the one reader takes it.
struct WordRead {
    std::size_t letters;
    std::size_t digits;
    long value;
    bool delimited;
    std::size_t length; // letters, number and delimiter
    bool cut;           // the bytes ended where the number could go on
};

template <std::size_t mostDigits = std::size_t(-1)>
WordRead readWord(std::string_view bytes)
{
    BufferCursor<true> at{reinterpret_cast<const unsigned char *>(bytes.data()), bytes.size()};
    const std::size_t letters = takeRtfLetters(at);
    const RtfNumber number = takeRtfNumber<mostDigits>(at);
    const bool delimited = takeRtfDelimiter(at);
    return {letters, number.digits, number.value, delimited, bytes.size() - at.available, number.cut};
}

const struct {
    const char *bytes;
    WordRead read;
} controlWords[] = {
    //  after the backslash   letters digits value delimited length cut
    {"par",                  {3, 0, 0, false, 3, true}},
    {"par x",                {3, 0, 0, true, 4, false}},
    {"pard\\plain",          {4, 0, 0, false, 4, false}},
    {"f12 x",                {1, 2, 12, true, 4, false}},
    {"fs24",                 {2, 2, 24, false, 4, true}},
    {"b0\\i",                {1, 1, 0, false, 2, false}},
    {"li-360 x",             {2, 3, -360, true, 7, false}},
    {"li-x",                 {2, 0, 0, false, 2, false}}, // the '-' is text
    {"li-",                  {2, 0, 0, false, 2, true}},  // the '-' may begin a number
    {"li--1",                {2, 0, 0, false, 2, false}},
    {"u8212\\'97",           {1, 4, 8212, false, 5, false}},
    {"u-3913?",              {1, 4, -3913, false, 6, false}},
    {"Par12;",               {3, 2, 12, false, 5, false}},
    // Nine digits are always counted; past them the value stops growing
    // once it reaches 100000000, and leading zeros count for nothing.
    {"f123456789 ",          {1, 9, 123456789, true, 11, false}},
    {"f1234567890 ",         {1, 10, 123456789, true, 12, false}},
    {"f-99999999999x",       {1, 11, -999999999, false, 13, false}},
    {"f00000000000042;",     {1, 14, 42, false, 15, false}},
    // Not control words: a control symbol or a hex escape.
    {"*\\fldinst",           {0, 0, 0, false, 0, false}},
    {"'e9",                  {0, 0, 0, false, 0, false}},
    {"~",                    {0, 0, 0, false, 0, false}},
    {"-",                    {0, 0, 0, false, 0, true}},
    {"",                     {0, 0, 0, false, 0, true}},
};

void expectRead(const WordRead &got, const WordRead &want, std::string_view bytes)
{
    EXPECT_EQ(got.letters, want.letters) << bytes;
    EXPECT_EQ(got.digits, want.digits) << bytes;
    EXPECT_EQ(got.value, want.value) << bytes;
    EXPECT_EQ(got.delimited, want.delimited) << bytes;
    EXPECT_EQ(got.length, want.length) << bytes;
    EXPECT_EQ(got.cut, want.cut) << bytes;
}

TEST(RtfPieces, ControlWordsAndTheirNumbers)
{
    for (const auto &word : controlWords)
        expectRead(readWord(word.bytes), word.read, word.bytes);
}

// Cut anywhere, a word reads as far as its bytes go: as the whole reads,
// or said to be cut where a number could go on.
TEST(RtfPieces, ControlWordsCutByTheEnd)
{
    for (const auto &word : controlWords) {
        const std::string_view whole = word.bytes;
        for (std::size_t size = 0; size < whole.size(); ++size) {
            const std::string_view part = whole.substr(0, size);
            const WordRead got = readWord(part);
            EXPECT_EQ(got.letters, std::min(size, word.read.letters)) << part;
            EXPECT_LE(got.length, word.read.length) << part;
            if (!got.cut)
                expectRead(got, word.read, part);
        }
    }
}

// A reader that takes fewer digits leaves the rest to the one that takes
// them all; within the digits it takes, the value is the same.
TEST(RtfPieces, NumbersOfBoundedLength)
{
    EXPECT_EQ(readWord<9>("f123456789 ").value, 123456789);
    EXPECT_EQ(readWord<9>("f1234567890 ").digits, 9u);
    EXPECT_FALSE(readWord<9>("f123456789").cut); // nine taken: the reader decides the rest
    EXPECT_EQ(readWord<9>("f-12 ").value, -12);
}

TEST(RtfPieces, HexEscapes)
{
    const struct {
        CharValue high, low;
        unsigned value; // above 255: no escape's byte
    } escapes[] = {
        {'e', '9', 0xE9}, {'E', '9', 0xE9}, {'0', '0', 0x00}, {'F', 'f', 0xFF}, {'g', '9', 0x100},
        {'e', 'g', 0x100}, {'e', ' ', 0x100}, {'e', endOfInput, 0x100}, {endOfInput, endOfInput, 0x100},
    };
    for (const auto &escape : escapes) {
        const unsigned got = hexEscapeValue(escape.high, escape.low);
        EXPECT_EQ(got < 256, escape.value < 256) << escape.high << ' ' << escape.low;
        if (escape.value < 256) {
            EXPECT_EQ(got, escape.value);
        }
    }
    for (CharValue c = 0; c < 256; ++c)
        EXPECT_EQ(isRtfHexDigit(c), hexDigitValue(c) >= 0) << c;
}

// \uN with the fallback word processors write, as the scan decides it: the
// length of the form after the u where the letter has a row outside coded
// regions, 0 where the bytes make no such escape, -1 where they end before
// that is decided. Every cut of a form is undecided.
TEST(RtfPieces, UnicodeEscapesWithTheirFallbacks)
{
    const struct {
        const char *bytes;
        int length;
        unsigned code;
    } escapes[] = {
        {"233?", 4, 233},           {"233 ?", 5, 233},    {"233\\'e9", 7, 233}, {"233 \\'E9x", 8, 233},
        {"-65303?", 7, 233},        {"00233?", 6, 233},
        // No escape of the form, with the four bytes after it that can
        // show it: before them the bytes might still hold one.
        {"000233?    ", 0, 0},      {"2330?    ", 0, 0},  {"233x    ", 0, 0},   {"233\\'g9    ", 0, 0},
        {"233  ?    ", 0, 0},       {"-?    ", 0, 0},     {"65?    ", 0, 0},    {"8212\\'97    ", 0, 0},
        {"c1    ", 0, 0},
    };
    for (const auto &escape : escapes) {
        const std::string_view bytes = escape.bytes;
        const auto *at = reinterpret_cast<const unsigned char *>(bytes.data());
        unsigned code = 0;
        EXPECT_EQ(unicodeEscapeLength(at, bytes.size(), outsideCodeDigits, code), escape.length) << bytes;
        if (escape.length > 0) {
            EXPECT_EQ(code, escape.code) << bytes;
        }
        for (std::size_t size = 0; escape.length > 0 && size < std::size_t(escape.length); ++size)
            EXPECT_EQ(unicodeEscapeLength(at, size, outsideCodeDigits, code), -1) << bytes.substr(0, size);
    }
}

// The pieces in the places where each reader meets them, whole and cut by
// the end of the input at every byte.
const char *const pieces[] = {
    "\\par ",        "\\f1 ",          "\\f0",             "\\f12345678901 ", "\\fs24",        "\\li-360 ",
    "\\li-x",        "\\plain ",       "\\*\\x ",          "\\~",             "\\{",           "\\'e9",
    "\\'E0",         "\\'g9",          "\\'e",             "\\u233?",         "\\u233 \\'e9",  "\\u-65303?",
    "\\u8212\\'97",  "\\u2330?",       "\\u000233?",       "\\u61441?",       "\\u61441 \\'e0", "\\u-4095x",
    "\\uc2\\u61441 ab", "\\uc0\\u61441 x", "\\uc2\\u61441\\'e0\\~x", "\\u61441{x}", "\\ucx",     "\\u",
    "\\",            "\\binx",         "\\bin3 abc",
};

std::string convertedWith(bool fast, std::string_view input, LetterForm form)
{
    useFastPaths(fast);
    MemoryInput memory{input};
    std::string output;
    const ConversionResult result = convertInput(memorySource(memory), memorySink(output), form);
    useFastPaths(true);
    EXPECT_TRUE(result.succeeded());
    return output;
}

std::string decodedWith(bool fast, std::string_view input)
{
    useFastPaths(fast);
    MemoryInput memory{input};
    std::string output;
    FromFontRequest request;
    FromFontOutcome outcome;
    const ConversionResult result = decodeInput(memorySource(memory), memorySink(output), request, outcome);
    useFastPaths(true);
    EXPECT_TRUE(result.succeeded());
    return output + "\n" + outcome.refusal;
}

TEST(RtfPieces, FastPathsAgreeWithTheReader)
{
    const std::string text(40, 'a');
    for (const char *piece : pieces) {
        // Outside and inside a coded region, with text enough around it for
        // the plain copy to take it.
        const std::string document = "{\\rtf1 " + text + piece + " b |k" + piece + "aa| " + piece + text + "}";
        // In the font's text and outside it, likewise.
        const std::string inFont = "{\\rtf1{\\fonttbl{\\f0 T;}{\\f1\\fcharset2 F;}}\\f1 " + text + piece + " x" +
                                   piece + "{\\f0 " + piece + text + "}" + piece + text + "}";
        for (std::size_t size = 0; size <= document.size(); ++size) {
            const std::string_view cut = std::string_view(document).substr(0, size);
            for (const LetterForm form : {LetterForm::fontCodes, LetterForm::unicode})
                EXPECT_EQ(convertedWith(true, cut, form), convertedWith(false, cut, form)) << cut;
        }
        for (std::size_t size = 0; size <= inFont.size(); ++size) {
            const std::string_view cut = std::string_view(inFont).substr(0, size);
            EXPECT_EQ(decodedWith(true, cut), decodedWith(false, cut)) << cut;
        }
    }
}

} // namespace
