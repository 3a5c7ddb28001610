// The Unicode letter of each target code, and its writer.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "devanagari.h"
#include "opaque_characters.h"
#include "output_stream.h"
#include "target_output.h"
#include "unicode_letters.h"
#include "utf8.h"
#include "windows_1252.h"

namespace {

// The encoder is a template argument, so both tables are built at compile time; a code without a
// letter gets the encoded question mark.
template <typename Entry, Entry (*encode)(char32_t)>
constexpr std::array<Entry, 256> encodeAll()
{
    std::array<Entry, 256> entries{};
    for (std::size_t code = 0; code < 256; ++code)
        entries[code] = encode(codePointOf[code]);
    return entries;
}

constexpr std::array<Utf8Bytes, 256> utf8LetterEntries = encodeAll<Utf8Bytes, utf8Of>();
constexpr std::array<RtfGroup, 256> rtfLetters = encodeAll<RtfGroup, rtfOf>();

constexpr bool withinBounds()
{
    for (std::size_t code = 0; code < 256; ++code)
        if (utf8LetterEntries[code].length > utf8LetterLongest || rtfLetters[code].length > rtfGroupLongest)
            return false;
    return true;
}
static_assert(withinBounds(), "a letter is longer than the output buffer allows for (output_form.h)");
// 0x1E5B is 7771, four digits between seven characters before and two after: 13. 0x0101 is 257,
// one digit fewer: 12.
static_assert(rtfOf(0x1E5B).length == 13 && rtfOf(0x0101).length == 12);

} // namespace

extern const std::array<Utf8Bytes, 256> utf8Letters = utf8LetterEntries;

namespace {

// A letter of a Devanagari region, to its writer (in RTF through its
// reader): out of line and cold, so that the writer of the other forms'
// letters stays as small where it is inlined.
[[gnu::cold, gnu::noinline]] void writeDevanagariLetter(OutputStream &stream, OutputForm form, unsigned char code,
                                                        std::size_t rest)
{
    if (form == OutputForm::devanagariRtf)
        writeDevanagariRtfLetter(stream, codePointOf[code], rest);
    else
        writeDevanagari(stream, codePointOf[code], rest);
}

} // namespace

void writeUnicodeLetter(OutputStream &stream, OutputForm form, unsigned char code, std::size_t rest)
{
    if (form == OutputForm::utf8Text) {
        reserveOutput(stream, sizeof(Utf8Bytes) + rest);
        stream.next = putTargetCode<OutputForm::utf8Text>(stream.next, code);
        return;
    }
    // One test for both Devanagari forms, which come last (output_form.h).
    if (form >= OutputForm::devanagariText) [[unlikely]] {
        writeDevanagariLetter(stream, form, code, rest);
        return;
    }
    const RtfGroup &group = rtfLetters[code];
    reserveOutput(stream, sizeof group.bytes + rest);
    std::memcpy(stream.next, group.bytes, sizeof group.bytes);
    stream.next += group.length;
}

void writeDevanagariByte(OutputStream &stream, unsigned char byte, std::size_t rest)
{
    if (byte == opaqueByte && opaqueCharacters.next != opaqueCharacters.end) {
        const QueuedCharacter queued = takeOpaqueCharacter();
        writeDevanagari(stream, utf8CodePoint(queued.bytes, queued.length), rest);
        return;
    }
    writeDevanagari(stream, decodeWindows1252(byte), rest);
}
