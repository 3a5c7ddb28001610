#include "font_code_page.h"

#include <array>
#include <cstddef>

namespace {

constexpr std::array<Utf8Bytes, 256> encodeUtf8()
{
    std::array<Utf8Bytes, 256> entries{};
    for (std::size_t byte = 0; byte < 256; ++byte)
        entries[byte] = utf8Of(fontCodePage[byte]);
    return entries;
}

// The Windows-1252 byte of a character, or -1 where Windows-1252 has none.
constexpr int windows1252ByteOf(char16_t c)
{
    for (std::size_t byte = 0; byte < 256; ++byte)
        if (decodeWindows1252(byte) == c)
            return int(byte);
    return -1;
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
        entries[byte] = windows1252 >= 0 ? hexEscapeOf(windows1252) : rtfOf(fontCodePage[byte]);
    }
    return entries;
}

// The characters of Windows-1252's bytes 0x80-0x9F, where it is not Latin-1.
constexpr std::array<char32_t, 32> upperCharacters()
{
    std::array<char32_t, 32> characters{};
    for (std::size_t byte = 0x80; byte < 0xA0; ++byte)
        characters[byte - 0x80] = decodeWindows1252(byte);
    return characters;
}

} // namespace

char32_t fontCharacterOf(char32_t stored)
{
    if (stored >= 0xF000 && stored <= 0xF0FF)
        return fontCodePage[stored - 0xF000];
    if (stored < 0x80 || (stored >= 0xA0 && stored <= 0xFF))
        return fontCodePage[stored];
    static constexpr std::array<char32_t, 32> upper = upperCharacters();
    for (std::size_t i = 0; i < upper.size(); ++i)
        if (upper[i] == stored)
            return fontCodePage[0x80 + i];
    return stored;
}

extern const std::array<Utf8Bytes, 256> fontCodePageUtf8 = encodeUtf8();
extern const std::array<RtfGroup, 256> fontCodePageRtf = encodeRtf();
