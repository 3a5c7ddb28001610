// The XML scanner of office parts: it tells the document's text (the
// character data of the elements that hold it) from the markup, decodes
// the references in the text, and keeps every byte of markup as it was.
// It reads a piece at a time and never holds more than a name or a
// reference, whatever the size of the part (or, for a reader of tags, one
// tag). A document type definition is copied, never read: the only
// entities are XML's five.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tracked_changes.h"

// The character a reference (without its '&' and ';') stands for, one of
// XML's five or a character reference; 0 for anything else, and for a
// number that is no character XML can hold.
char32_t referenced(std::string_view name);

// Where characters are written into XML: each place has its own set of
// characters that must stand as references (xmlReference, below).
enum class XmlPlace : std::uint8_t {
    text,          // character data
    doubleQuoted,  // an attribute value between '"'
    singleQuoted,  // an attribute value between '\''
};

// The characters that stand as references, by place: what a reader would
// take for markup ('&', '<', the quote that ends the value), or change on
// reading (a raw carriage return becomes a line feed, and in a value a
// tab, line feed or carriage return becomes a space). A '>' is markup only
// after "]]" in text; it is written as a reference everywhere, so that no
// writer needs to look behind it.
struct XmlEscapeRow {
    char c;
    const char *at[3]; // by XmlPlace; null: written as it is
};
inline constexpr XmlEscapeRow xmlEscapes[] = {
    // character   text      "value"    'value'
    {'&',         {"&amp;",  "&amp;",   "&amp;"}},
    {'<',         {"&lt;",   "&lt;",    "&lt;"}},
    {'>',         {"&gt;",   "&gt;",    "&gt;"}},
    {'"',         {nullptr,  "&quot;",  nullptr}},
    {'\'',        {nullptr,  nullptr,   "&apos;"}},
    {'\t',        {nullptr,  "&#9;",    "&#9;"}},
    {'\n',        {nullptr,  "&#10;",   "&#10;"}},
    {'\r',        {"&#13;",  "&#13;",   "&#13;"}},
};

// Each ASCII character's row of xmlEscapes, plus one; 0 for none.
inline constexpr std::array<std::uint8_t, 128> xmlEscapeRowOf = [] {
    std::array<std::uint8_t, 128> rowOf{};
    for (std::size_t row = 0; row < std::size(xmlEscapes); ++row)
        rowOf[static_cast<unsigned char>(xmlEscapes[row].c)] = static_cast<std::uint8_t>(row + 1);
    return rowOf;
}();

// The reference that `c` stands as at `place`; null where it is written as
// it is (every character above ASCII included).
constexpr const char *xmlReference(char32_t c, XmlPlace place)
{
    const std::size_t row = c < 0x80 ? xmlEscapeRowOf[c] : 0;
    return row == 0 ? nullptr : xmlEscapes[row - 1].at[static_cast<std::size_t>(place)];
}

// Appends `c` in UTF-8 as it must stand at `place`.
void appendXmlEscaped(char32_t c, XmlPlace place, std::string &out);
// The same for each character of a UTF-8 text.
std::string xmlEscaped(std::string_view utf8, XmlPlace place);

// Which elements hold the text.
enum class TextElements {
    wordRuns,       // w:t and w:delText, their own character data (.docx)
    openDocument,   // text:p and text:h, everything inside them (.odt)
};

// A start, end or empty-element tag, as scanXmlTags hands it over: its
// bytes as read, '<' to '>', and where its parts stand in them.
struct XmlAttribute {
    std::size_t nameBegin = 0, nameEnd = 0;
    std::size_t valueBegin = 0, valueEnd = 0; // the value's bytes, quotes left out
};

struct XmlTag {
    std::string bytes;
    std::size_t nameEnd = 0; // the name runs from after "<" or "</" to here
    bool end = false, empty = false;
    std::vector<XmlAttribute> attributes; // in their order; a value needs its quotes to be one
};

// What a tag just read means to the stories of the document (the engine's
// scan only, scanXml): set at the tag's '>', where the scan stops with
// ScanStop::element for the caller to act; cleared by the caller.
enum class TagEvent : std::uint8_t {
    none,
    standIn,        // an element that shows something: a character of its own (a tab, a break, an anchor)
    paragraphEnds,  // a paragraph ends
    storyStart,     // a story of its own begins, inside whatever story holds it (XmlScanner::story)
    storyEnd,
    copyStart,      // the second copy of what an mc:AlternateContent holds (mc:Fallback) begins
    copyEnd,
};

// The kinds of story: each is converted as a stream of its own.
enum class StoryKind : std::uint8_t { body, header, footer, footnote, endnote, note, comment, textBox };

struct ElementRow; // what an element means (xml_text.cpp)

struct XmlScanner {
    TextElements elements = TextElements::wordRuns;
    TagEvent event = TagEvent::none; // what the tag just read means (TagEvent)
    StoryKind story = StoryKind::body; // the kind of the story a storyStart begins
    std::uint32_t paragraphs = 0;    // the paragraphs begun so far
    const ElementRow *element = nullptr; // the tag being read: its element's row (xml_text.cpp), null for none
    // The engine is in a coded region (set by the caller): a stand-in and a
    // paragraph's end, which only end what waits in one, are events only
    // then.
    bool inRegion = false;
    // The depth of an element whose content is no document text (a list's
    // generated number, a drawing's title, a paragraph's properties); 0
    // outside one. Inside it no tag means anything either.
    std::uint32_t skipDepth = 0;
    // For a reader of tags (scanXmlTags): the content of such elements is
    // markup to it too, as the engine's scan reads it (the look at an
    // output for regions still to convert).
    bool skipsNoText = false;
    TrackedChangeState changes;      // the changes around the tag being read (tracked_changes.h)
    std::uint8_t state = 0;          // where in the markup the scan stands (xml_text.cpp)
    std::uint32_t depth = 0;         // elements open
    std::uint32_t textDepth = 0;     // the depth inside the element that holds text; 0 outside one
    unsigned char quote = 0;         // the quote of the attribute value being read
    bool emptyElement = false;       // the start tag being read ended in "/>"
    bool endTag = false;             // the tag being read is an end tag
    std::string name;                // the tag's name, as far as it was read
    bool keepsTag = false;           // a text element's start tag is being read, looked at for an xml:space
    std::uint8_t spaceMatched = 0;   // how much of "xml:space" its last bytes match
    bool tagHasSpace = false;        // it holds "xml:space"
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

    // A reader of tags (scanXmlTags): the tag being read, and the text
    // handed over last.
    XmlTag heldTag;
    std::size_t tokenBegin = 0;      // the word before an attribute's '=', in the tag
    std::size_t tokenEnd = 0;        // its end; tokenBegin where none has begun since the last value
    char32_t character = 0;          // the one character the text stands for; 0: ASCII, each byte itself
    std::size_t textAt = 0;          // where in the markup the text's bytes as read begin
    bool textInCdata = false;        // the text stands in a CDATA section
};

enum class ScanStop {
    inputUsed,  // every byte given was read
    textFull,   // the room for text is (nearly) full
    textEnded,  // text was written and markup follows
    fault,      // the part is no XML that can be converted: scanner.fault
    element,    // a tag that means something to the stories was read: scanner.event
    tagRead,    // scanXmlTags: a tag is in scanner.heldTag
    textRead,   // scanXmlTags: text ends the markup
};

// Reads from `in` (advanced) up to `end`: markup is appended to `markup`,
// text written in the engine's form (office_text.h) at `text` (advanced),
// which needs longestEncodedCharacter bytes of room before `textEnd` for
// each character.
ScanStop scanXml(XmlScanner &scanner, const unsigned char *&in, const unsigned char *end, std::string &markup,
                 unsigned char *&text, unsigned char *textEnd);

// Reads as scanXml does, for a reader that takes the tags whole and may
// change them (the font's rewrite, office_fonts.h): every byte but a tag's
// goes to `markup` as read, text included. Stops after a start, end or
// empty-element tag (tagRead: it is in scanner.heldTag, not in `markup`; a
// tag longer than 4 MiB is refused), and after text (textRead: its bytes
// as read end `markup` from scanner.textAt: a run of ASCII, or one
// character above it or one reference, scanner.character; in a CDATA
// section its ']', '<' and '&' are markup). Text is the character data of
// the elements that hold it, as for scanXml.
ScanStop scanXmlTags(XmlScanner &scanner, const unsigned char *&in, const unsigned char *end, std::string &markup);

// A tag's name and an attribute's, as they stand in its bytes.
std::string_view nameOf(const XmlTag &tag);
std::string_view attributeName(const XmlTag &tag, const XmlAttribute &attribute);
// The tag's attribute of that name; null where it has none.
const XmlAttribute *findAttribute(const XmlTag &tag, std::string_view name);
// The value of the attribute of that name, its references decoded; empty
// where the tag has none.
std::string attributeValue(const XmlTag &tag, std::string_view name);
// Replaces an attribute's value with `raw` (markup as it is to stand) or
// takes the attribute out with the space before it; the positions of the
// tag's other parts follow.
void replaceAttributeValue(XmlTag &tag, const XmlAttribute &attribute, std::string_view raw);
// Where an attribute's value stands: between the quotes it has.
XmlPlace placeOf(const XmlTag &tag, const XmlAttribute &attribute);
void eraseAttribute(XmlTag &tag, const XmlAttribute &attribute);

// The part has ended: null, or why it cannot be converted (inside a tag, a
// comment, a CDATA section, a character).
const char *endXml(const XmlScanner &scanner);

// Whether character data stands in an element that holds text.
inline bool inText(const XmlScanner &scanner)
{
    return scanner.textDepth != 0 && scanner.skipDepth == 0 &&
           (scanner.elements == TextElements::openDocument ? scanner.depth >= scanner.textDepth
                                                            : scanner.depth == scanner.textDepth);
}
