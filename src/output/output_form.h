// The forms in which the output can be written, and how much longer than
// the input each can make it. The conversion state holds the one chosen for
// a run (engine/state.h), and the engine hands it to the writers here.
#pragma once

#include <cstddef>
#include <cstdint>

enum class OutputForm : std::uint8_t {
    fontCodes, // each target code as the font's byte, every copied byte as read
    utf8Text,  // each target code as its letter in UTF-8, every copied byte decoded from Windows-1252 (opaque_characters.h)
    rtfGroups, // each target code as an RTF group {\uc1\uN?}, every copied byte as read
    devanagariText, // a region of UTF-8 text written in Devanagari: its letters and copied characters through devanagari.h
    devanagariRtf,  // a region of an RTF document written in Devanagari: Unicode escapes set in its font, the markup kept (devanagari.h)
};

// The most bytes one input byte can become. In font codes nothing grows.
// In UTF-8 a copied byte becomes at most three bytes (the € of 0x80 is
// E2 82 AC), and a letter, taken from at least one input byte, at most
// three. In RTF a letter typed as one byte (â, ñ) becomes a group of up to
// thirteen bytes, {\uc1\u7789?}; copied bytes stay as they are.
inline constexpr std::size_t utf8LetterLongest = 3;
inline constexpr std::size_t rtfGroupLongest = 13;
// In Devanagari a letter typed as one byte becomes at most a consonant and
// its virama, six bytes; one typed as two (.k) a consonant, its nukta and
// the virama, nine. Every write of it makes room for itself (devanagari.h),
// one region at a time; the form is never a document's own. In RTF the
// same letters are Unicode escapes, and every write makes room for itself
// there too.
inline constexpr std::size_t devanagariLongest = 6;

constexpr std::size_t outputGrowth(OutputForm form)
{
    switch (form) {
    case OutputForm::fontCodes:
        return 1;
    case OutputForm::utf8Text:
        return utf8LetterLongest;
    case OutputForm::rtfGroups:
        return rtfGroupLongest;
    case OutputForm::devanagariText:
    case OutputForm::devanagariRtf:
        return devanagariLongest;
    }
    return rtfGroupLongest;
}

// A character of a UTF-8 text that Windows-1252 lacks stands in the input
// buffer as one byte (opaque_characters.h) and comes out as the up to four
// bytes it was read from: never more than were read, but up to four per
// byte of the buffer.
inline constexpr std::size_t utf8CharacterLongest = 4;
static_assert(outputGrowth(OutputForm::utf8Text) <= utf8CharacterLongest);

// The most bytes per byte of the input buffer that a run written at a held
// position makes (the engine's plain copies and region letters, which make
// room for a whole input buffer's worth at once): every byte of font codes,
// of UTF-8 text (whose characters without a Windows-1252 byte stand in the
// buffer as one byte each), and the copied bytes of RTF, whose letters, the
// one output that grows more, go through the door one at a time and make
// room each.
constexpr std::size_t runGrowth(OutputForm form)
{
    switch (form) {
    case OutputForm::fontCodes:
        return 1;
    case OutputForm::utf8Text:
        return utf8CharacterLongest;
    case OutputForm::rtfGroups:
        return 1;
    case OutputForm::devanagariText:
    case OutputForm::devanagariRtf:
        return 1; // no run is written at a held position in them
    }
    return utf8CharacterLongest;
}

inline constexpr std::size_t maxRunGrowth = utf8CharacterLongest;
static_assert(runGrowth(OutputForm::fontCodes) <= maxRunGrowth && runGrowth(OutputForm::utf8Text) <= maxRunGrowth &&
              runGrowth(OutputForm::rtfGroups) <= maxRunGrowth);
