// The text of an office document as the engine reads and writes it.
//
// The engine converts RTF and Windows-1252 text. An office part's text
// (Unicode characters) is handed to it in RTF's own notation, so that every
// character acts exactly as it would in the document's RTF save: a
// character Windows-1252 has, above ASCII, as its hex escape \'xy; a
// backslash as \\ (copied, taking nothing after it); any other character as
// a Unicode escape \uN? that no table has a row for, which the engine
// copies as read and no rule takes. The engine's output is read back the
// same way (escapes, the font's bytes as Windows-1252 characters, or UTF-8
// letters), and written as XML character data.
#pragma once

#include <cstddef>
#include <string>

// The most bytes one character becomes: \u1114111?
inline constexpr std::size_t longestEncodedCharacter = 10;

// The engine decides an escape by looking up to this many bytes past its
// backslash (a Unicode escape, a curly quote before its letter). Near the
// end of a piece of text, where markup follows, it would read the next
// piece to see them, and write what it decides after the markup: the piece
// is filled up to that many bytes after its last backslash with a byte
// that no XML text holds, which the engine copies in every state and the
// read-back drops.
inline constexpr std::size_t escapeLookahead = 14;
inline constexpr unsigned char pieceFiller = 0x01;

// A carriage return that stands as itself in the XML, not as a reference,
// is handed over after this byte (which no XML text holds and the engine
// copies in every state): the read-back writes it raw again, where a
// reference would be taken as a carriage return of the text.
inline constexpr unsigned char rawReturn = 0x02;

// An element that shows something (a tab, a break, a symbol, an anchor)
// stands in the text as this byte, which no XML text holds (a control
// character of the text goes as its escape) and which the engine copies in
// every state, taking part in no rule: it ends a waiting vowel or mark as a
// space does. The read-back drops it: the element is written back where it
// stood, in the markup.
inline constexpr unsigned char elementStandIn = 0x03;
// A paragraph's end stands as this byte and a line feed, which no sequence
// and no waiting vowel crosses and which a region still open there is
// warned of at; the read-back drops both.
inline constexpr unsigned char paragraphEndMark = 0x04;
// The control characters below this one stand for the office text's own
// marks (the filler, a raw carriage return, the stand-in, the paragraph's
// end): the same character in the text goes to the engine as its escape.
inline constexpr unsigned char firstUnmarkedControl = paragraphEndMark + 1;

// Appends the UTF-8 form of `c` to `text`.
void appendUtf8(char32_t c, std::string &text);

// Writes the engine's form of `c` at `out`; returns the position after it.
unsigned char *encodeCharacter(char32_t c, unsigned char *out);

// Appends the characters that `size` bytes in the engine's form stand for
// (as encodeCharacter wrote them, a piece of a part's text), in UTF-8 as
// typed, for a message: a stand-in and a paragraph's end as spaces, the
// other marks left out.
void appendTypedText(const unsigned char *bytes, std::size_t size, std::string &text);

// How the engine wrote the bytes it did not take from an escape.
enum class ConvertedBytes {
    windows1252, // font codes: each byte the Windows-1252 character of its value
    utf8,        // Unicode letters: UTF-8
};

// Reads the engine's output back a piece at a time: a construct cut
// between two pieces is held until the next.
struct ConvertedTextReader {
    ConvertedBytes bytes = ConvertedBytes::windows1252;
    unsigned char held[16] = {};
    std::size_t heldCount = 0;
};

// Appends the XML character data of `size` more bytes of output to `text`.
void readConvertedText(ConvertedTextReader &reader, const unsigned char *bytes, std::size_t size, std::string &text);
// The end of the output: what is still held is written as it stands.
void endConvertedText(ConvertedTextReader &reader, std::string &text);
