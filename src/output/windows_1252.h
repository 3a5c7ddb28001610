// The Windows-1252 code page: the character of each byte. The one table of
// it, read by the UTF-8 text output (windows_1252.cpp) and by the code page
// of the font, which keeps these characters where it has no letter of its own.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <utility>

// 0x80-0x9F, eight a row: the only bytes where Windows-1252 is not
// Latin-1. The five it leaves unassigned (0x81, 0x8D, 0x8F, 0x90, 0x9D)
// decode to the C1 controls of the same value, as the WHATWG encoding
// standard decodes them, so that no byte is lost.
inline constexpr char16_t upperControls[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, // 80 € . ‚ ƒ „ … † ‡
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F, // 88 ˆ ‰ Š ‹ Œ . Ž .
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, // 90 . ‘ ’ “ ” • – —
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178, // 98 ˜ ™ š › œ . ž Ÿ
};

// Every other byte is the code point of its own value.
constexpr char16_t decodeWindows1252(std::size_t byte)
{
    return byte >= 0x80 && byte < 0xA0 ? upperControls[byte - 0x80] : char16_t(byte);
}

// The characters of 0x80-0x9F with their bytes, in the order of the
// characters, so that a character is looked up by halving.
struct UpperControl {
    char32_t character;
    unsigned char byte;
};

constexpr std::array<UpperControl, 32> sortUpperControls()
{
    std::array<UpperControl, 32> controls{};
    for (unsigned byte = 0x80; byte < 0xA0; ++byte)
        controls[byte - 0x80] = {decodeWindows1252(byte), static_cast<unsigned char>(byte)};
    for (std::size_t i = 1; i < controls.size(); ++i)
        for (std::size_t j = i; j > 0 && controls[j].character < controls[j - 1].character; --j)
            std::swap(controls[j], controls[j - 1]);
    return controls;
}

inline constexpr std::array<UpperControl, 32> upperControlsByCharacter = sortUpperControls();

// The byte of a character, or -1 where Windows-1252 has none: ASCII and
// Latin-1 from U+00A0 on as their own value, and the 32 of 0x80-0x9F.
constexpr int windows1252ByteOf(char32_t c)
{
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return int(c);
    const auto *const found = std::lower_bound(
        upperControlsByCharacter.begin(), upperControlsByCharacter.end(), c,
        [](const UpperControl &control, char32_t wanted) { return control.character < wanted; });
    return found != upperControlsByCharacter.end() && found->character == c ? int(found->byte) : -1;
}

static_assert(windows1252ByteOf(0x20AC) == 0x80 && windows1252ByteOf(0x0178) == 0x9F &&
              windows1252ByteOf(0x00E9) == 0xE9 && windows1252ByteOf(0x1E5B) == -1 &&
              windows1252ByteOf(0x0080) == -1 && windows1252ByteOf(0x2122) == 0x99 && windows1252ByteOf('a') == 'a');
