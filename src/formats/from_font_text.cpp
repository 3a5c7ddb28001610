// A text in the font's codes, decoded to UTF-8: every byte through the
// code page. ASCII, which the font keeps as it is, is copied a chunk at a
// time by the plain-copy loop; each other byte is one load and one store.
#include "engine/char_io.h"
#include "engine/state.h"
#include "font_code_page.h"
#include "from_font.h"

namespace {

// The copy writes each byte as read: it stops at every byte the code page
// makes another character of. It may stop at any other byte, which the
// loop below writes through the code page as well, as itself.
constexpr CopyStops fontTextStops = tabulateStops([](CharValue byte) {
    const Utf8Bytes decoded = utf8Of(fontCodePage[std::size_t(byte)]);
    return decoded.length == 1 && decoded.bytes[0] == byte ? AtStop::either : AtStop::stops;
});

// Decodes the rest of the input buffer. The '|' sentinel after it stops the
// copy, as a '|' or a backslash of the text does; those decode to
// themselves like every byte below 0x80.
void decodeBufferedBytes()
{
    const unsigned char *in = inputStream.next;
    const unsigned char *const end = inputStream.end;
    OutputByte *out = outputStream.next;
    for (;;) {
        copyToStop<fontTextStops>(in, out);
        if (in == end)
            break;
        out = putEntry(out, fontCodePageUtf8[*in++]);
    }
    inputStream.next = in;
    outputStream.next = out;
}

} // namespace

FromFontOutcome decodeFontText(const FromFontRequest &request)
{
    if (request.fontTableOnly) // a text has no font table
        return {};
    // Each byte becomes at most three: the bound of UTF-8 text output.
    outputForm = OutputForm::utf8Text;
    for (CharValue byte; (byte = readChar()) != endOfInput;) {
        reserveRun<OutputForm::utf8Text>(1);
        outputStream.next = putEntry(outputStream.next, fontCodePageUtf8[std::size_t(byte)]);
        if (fastPaths)
            decodeBufferedBytes();
    }
    return {};
}
