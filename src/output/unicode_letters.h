// The Unicode letter of each target code: the one table of them, read by
// the Unicode output's writers (unicode_letters.cpp) and by the code page of
// the font, which decodes the font's bytes back to these letters.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

struct Letter {
    std::uint8_t code;
    char32_t codePoint;
};

// Target code -> the letter it stands for, two letters a row, the small
// one first, as the manual's letter table lists them. A dot, two dots, an
// underscore below, a macron over the vowels, an acute over s, a tilde over
// n, and the dot above for the n and m of ':' and '*' and for g: every
// letter has a precomposed code point.
inline constexpr Letter letters[] = {
    {224, 0x0101}, {226, 0x0100}, // ā Ā
    {185, 0x0113}, {195, 0x0112}, // ē Ē
    {227, 0x012B}, {228, 0x012A}, // ī Ī
    {186, 0x014D}, {196, 0x014C}, // ō Ō
    {229, 0x016B}, {230, 0x016A}, // ū Ū
    {164, 0x00F1}, {165, 0x00D1}, // ñ Ñ
    {247, 0x015B}, {248, 0x015A}, // ś Ś
    {243, 0x1E0D}, {244, 0x1E0C}, // ḍ Ḍ
    {205, 0x0121}, {217, 0x0120}, // ġ Ġ
    {254, 0x1E25}, {255, 0x1E24}, // ḥ Ḥ
    {204, 0x1E33}, {200, 0x1E32}, // ḳ Ḳ
    {235, 0x1E37}, {236, 0x1E36}, // ḷ Ḷ
    {252, 0x1E43}, {253, 0x1E42}, // ṃ Ṃ
    {245, 0x1E47}, {246, 0x1E46}, // ṇ Ṇ
    {231, 0x1E5B}, {232, 0x1E5A}, // ṛ Ṛ
    {249, 0x1E63}, {250, 0x1E62}, // ṣ Ṣ
    {241, 0x1E6D}, {242, 0x1E6C}, // ṭ Ṭ
    {237, 0x1E39}, {238, 0x1E38}, // ḹ Ḹ
    {233, 0x1E5D}, {234, 0x1E5C}, // ṝ Ṝ
    {215, 0x1E3B}, {239, 0x1E45}, // ḻ ṅ
    {173, 0x1E49}, {240, 0x1E44}, // ṉ Ṅ
    {159, 0x1E5F}, {167, 0x1E41}, // ṟ ṁ
};

// A code without a row cannot be written by the converter (the manual test
// checks that every code it writes has one); should one arrive, it is shown
// as a question mark rather than as a letter it does not mean.
inline constexpr char32_t noLetter = '?';

constexpr std::array<char32_t, 256> indexLetters()
{
    std::array<char32_t, 256> codePoints{};
    codePoints.fill(noLetter);
    for (const Letter &letter : letters)
        codePoints[letter.code] = letter.codePoint;
    return codePoints;
}

inline constexpr std::array<char32_t, 256> codePointOf = indexLetters();

// A letter as an RTF group, written whole like a Utf8Bytes entry.
struct RtfGroup {
    char bytes[15];
    std::uint8_t length;
};

// "{\uc1\uN?}" with N in decimal: the \uc1 makes a reader skip the '?'
// whatever count a writer left in force, and being inside the group it
// changes nothing after it.
constexpr RtfGroup rtfOf(char32_t c)
{
    RtfGroup group{};
    std::size_t n = 0;
    for (const char ch : {'{', '\\', 'u', 'c', '1', '\\', 'u'})
        group.bytes[n++] = ch;
    char digits[8] = {};
    std::size_t count = 0;
    for (std::uint32_t value = c; value != 0 || count == 0; value /= 10)
        digits[count++] = char('0' + value % 10);
    while (count > 0)
        group.bytes[n++] = digits[--count];
    group.bytes[n++] = '?';
    group.bytes[n++] = '}';
    group.length = std::uint8_t(n);
    return group;
}
