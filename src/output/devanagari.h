// The Devanagari writer: the letters of a region (the Unicode letters -u
// writes for its codes, and every other character it copies) written in
// Devanagari by the rules of Sanskrit orthography. The door
// (target_output.h) hands it each character of a region whose form is
// OutputForm::devanagariText; it holds back at most one syllable's pieces,
// a consonant and an a, whose letters depend on what comes next (kh, ai,
// the virama), and writes them once that is known.
#pragma once

#include <cstddef>
#include <cstdint>

#include "output_stream.h"

// Which coded regions a conversion writes in Devanagari: none, every one
// (a leading '=' dropped), or only those whose first character is '='
// (dropped).
enum class DevanagariRegions : std::uint8_t { none, every, marked };

// The letters of a region that have no Devanagari form, as typed, in the
// order they first appear: the first few, for the region's warning.
inline constexpr std::size_t keptFormlessLetters = 8;

// What the writer holds between the characters of a region. Part of the
// conversion state, which defines it and starts it afresh with the rest
// (engine/state.h), and which the engine empties at each region it opens
// in Devanagari: declared here, where its writer can see it.
struct DevanagariRow; // a row of the table of letters (devanagari.cpp)
struct DevanagariSyllable {
    const DevanagariRow *consonant;        // a consonant read and not yet written, or null
    const DevanagariRow *vowel;            // an a read and not yet written (ai, au may follow), or null
    bool slash;                            // a '/' read and not yet written (a second makes the double danda)
    char32_t formless[keptFormlessLetters]; // the letters without a Devanagari form, as typed
    std::uint8_t formlessCount;             // how many of them are kept
};
extern DevanagariSyllable devanagariSyllable;

// The font a document's Devanagari regions are set in unless
// --devanagari-font names another: one that every Windows since XP has, for
// which LibreOffice substitutes an installed Devanagari font.
inline constexpr const char *defaultDevanagariFont = "Mangal";

// Whether the region's letters are written as RTF's Unicode escapes (\uN?),
// a backslash as two, and every other ASCII character as itself: the
// notation of an office document's text, which its read-back takes in
// either output form, where a letter's UTF-8 bytes could be read as the
// font's codes. Part of the conversion state (engine/state.h).
extern bool devanagariAsEscapes;
// In that notation the characters below this one are marks of the office
// text that stand for nothing (the filler of a piece, the mark of a raw
// carriage return: formats/office_text.h): written where they stand, the
// word and its syllable going on across them.
inline constexpr char32_t firstCharacterOfOfficeText = 0x03;

// Writes the character `c`, read in a Devanagari region, or holds it for
// the next. `rest` is the room the output keeps after it (output_stream.h).
void writeDevanagari(OutputStream &stream, char32_t c, std::size_t rest);
// The region ends: what is held is written as at a word's end.
void endDevanagari(OutputStream &stream, std::size_t rest);
