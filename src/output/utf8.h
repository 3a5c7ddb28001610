// UTF-8, read and written: the one decoder and the one encoder that every
// reader and writer of the program goes through (the text read as UTF-8,
// the XML of office documents, font names given on the command line, the
// UTF-8 text output and its tables). The engine's chunk copies
// (engine/plain_copy_utf8.h) are fast paths of these, built on the same
// table and checked against it when compiling.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

// The well-formed UTF-8 byte sequences, as the Unicode standard tables them
// (chapter 3, "Well-Formed UTF-8 Byte Sequences"): the lead bytes, the range
// of the byte after them, and the sequence's length. Every further byte is
// 80-BF. The ranges of the second byte shut out the overlong forms (E0, F0),
// the surrogates (ED) and what lies above U+10FFFF (F4); C0, C1 and F5-FF
// lead nothing.
struct WellFormedRow {
    std::uint8_t leadFirst, leadLast, secondFirst, secondLast, length;
};

inline constexpr WellFormedRow wellFormed[] = {
    {0xC2, 0xDF, 0x80, 0xBF, 2},
    {0xE0, 0xE0, 0xA0, 0xBF, 3},
    {0xE1, 0xEC, 0x80, 0xBF, 3},
    {0xED, 0xED, 0x80, 0x9F, 3},
    {0xEE, 0xEF, 0x80, 0xBF, 3},
    {0xF0, 0xF0, 0x90, 0xBF, 4},
    {0xF1, 0xF3, 0x80, 0xBF, 4},
    {0xF4, 0xF4, 0x80, 0x8F, 4},
};

// The row of each byte that leads a sequence; length 0 for every other.
struct Utf8Lead {
    std::uint8_t secondFirst = 0, secondLast = 0, length = 0;
};

constexpr std::array<Utf8Lead, 256> indexUtf8Leads()
{
    std::array<Utf8Lead, 256> leads{};
    for (const WellFormedRow &row : wellFormed)
        for (unsigned lead = row.leadFirst; lead <= row.leadLast; ++lead)
            leads[lead] = {row.secondFirst, row.secondLast, row.length};
    return leads;
}

inline constexpr std::array<Utf8Lead, 256> utf8Leads = indexUtf8Leads();

// The longest sequence, and the longest start of one a read may cut: all
// of it but its last byte.
inline constexpr std::size_t longestUtf8Sequence = 4;
inline constexpr std::size_t longestCutSequence = longestUtf8Sequence - 1;

constexpr bool isContinuation(unsigned char byte)
{
    return byte >= 0x80 && byte <= 0xBF;
}

// Whether `byte` may follow the lead of `lead`'s row as the sequence's
// second byte.
constexpr bool isSecondOf(const Utf8Lead &lead, unsigned char byte)
{
    return byte >= lead.secondFirst && byte <= lead.secondLast;
}

// How many of the `available` bytes at `at` (at least one) the character
// there takes: the length of the well-formed sequence it begins, or 1 where
// it begins none, so that the byte stands alone (ASCII, and a byte that
// each reader takes as its own: a Windows-1252 byte, a fault). The bytes
// past `available` count as no part of one.
constexpr std::size_t utf8CharacterLength(const unsigned char *at, std::size_t available)
{
    const Utf8Lead lead = utf8Leads[at[0]];
    if (lead.length == 0 || available < lead.length || !isSecondOf(lead, at[1]))
        return 1;
    for (std::size_t i = 2; i < lead.length; ++i)
        if (!isContinuation(at[i]))
            return 1;
    return lead.length;
}

// The scalar value of the well-formed sequence of `length` bytes at `at`
// (utf8CharacterLength).
constexpr char32_t utf8CodePoint(const unsigned char *at, std::size_t length)
{
    char32_t c = length == 1 ? at[0] : at[0] & (0x7Fu >> length);
    for (std::size_t i = 1; i < length; ++i)
        c = c << 6 | (at[i] & 0x3Fu);
    return c;
}

// How many of the last bytes of the `count` at `bytes` (0 to
// longestCutSequence) begin a sequence that the bytes after them may
// complete, so that they cannot be decided yet.
std::size_t cutSequenceLength(const unsigned char *bytes, std::size_t count);

// A character read a byte at a time, for a reader whose input comes in
// pieces that may cut one (the XML scanner's): `value` holds the lead
// byte until the second comes and then the bits read, `left` the bytes
// still to come (0 between characters), `length` the character's length.
// Each byte is taken as utf8CharacterLength takes it, so that the two
// find the same characters and the same faults.
enum class Utf8Step { broken, more, complete };

constexpr Utf8Step takeUtf8Byte(char32_t &value, std::uint8_t &left, std::uint8_t &length, unsigned char byte)
{
    if (left == 0) {
        const Utf8Lead lead = utf8Leads[byte];
        if (lead.length == 0)
            return Utf8Step::broken;
        value = byte;
        length = lead.length;
        left = std::uint8_t(lead.length - 1);
        return Utf8Step::more;
    }
    if (left == length - 1) {
        const auto leadByte = static_cast<unsigned char>(value);
        if (!isSecondOf(utf8Leads[leadByte], byte)) {
            left = 0;
            return Utf8Step::broken;
        }
        value = leadByte & (0x7Fu >> length);
    } else if (!isContinuation(byte)) {
        left = 0;
        return Utf8Step::broken;
    }
    value = value << 6 | (byte & 0x3Fu);
    return --left == 0 ? Utf8Step::complete : Utf8Step::more;
}

// The length of the UTF-8 form of the scalar value `c`.
constexpr std::size_t utf8Length(char32_t c)
{
    return c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
}

// Writes the UTF-8 form of the scalar value `c` at `out` (room for
// utf8Length(c) bytes of any byte type); returns the position after it.
template <typename Byte>
constexpr Byte *encodeUtf8(char32_t c, Byte *out)
{
    const std::size_t length = utf8Length(c);
    if (length == 1) {
        *out = static_cast<Byte>(c);
        return out + 1;
    }
    // The lead's marker is as many top bits as the form has bytes.
    const unsigned marker = (0xFF00u >> length) & 0xFFu;
    out[0] = static_cast<Byte>(marker | (c >> (6 * (length - 1))));
    for (std::size_t i = 1; i < length; ++i)
        out[i] = static_cast<Byte>(0x80u | ((c >> (6 * (length - 1 - i))) & 0x3Fu));
    return out + length;
}
