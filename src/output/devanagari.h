// The Devanagari writer: the letters of a region (the Unicode letters -u
// writes for its codes, and every other character it copies) written in
// Devanagari by the rules of Sanskrit orthography. The door
// (target_output.h) hands it each character of a region whose form is
// OutputForm::devanagariText, and each byte of one whose form is
// OutputForm::devanagariRtf to the RTF reader (devanagari_rtf.cpp), which
// hands it the characters those bytes show and keeps the markup. It holds
// back at most one syllable's pieces, a consonant and an a, whose letters
// depend on what comes next (kh, ai, the virama), and writes them once
// that is known.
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
    bool afterVowel;                       // a vowel was written last: a following ṃ or ḥ is of its syllable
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

// What the RTF reader of a Devanagari region holds between its bytes, in
// the same conversion state, emptied at each region as the syllable is.
// A piece is a control word with its number and delimiter, a control
// symbol, a hex escape, a Unicode escape with its fallback, or a byte; a
// longer control word than `piece` holds is markup written in parts.
// Markup (a group, formatting, a destination) read inside a syllable is
// held and written at the syllable's end, so that no formatting change
// splits a syllable (a reader would shape its parts apart); past `markup`
// it is written where it stands.
inline constexpr std::size_t devanagariRtfPiece = 40;
inline constexpr std::size_t devanagariRtfMarkup = 512;
struct DevanagariRtf {
    std::uint8_t reading;                    // what the piece read so far is (devanagari_rtf.cpp)
    std::uint8_t pieceLength;                // its bytes, as read
    unsigned char piece[devanagariRtfPiece];
    char32_t escaped;                        // the character of a \uN whose fallback is read
    std::uint8_t escapeLength;               // the bytes of that escape in the piece, before its fallback
    std::uint16_t markupLength;              // the markup held for the syllable's end
    unsigned char markup[devanagariRtfMarkup];
    bool runOpen;                            // a group that selects the Devanagari font is open in the output
    bool groupStart;                         // the last piece opened a group: a \* makes it a destination
    std::int32_t depth;                      // the groups opened in the region less those closed
    std::int32_t destination;                // the depth of a destination being read (it shows nothing), 0 for none
};
extern DevanagariRtf devanagariRtfState;
// The number of the Devanagari font in the RTF document's font table,
// which the document's header was given (formats/devanagari_font.h).
extern long devanagariRtfFont;

// Writes the character `c`, read in a Devanagari region, or holds it for
// the next. `rest` is the room the output keeps after it (output_stream.h).
void writeDevanagari(OutputStream &stream, char32_t c, std::size_t rest);
// The region ends: what is held is written as at a word's end (in RTF the
// markup held after it, and the font's group closed).
void endDevanagari(OutputStream &stream, std::size_t rest);

// For the RTF reader, the piece it has read (devanagariRtfState.piece): markup,
// held to the syllable's end or written; or a break that shows (a
// paragraph's, a cell's), which ends the word and is written outside the
// font's group.
void writeDevanagariMarkup(OutputStream &stream, std::size_t rest);
void writeDevanagariBreak(OutputStream &stream, std::size_t rest);
// The RTF reader: a copied byte of a Devanagari region of an RTF document,
// and a letter the converter decided on there. Defined in the engine,
// beside the reader of RTF's pieces it reads by (engine/devanagari_rtf.cpp).
void readDevanagariRtf(OutputStream &stream, unsigned char byte, std::size_t rest);
// The region ends: the piece being read is complete as it stands.
void endDevanagariRtf(OutputStream &stream, std::size_t rest);
void writeDevanagariRtfLetter(OutputStream &stream, char32_t letter, std::size_t rest);
