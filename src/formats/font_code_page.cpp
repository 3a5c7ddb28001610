/*
 * Builds two tables from fontCodePage, the UTF-8 and the RTF spelling of each font byte, and finds
 * the font's character for a stored one.
 */
#include "font_code_page.h"

#include <array>
#include <cstddef>
#include "output/windows_1252.h"

namespace {

constexpr std::array<Utf8Bytes, 256> encodeUtf8()
{
    std::array<Utf8Bytes, 256> entries{};
    for (std::size_t byte = 0; byte < 256; ++byte)
        entries[byte] = utf8Of(fontCodePage[byte]);
    return entries;
}

constexpr RtfGroup hexEscapeOf(int byte)
{
    RtfGroup escape{};
    escape.bytes[0] = '\\';
    escape.bytes[1] = '\'';
    escape.bytes[2] = lowerHexDigits[byte >> 4];
    escape.bytes[3] = lowerHexDigits[byte & 15];
    escape.length = 4;
    return escape;
}

constexpr std::array<RtfGroup, 256> encodeRtf()
{
    std::array<RtfGroup, 256> entries{};
    for (std::size_t byte = 0; byte < 256; ++byte) {
        const int windows1252 = windows1252ByteOf(fontCodePage[byte]);
        // A character that Windows-1252 has takes a four-byte escape, U+00E2 giving \'e2; a
        // negative result leaves it to rtfOf.
        entries[byte] = windows1252 >= 0 ? hexEscapeOf(windows1252) : rtfOf(fontCodePage[byte]);
    }
    return entries;
}

} // namespace

char32_t fontCharacterOf(char32_t stored)
{
    // The low eight bits are the font byte here: 0xF041 reads entry 0x41.
    if (stored >= 0xF000 && stored <= 0xF0FF)
        return fontCodePage[stored - 0xF000];
    const int byte = windows1252ByteOf(stored);
    return byte >= 0 ? fontCodePage[std::size_t(byte)] : stored;
}

// A const at namespace scope has internal linkage by default, hence extern.
extern const std::array<Utf8Bytes, 256> fontCodePageUtf8 = encodeUtf8();
extern const std::array<RtfGroup, 256> fontCodePageRtf = encodeRtf();
