// How target codes and copied bytes reach the output: the one door through
// which every byte the engine writes goes (plain text of UTF-8 output has
// its own copy path beside it, plain_copy_utf8.h), and the only place that
// looks at the output form (output_form.h) once the form is chosen. The engine
// decides which code or which byte to write; this decides what it looks like.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>

#include "engine/state.h"

// The output bytes of a letter or a decoded byte: the first `length` of
// `bytes`. Each entry is written whole and the pointer moved by `length`,
// so the writers need no loop; what lies past `length` lands in the output
// slack and is overwritten.
struct Utf8Bytes {
    std::uint8_t bytes[3];
    std::uint8_t length;
};

// The UTF-8 form of a code point below U+10000, the only ones written.
constexpr Utf8Bytes utf8Of(char32_t c)
{
    if (c < 0x80)
        return {{std::uint8_t(c), 0, 0}, 1};
    if (c < 0x800)
        return {{std::uint8_t(0xC0 | (c >> 6)), std::uint8_t(0x80 | (c & 0x3F)), 0}, 2};
    return {{std::uint8_t(0xE0 | (c >> 12)), std::uint8_t(0x80 | ((c >> 6) & 0x3F)), std::uint8_t(0x80 | (c & 0x3F))},
            3};
}

// Windows-1252 decoded to UTF-8, one entry per byte (windows_1252.cpp).
extern const std::array<Utf8Bytes, 256> windows1252Utf8;

inline void writeEntry(const Utf8Bytes &entry)
{
    std::memcpy(outputStream.next, entry.bytes, sizeof entry.bytes);
    outputStream.next += entry.length;
}

// A byte of the input that is written as it is: in UTF-8 text output
// decoded from Windows-1252, otherwise as read. ASCII is the same in every
// form, so the form is only asked for the bytes above it.
inline void writeCopiedByte(CharValue byte)
{
    if (byte >= 0x80 && outputForm == OutputForm::utf8Text) {
        writeEntry(windows1252Utf8[std::size_t(byte)]);
        return;
    }
    *outputStream.next++ = static_cast<OutputByte>(byte);
}

// The letter of a target code in the Unicode form chosen: UTF-8, or an RTF
// group (unicode_letters.cpp, beside the table of letters).
void writeUnicodeLetter(CharValue code);

// The door for target codes: a code (0..255) the converter has decided on,
// as the font's byte, or as the Unicode letter it stands for.
inline void writeTargetCode(CharValue code)
{
    if (outputForm == OutputForm::fontCodes) {
        *outputStream.next++ = static_cast<OutputByte>(code);
        return;
    }
    writeUnicodeLetter(code);
}

// Whether the output keeps the font's positions: only then are the RTF
// escapes of accented letters moved to the font's codes. A Unicode font
// keeps é where Windows-1252 does.
inline bool fontOutput()
{
    return outputForm == OutputForm::fontCodes;
}

// With Unicode output: RTF groups when the input begins with "{\rtf",
// UTF-8 text for any other input. Looks at the input's first bytes without
// reading them; call it after opening the streams, before the scan.
void chooseUnicodeOutput();
