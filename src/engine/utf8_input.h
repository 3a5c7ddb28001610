// A text read as UTF-8 where it is (a text converted to UTF-8 text, -u):
// what the engine sees of it.
//
// A well-formed UTF-8 sequence (the shortest form, no surrogates, at most
// U+10FFFF) is one character. Outside coded regions it is copied as it is,
// so that the output there is the input. Inside a region the converter
// sees one byte for each character: one that Windows-1252 has as its
// Windows-1252 byte, so that it acts exactly as that byte does in a
// Windows-1252 text (â typed in a region is a long a); any other as
// opaqueByte, its bytes queued for the writer (output/opaque_characters.h),
// so that it takes part in no rule. A byte that begins no well-formed
// sequence is a Windows-1252 byte everywhere, as in a Windows-1252 text, so
// that such texts, and texts that mix both, convert as before.
//
// The bytes of a region are decoded in place in the input buffer when the
// region opens, up to the next '|' (stream.h, decodeRegionFrom), so that
// nothing after them moves. The start of a sequence that a read cuts is
// held back for the next read (stream.cpp), so that no buffer ends inside
// a sequence but the last one, whose cut sequence the end of the input
// decides: its bytes are Windows-1252 bytes.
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

// The longest start of a sequence a read may cut: all of it but its last byte.
inline constexpr std::size_t longestCutSequence = 3;

// How many of the `available` bytes at `at` (at least one) the character
// there takes: the length of the well-formed sequence it begins, or 1 where
// it begins none. The bytes past `available` count as no part of one.
std::size_t utf8CharacterLength(const unsigned char *at, std::size_t available);

// How many of the last bytes of the `count` at `bytes` (0 to
// longestCutSequence) begin a sequence that the bytes after them may
// complete, so that they cannot be decided yet.
std::size_t cutSequenceLength(const unsigned char *bytes, std::size_t count);

// The byte for the engine of the character of `length` bytes at `at`
// (utf8CharacterLength), which begins with a byte above 0x7F: its
// Windows-1252 byte, or opaqueByte with the character queued. A byte that
// begins no sequence stands for itself, and so does a 0x81 of the input,
// through the queue, as U+0081.
unsigned char engineByteOf(const unsigned char *at, std::size_t length);

// Decodes the bytes of [from, to) in place into the engine's bytes, one per
// character, which end at `to` as the bytes did, so that nothing after them
// moves; returns where they start. The bytes before that, left over, are
// made spaces, so that they hold no line end. A sequence that `to` cuts
// is no sequence.
unsigned char *decodeUtf8Before(unsigned char *from, unsigned char *to);
