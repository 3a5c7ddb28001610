// The code page of the diacritical font: the character that each of its 256
// bytes shows. It is not written out anywhere: it is derived, when
// compiling, from the tables the program converts with, so that the way
// back from the font's codes can never disagree with the way there.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>

#include "engine/escape_rows.h"
#include "output/target_output.h"
#include "output/unicode_letters.h"
#include "output/windows_1252.h"

namespace fontCodePageDerivation {

constexpr std::size_t hexValue(char digit)
{
    return digit <= '9' ? std::size_t(digit - '0') : std::size_t(digit - 'a' + 10);
}

// The byte two lower-case hex digits of an escape row spell.
constexpr std::size_t byteOf(const char (&digits)[3])
{
    return hexValue(digits[0]) * 16 + hexValue(digits[1]);
}

// What the font itself shows at a byte, as the tables say, where they say
// anything: a letter's code shows the letter; a byte that the outside table
// writes for an escape of Windows-1252 shows the character it was moved
// from; the guillemet codes of the inside table show the guillemets. The
// inside table's letter rows write letter codes, which the letter table
// already covers. 0 where the tables say nothing of the byte.
struct FontReadings {
    std::array<char16_t, 256> letter{};
    std::array<char16_t, 256> movedOutside{};
    std::array<char16_t, 256> movedInside{};
};

constexpr FontReadings fontReadings()
{
    FontReadings readings;
    for (const Letter &letter : letters)
        readings.letter[letter.code] = char16_t(letter.codePoint);
    for (const EscapeRow &row : outsideRows)
        readings.movedOutside[byteOf(row.output)] = decodeWindows1252(byteOf(row.input));
    for (const EscapeRow &row : insideRows)
        if (row.letter < 0)
            readings.movedInside[byteOf(row.output)] = decodeWindows1252(byteOf(row.input));
    return readings;
}

// Where two of the font's readings meet in one byte they must agree: they
// do at 0xA4 and 0xA5 (ñ and Ñ are letters and moved escapes alike) and at
// 0xFB (» in both escape tables). Should a change to a table ever make two
// of them disagree, the build stops here rather than pick one silently.
constexpr bool readingsAgree()
{
    const FontReadings readings = fontReadings();
    for (std::size_t byte = 0; byte < 256; ++byte) {
        const char16_t found[] = {readings.letter[byte], readings.movedOutside[byte], readings.movedInside[byte]};
        char16_t agreed = 0;
        for (const char16_t c : found) {
            if (c != 0 && agreed != 0 && c != agreed)
                return false;
            if (c != 0)
                agreed = c;
        }
    }
    return true;
}
static_assert(readingsAgree(), "two of the font's tables give one byte different characters");

// The font's readings win over Windows-1252: the font shows its letter at a
// letter's code, whatever Windows-1252 keeps there. Every other byte is the
// Windows-1252 character, which the font keeps where Windows-1252 has it.
constexpr std::array<char16_t, 256> buildFontCodePage()
{
    const FontReadings readings = fontReadings();
    std::array<char16_t, 256> page{};
    for (std::size_t byte = 0; byte < 256; ++byte) {
        page[byte] = decodeWindows1252(byte);
        for (const char16_t c : {readings.movedInside[byte], readings.movedOutside[byte], readings.letter[byte]})
            if (c != 0)
                page[byte] = c;
    }
    return page;
}

} // namespace fontCodePageDerivation

inline constexpr std::array<char16_t, 256> fontCodePage = fontCodePageDerivation::buildFontCodePage();
static_assert(fontCodePage[224] == 0x0101 && fontCodePage[0x82] == 0x00E9 && fontCodePage[0xDF] == 0x00AB &&
              fontCodePage[0xDE] == 0x00AB && fontCodePage[0xA4] == 0x00F1 && fontCodePage['a'] == 'a');

// The character of each byte in UTF-8, for the decoding of a text.
extern const std::array<Utf8Bytes, 256> fontCodePageUtf8;
// The character of each byte as RTF writes it in a Unicode font: the hex
// escape of its Windows-1252 byte ("\'e9" for the é of 0x82), or, for a
// letter that Windows-1252 lacks, the group "{\uc1\uN?}" that -u writes.
extern const std::array<RtfGroup, 256> fontCodePageRtf;

// The character that the font shows for one stored in a Word or
// OpenDocument text set in it: a symbol font's text is stored as U+F000 to
// U+F0FF (its byte in the low eight bits), an ANSI font's as the
// Windows-1252 character of its byte. Any other character is no byte of
// the font and stays as it is.
char32_t fontCharacterOf(char32_t stored);
