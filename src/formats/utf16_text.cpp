// A UTF-16 text, as Windows Notepad saves one as "Unicode": it begins with
// the byte-order mark, FF FE (little-endian) or FE FF (big-endian). It
// holds characters, not the font's codes, so it converts only to Unicode
// letters (-u): decoded to UTF-8 on its way to the engine, in bounded
// memory, it converts as the same text saved as UTF-8 does
// (text_format.cpp), and the output is encoded back to UTF-16 of the same
// order, its mark first. The report counts the bytes of the file, the
// mark included, as it counts every text's.
//
// What UTF-8 cannot carry crosses the engine as code points at the top of
// the last private-use plane, characters that take no rule, which the
// engine copies as they are outside coded regions and queues as they are
// inside (output/opaque_characters.h); the encoder turns them back. An
// unpaired surrogate is one of them, and so is the odd last byte of a text
// cut in the middle of a character: both are written back as they were. A
// real character of that range (private use, and the plane's two
// noncharacters) comes behind escapeMark, which the encoder drops, so that
// it is never taken for one of them; both are characters without a rule,
// so the pair acts in a region as the one character does.
#include <algorithm>
#include <cstdint>
#include <string>

#include "engine/state.h"
#include "input.h"
#include "output/utf8.h"
#include "output/windows_1252.h"

namespace {

enum class ByteOrder { littleEndian, bigEndian };

constexpr char32_t escapeMark = 0x10F6FF;        // the character after it is itself
constexpr char32_t cutByteBase = 0x10F700;       // + the odd last byte
constexpr char32_t loneSurrogateBase = 0x10F800; // + (the surrogate - D800)
static_assert(cutByteBase + 0x100 == loneSurrogateBase && loneSurrogateBase + 0x800 == 0x110000);

constexpr bool isHighSurrogate(char32_t unit)
{
    return unit >= 0xD800 && unit <= 0xDBFF;
}

constexpr bool isLowSurrogate(char32_t unit)
{
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

// The text's bytes, its mark skipped, as UTF-8 for the engine.
struct Decoding {
    ByteSource source;
    ByteOrder order;
    std::int64_t bytesRead = 0;   // every byte the source gave, the mark included
    std::size_t markLeft = 2;     // the mark's bytes not yet skipped
    unsigned char raw[16 * 1024]{}; // read and not yet decoded: raw[rawStart, rawEnd)
    std::size_t rawStart = 0, rawEnd = 0;
    bool ended = false;
    char32_t high = 0; // a high surrogate read, awaiting its low one; 0: none
    // The UTF-8 of the last character decoded, what of it the engine has
    // not had yet: at most the escape mark and a character.
    unsigned char pending[2 * longestUtf8Sequence]{};
    std::size_t pendingStart = 0, pendingEnd = 0;
};

void putCode(Decoding &text, char32_t c)
{
    unsigned char *const start = text.pending + text.pendingEnd;
    text.pendingEnd += std::size_t(encodeUtf8(c, start) - start);
}

void putCharacter(Decoding &text, char32_t c)
{
    text.pendingStart = text.pendingEnd = 0;
    if (c >= escapeMark)
        putCode(text, escapeMark);
    putCode(text, c);
}

void putStandIn(Decoding &text, char32_t c)
{
    text.pendingStart = text.pendingEnd = 0;
    putCode(text, c);
}

// Decodes the next character of the raw bytes into `pending`: false where
// they hold no whole one. At the end of the text what is left is decided:
// a high surrogate alone, an odd byte.
bool decodeNext(Decoding &text)
{
    for (; text.markLeft > 0 && text.rawStart < text.rawEnd; --text.markLeft)
        ++text.rawStart;
    if (text.rawEnd - text.rawStart >= 2) {
        const unsigned char *const at = text.raw + text.rawStart;
        const char32_t unit = text.order == ByteOrder::littleEndian ? char32_t(at[0] | at[1] << 8)
                                                                    : char32_t(at[0] << 8 | at[1]);
        text.rawStart += 2;
        if (text.high != 0) {
            const char32_t high = text.high;
            text.high = 0;
            if (isLowSurrogate(unit)) {
                putCharacter(text, 0x10000 + ((high - 0xD800) << 10) + (unit - 0xDC00));
                return true;
            }
            text.rawStart -= 2; // the unit after the lone surrogate is decoded next
            putStandIn(text, loneSurrogateBase + (high - 0xD800));
        } else if (isHighSurrogate(unit)) {
            text.high = unit;
        } else if (isLowSurrogate(unit)) {
            putStandIn(text, loneSurrogateBase + (unit - 0xD800));
        } else {
            putCharacter(text, unit);
        }
        return true;
    }
    if (!text.ended)
        return false;
    if (text.high != 0) {
        putStandIn(text, loneSurrogateBase + (text.high - 0xD800));
        text.high = 0;
        return true;
    }
    if (text.rawEnd - text.rawStart == 1) {
        putStandIn(text, cutByteBase + text.raw[text.rawStart++]);
        return true;
    }
    return false;
}

// Reads more of the text after the byte left undecoded, if any: false on
// a failed read.
bool readMore(Decoding &text, std::string &reason)
{
    const std::size_t left = text.rawEnd - text.rawStart;
    if (left > 0)
        text.raw[0] = text.raw[text.rawStart];
    text.rawStart = 0;
    text.rawEnd = left;
    const std::ptrdiff_t got = text.source.read(text.source.context, text.raw + left, sizeof text.raw - left, reason);
    if (got < 0)
        return false;
    text.ended = got == 0;
    text.rawEnd += std::size_t(got);
    text.bytesRead += got;
    return true;
}

// A shortcut of decodeNext for the common case, straight into the engine's
// buffer: units of the Basic Multilingual Plane that are no surrogates, while
// the buffer has room for the longest of their UTF-8 forms. The fuzz target
// holds it to decodeNext (useFastPaths).
std::size_t decodePlainUnits(Decoding &text, unsigned char *out, std::size_t room)
{
    if (!fastPaths || text.high != 0 || text.markLeft != 0)
        return 0;
    const unsigned char *const start = out;
    const bool little = text.order == ByteOrder::littleEndian;
    for (; room >= 3 && text.rawEnd - text.rawStart >= 2; text.rawStart += 2) {
        const unsigned char *const at = text.raw + text.rawStart;
        const char32_t unit = little ? char32_t(at[0] | at[1] << 8) : char32_t(at[0] << 8 | at[1]);
        if (unit < 0x80) {
            *out++ = static_cast<unsigned char>(unit);
            --room;
            continue;
        }
        if (unit >= 0xD800 && unit <= 0xDFFF)
            break;
        unsigned char *const next = encodeUtf8(unit, out);
        room -= std::size_t(next - out);
        out = next;
    }
    return std::size_t(out - start);
}

// The source asks for more only when nothing is in hand, so that a
// terminal or a pipe is never waited on with decoded bytes held back.
std::ptrdiff_t readDecoding(void *context, unsigned char *buffer, std::size_t size, std::string &reason)
{
    Decoding &text = *static_cast<Decoding *>(context);
    std::size_t given = 0;
    for (;;) {
        while (text.pendingStart < text.pendingEnd && given < size)
            buffer[given++] = text.pending[text.pendingStart++];
        given += decodePlainUnits(text, buffer + given, size - given);
        if (given == size)
            return std::ptrdiff_t(given);
        if (decodeNext(text))
            continue;
        if (text.ended || given > 0)
            return std::ptrdiff_t(given);
        if (!readMore(text, reason))
            return -1;
    }
}

// The engine's UTF-8 output, encoded as UTF-16 in the text's order, the
// mark first, and written in blocks.
constexpr std::size_t longestUnits = 4; // a surrogate pair's bytes

struct Encoding {
    ByteSink sink;
    ByteOrder order;
    bool escaped = false; // escapeMark came: the character after it is itself
    // A character a write has cut (takeUtf8Byte) and its bytes so far.
    char32_t value = 0;
    std::uint8_t left = 0, length = 0;
    unsigned char held[longestUtf8Sequence]{};
    std::size_t heldCount = 0;
    unsigned char out[16 * 1024]{};
    std::size_t outCount = 0;
};

bool writeOut(Encoding &text, std::string &reason)
{
    if (!writeAll(text.sink, text.out, text.outCount, reason))
        return false;
    text.outCount = 0;
    return true;
}

inline void putUnit(Encoding &text, char32_t unit)
{
    const auto high = static_cast<unsigned char>(unit >> 8), low = static_cast<unsigned char>(unit & 0xFF);
    text.out[text.outCount++] = text.order == ByteOrder::littleEndian ? low : high;
    text.out[text.outCount++] = text.order == ByteOrder::littleEndian ? high : low;
}

void putCharacter(Encoding &text, char32_t c)
{
    if (c < 0x10000) {
        putUnit(text, c);
        return;
    }
    putUnit(text, 0xD800 + ((c - 0x10000) >> 10));
    putUnit(text, 0xDC00 + ((c - 0x10000) & 0x3FF));
}

// A character of the engine's output: itself, or what a stand-in stands for.
void putDecoded(Encoding &text, char32_t c)
{
    if (text.escaped) {
        text.escaped = false;
        putCharacter(text, c);
    } else if (c == escapeMark) {
        text.escaped = true;
    } else if (c >= loneSurrogateBase) {
        putUnit(text, 0xD800 + (c - loneSurrogateBase));
    } else if (c >= cutByteBase) {
        text.out[text.outCount++] = static_cast<unsigned char>(c - cutByteBase);
    } else {
        putCharacter(text, c);
    }
}

// Bytes that form no character, which the engine never writes for a text
// it read as well-formed UTF-8: each its Windows-1252 character, as the
// engine reads such a byte.
void putHeldAlone(Encoding &text)
{
    for (std::size_t i = 0; i < text.heldCount; ++i)
        putCharacter(text, decodeWindows1252(text.held[i]));
    text.heldCount = 0;
}

void take(Encoding &text, unsigned char byte)
{
    if (text.left == 0 && byte < 0x80 && !text.escaped) {
        putUnit(text, byte);
        return;
    }
    const bool first = text.left == 0;
    text.held[text.heldCount++] = byte;
    switch (takeUtf8Byte(text.value, text.left, text.length, byte)) {
    case Utf8Step::more:
        return;
    case Utf8Step::complete:
        text.heldCount = 0;
        putDecoded(text, text.value);
        return;
    case Utf8Step::broken:
        if (first) {
            putHeldAlone(text);
            return;
        }
        --text.heldCount; // the byte that broke the character may begin one
        putHeldAlone(text);
        take(text, byte);
        return;
    }
}

// The bytes are taken a block at a time, each block small enough for what
// it becomes to fit: a byte becomes at most one unit, but may complete a
// character of two, or give back the held bytes of a broken one.
std::ptrdiff_t writeEncoding(void *context, const void *bytes, std::size_t size, std::string &reason)
{
    Encoding &text = *static_cast<Encoding *>(context);
    const auto *from = static_cast<const unsigned char *>(bytes);
    constexpr std::size_t slack = 2 * longestUnits * longestUtf8Sequence;
    static_assert(sizeof text.out > 2 * slack);
    for (const unsigned char *const end = from + size; from != end;) {
        if (text.outCount + slack > sizeof text.out && !writeOut(text, reason))
            return -1;
        const std::size_t block = std::min(std::size_t(end - from), (sizeof text.out - text.outCount - slack) / 2);
        for (const unsigned char *const stop = from + block; from != stop; ++from)
            take(text, *from);
    }
    return writeOut(text, reason) ? std::ptrdiff_t(size) : -1;
}

// What the end of the output leaves: a character cut, a mark without its
// character (neither of which the engine writes), and the mark of an empty
// text.
bool finishEncoding(Encoding &text, std::string &reason)
{
    putHeldAlone(text);
    if (text.escaped)
        putCharacter(text, escapeMark);
    return writeOut(text, reason);
}

bool beginsWithMark(const unsigned char *start, std::size_t count)
{
    return beginsWith(start, count, "\xFF\xFE") || beginsWith(start, count, "\xFE\xFF");
}

Opening openUtf16(OpenedInput &, const InputRequest &request)
{
    if (request.letters == LetterForm::unicode || request.devanagari != DevanagariRegions::none)
        return {}; // -u --font too: a text has no font table
    if (request.fromFont != nullptr)
        return {Refusal::document, "a UTF-16 text has no font codes to decode: save it as ANSI (Windows-1252) "
                                   "and decode that with --from-font"};
    return {Refusal::document, "a UTF-16 text has no font codes: convert it with -u, or save it as UTF-8 or ANSI"};
}

InputResult convertUtf16(OpenedInput &input, ByteSink sink, const InputRequest &request)
{
    const ByteOrder order = input.start.start[0] == 0xFF ? ByteOrder::littleEndian : ByteOrder::bigEndian;
    Decoding decoding{startedSource(input), order};
    Encoding encoding{sink, order};
    putCharacter(encoding, 0xFEFF); // the mark
    // The engine's offsets are of the UTF-8 it reads, not of the file's
    // bytes: the lines are counted in the pass, whoever could read it again.
    ConversionResult result = convertStreamedSource(windows1252Text, {readDecoding, &decoding},
                                                    {writeEncoding, &encoding}, LetterForm::unicode, LineCount::inPass,
                                                    request.devanagari);
    std::string reason;
    if (!finishEncoding(encoding, reason) && !result.writeFailed) {
        result.writeFailed = true;
        result.writeFailure = reason;
    }
    result.bytesRead = decoding.bytesRead;
    return {result, {}, {}};
}

} // namespace

extern const InputFormat utf16Text = {
    .name = "UTF-16 text",
    .recognises = beginsWithMark,
    .recognisesEnd = nullptr,
    .open = openUtf16,
    .convert = convertUtf16,
    .streamed = nullptr,
    .decodeFont = nullptr,
    .completeBeforeStandardOutput = false,
    .hasLines = true,
};
