// The XML scanner of office parts: it tells the document's text (the
// character data of the elements that hold it) from the markup, decodes
// the references in the text, and keeps every byte of markup as it was.
// It reads a piece at a time and never holds more than a name or a
// reference, whatever the size of the part. A document type definition is
// copied, never read: the only entities are XML's five.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// The character a reference (without its '&' and ';') stands for, one of
// XML's five or a character reference; 0 for anything else, and for a
// number that is no character XML can hold.
char32_t referenced(std::string_view name);

// Which elements hold the text.
enum class TextElements {
    wordRuns,       // w:t and w:delText, their own character data (.docx)
    openDocument,   // text:p and text:h, everything inside them (.odt)
};

struct XmlScanner {
    TextElements elements = TextElements::wordRuns;
    std::uint8_t state = 0;          // where in the markup the scan stands (xml_text.cpp)
    std::uint32_t depth = 0;         // elements open
    std::uint32_t textDepth = 0;     // the depth inside the element that holds text; 0 outside one
    unsigned char quote = 0;         // the quote of the attribute value being read
    bool emptyElement = false;       // the start tag being read ended in "/>"
    bool endTag = false;             // the tag being read is an end tag
    std::string name;                // the tag's name, as far as it was read
    std::string tag;                 // a start tag of a text element, for its xml:space
    std::string reference;           // a reference being read, after its '&'
    char32_t pending = 0;            // a UTF-8 character being read in text
    std::uint8_t pendingLeft = 0;    // its bytes still to come
    std::uint8_t pendingLength = 0;  // its length, which must be the shortest for it
    std::size_t matched = 0;         // how much of a closing delimiter was seen
    std::uint32_t nesting = 0;       // brackets open in a declaration
    std::uint64_t textBytes = 0;     // bytes of text read (UTF-8, references decoded)
    // Where the last escape written in the text begins and ends: set by
    // scanXml, cleared by the caller with the text it writes into.
    const unsigned char *escapeStart = nullptr, *escapeEnd = nullptr;

    // Set when the start tag of an element that holds text has been read;
    // the caller clears it.
    bool textElementBegan = false;
    // Where in the markup written its '>' stands, for an xml:space
    // attribute before it: npos where the tag has one (or holds no text of
    // its own).
    std::size_t spaceAttributeAt = std::string::npos;
    const char *fault = nullptr;     // why the part cannot be read
};

enum class ScanStop {
    inputUsed,  // every byte given was read
    textFull,   // the room for text is (nearly) full
    textEnded,  // text was written and markup follows
    fault,      // the part is no XML that can be converted: scanner.fault
};

// Reads from `in` (advanced) up to `end`: markup is appended to `markup`,
// text written in the engine's form (office_text.h) at `text` (advanced),
// which needs longestEncodedCharacter bytes of room before `textEnd` for
// each character.
ScanStop scanXml(XmlScanner &scanner, const unsigned char *&in, const unsigned char *end, std::string &markup,
                 unsigned char *&text, unsigned char *textEnd);

// The part has ended: null, or why it cannot be converted (inside a tag, a
// comment, a CDATA section, a character).
const char *endXml(const XmlScanner &scanner);

// Whether character data stands in an element that holds text.
inline bool inText(const XmlScanner &scanner)
{
    return scanner.textDepth != 0 &&
           (scanner.elements == TextElements::openDocument ? scanner.depth >= scanner.textDepth
                                                            : scanner.depth == scanner.textDepth);
}
