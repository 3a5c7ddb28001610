// The chunk copy against the tables it is chosen by. The build checks the
// patterns' own statement against each table (copy_stops.h); this runs the
// copy itself, the SSE2 one or the word one as built, so that a comparison
// of the copy out of line with that statement is found too.
#include <gtest/gtest.h>

#include <cstddef>
#include <string>

#include "engine/char_io.h"

namespace {

// Tables of the readers of RTF, which stop at braces as well, and copy the
// bytes above 0x7F or decode them (formats/from_font_rtf.cpp).
constexpr CopyStops bracesAndHighs = tabulateStops([](CharValue c) {
    return c == '{' || c == '}' || c == '\\' || c >= 0x80 ? AtStop::stops : AtStop::either;
});
constexpr CopyStops bracesOnly = tabulateStops([](CharValue c) {
    return c == '{' || c == '}' || c == '\\' ? AtStop::stops : c >= 0x80 ? AtStop::copied : AtStop::either;
});

// Every byte in every place of two chunks' worth of plain bytes (which
// every table copies), the sentinel after them: the copy stops at the byte
// where the table stops, goes over it to the sentinel where it copies, and
// either where it may; the bytes it passes are written as read.
template <const CopyStops &stops>
void expectCopyKeeps(const char *table)
{
    constexpr std::size_t span = 2 * plainCopyWidth;
    constexpr unsigned char plain = 'a';
    ASSERT_NE(stops[plain], AtStop::stops);
    for (CharValue byte = 0; byte < 256; ++byte) {
        for (std::size_t place = 0; place < span; ++place) {
            unsigned char input[span + 1 + inputPadding];
            OutputByte output[span + 1 + 2 * plainCopyWidth] = {};
            for (unsigned char &b : input)
                b = plain;
            input[place] = static_cast<unsigned char>(byte);
            input[span] = inputSentinel;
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

} // namespace
