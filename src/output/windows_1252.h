// The Windows-1252 code page: the character of each byte. The one table of
// it, read by the UTF-8 text output (windows_1252.cpp) and by the code page
// of the font, which keeps these characters where it has no letter of its own.
#pragma once

#include <cstddef>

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
