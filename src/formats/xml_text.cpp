#include "xml_text.h"

#include <cstring>
#include <optional>
#include <string_view>

#include "office_text.h"
#include "output/utf8.h"

namespace {

enum State : std::uint8_t {
    content,     // character data
    reference,   // after '&' in character data
    tagStart,    // after '<'
    tagName,     // the name of a start or end tag
    attributes,  // the rest of a tag, up to its '>'
    attributeReference, // after '&' in an attribute value
    bang,        // after "<!": a comment, a CDATA section or a declaration
    comment,     // up to "-->"
    cdata,       // up to "]]>"
    textCdata,   // a CDATA section in text: its content is text, up to "]]>"
    declaration, // up to its '>', quotes and brackets skipped
    instruction, // a processing instruction, up to "?>"
};

// Longer names and references are none of those looked for.
constexpr std::size_t longestName = 32;
constexpr std::size_t longestReference = 10; // "#x10FFFF" and its like
constexpr std::string_view spaceName = "xml:space";
// A reader of tags holds each one whole: a tag longer than this is refused
// rather than held, as no writer makes one.
constexpr std::size_t longestTag = 4 * 1024 * 1024;
constexpr std::size_t none = std::string::npos;

const char *const notUtf8 = "is not UTF-8 text";
const char *const foreignEntity = "holds an entity reference other than XML's own (&amp; &lt; &gt; &quot; &apos; &#N;)";

} // namespace

// What an element means to the stories of a document, beyond holding text.
enum class Role : std::uint8_t {
    text,      // holds text, and means nothing else
    standIn,   // shows something: a character of its own in the text
    citation,  // a note's citation: a character of its own, its content no text
    noText,    // its content is no document text
    paragraph, // a paragraph: its end is a line end
    story,     // a story of its own (its kind in the row)
    copy,      // the second copy of an mc:AlternateContent, of the same stories
    change,    // an element of a tracked change (tracked_changes.h)
    markProperties, // a paragraph's properties, where its end may be deleted (tracked_changes.h)
};

struct ElementRow {
    std::string_view name;
    Role role;
    StoryKind story;
    bool holdsText = false; // its character data is the document's text (TextElements)
};

namespace {

// The elements that mean something, of each kind of document. Markup that
// shows nothing (runs and their properties, proofing marks, bookmarks, the
// ends of comment ranges, field boundaries, smart tags, content controls,
// hyperlinks, soft page breaks) has no row: it stays invisible. A field's
// instruction (w:instrText) is no text element at all.
constexpr ElementRow wordElements[] = {
    {"w:t",                     Role::text,      StoryKind::body, true},
    {"w:delText",               Role::text,      StoryKind::body, true},
    {"w:tab",                   Role::standIn,   StoryKind::body},
    {"w:ptab",                  Role::standIn,   StoryKind::body},
    {"w:br",                    Role::standIn,   StoryKind::body},
    {"w:cr",                    Role::standIn,   StoryKind::body},
    {"w:sym",                   Role::standIn,   StoryKind::body},
    {"w:noBreakHyphen",         Role::standIn,   StoryKind::body},
    {"w:softHyphen",            Role::standIn,   StoryKind::body},
    {"w:footnoteReference",     Role::standIn,   StoryKind::body},
    {"w:endnoteReference",      Role::standIn,   StoryKind::body},
    {"w:commentReference",      Role::standIn,   StoryKind::body},
    {"w:drawing",               Role::standIn,   StoryKind::body},
    {"w:pict",                  Role::standIn,   StoryKind::body},
    {"w:object",                Role::standIn,   StoryKind::body},
    {"w:footnoteRef",           Role::standIn,   StoryKind::body},
    {"w:endnoteRef",            Role::standIn,   StoryKind::body},
    {"w:annotationRef",         Role::standIn,   StoryKind::body},
    {"w:separator",             Role::standIn,   StoryKind::body},
    {"w:continuationSeparator", Role::standIn,   StoryKind::body},
    {"w:tabs",                  Role::noText,    StoryKind::body}, // a paragraph's tab stops, each a w:tab
    {"w:p",                     Role::paragraph, StoryKind::body},
    {"w:footnote",              Role::story,     StoryKind::footnote},
    {"w:endnote",               Role::story,     StoryKind::endnote},
    {"w:comment",               Role::story,     StoryKind::comment},
    {"w:txbxContent",           Role::story,     StoryKind::textBox},
    {"mc:Fallback",             Role::copy,      StoryKind::body},
    {"w:del",                   Role::change,    StoryKind::body},
    {"w:ins",                   Role::change,    StoryKind::body},
    {"w:moveFrom",              Role::change,    StoryKind::body},
    {"w:moveTo",                Role::change,    StoryKind::body},
    {"w:pPr",                   Role::markProperties, StoryKind::body},
};
constexpr ElementRow openDocumentElements[] = {
    {"text:tab",             Role::standIn,   StoryKind::body},
    {"text:line-break",      Role::standIn,   StoryKind::body},
    {"text:s",               Role::standIn,   StoryKind::body},
    {"draw:frame",           Role::standIn,   StoryKind::body},
    {"text:note-citation",   Role::citation,  StoryKind::body},
    {"text:number",          Role::noText,    StoryKind::body},
    {"svg:title",            Role::noText,    StoryKind::body},
    {"svg:desc",             Role::noText,    StoryKind::body},
    {"dc:creator",           Role::noText,    StoryKind::body}, // a comment's author and date
    {"dc:date",              Role::noText,    StoryKind::body},
    {"meta:creator-initials",Role::noText,    StoryKind::body},
    {"meta:date-string",     Role::noText,    StoryKind::body},
    {"text:p",               Role::paragraph, StoryKind::body, true},
    {"text:h",               Role::paragraph, StoryKind::body, true},
    {"text:note-body",       Role::story,     StoryKind::note},
    {"office:annotation",    Role::story,     StoryKind::comment},
    {"draw:text-box",        Role::story,     StoryKind::textBox},
    {"style:header",         Role::story,     StoryKind::header},
    {"style:header-left",    Role::story,     StoryKind::header},
    {"style:header-first",   Role::story,     StoryKind::header},
    {"style:footer",         Role::story,     StoryKind::footer},
    {"style:footer-left",    Role::story,     StoryKind::footer},
    {"style:footer-first",   Role::story,     StoryKind::footer},
    {"text:tracked-changes", Role::change,    StoryKind::body},
    {"text:change",          Role::change,    StoryKind::body},
    {"text:change-start",    Role::change,    StoryKind::body},
    {"text:change-end",      Role::change,    StoryKind::body},
};

// Every tag is looked up, in the scan's loop, once its name is read: a
// name goes straight to the one row it can be by a hash of its length and
// three of its bytes, into a slot that no two rows of a table share
// (checked when compiling), and that the common names of runs and their
// properties (w:r, w:rPr, w:rFonts) mostly leave alone.
constexpr std::size_t elementSlots = 256;

constexpr std::size_t slotOf(std::string_view name)
{
    return (name.size() * 10 + static_cast<unsigned char>(name.back()) * 20 +
            static_cast<unsigned char>(name[name.size() / 2]) + static_cast<unsigned char>(name[2]) * 3) %
           elementSlots;
}

// Each slot's row of `rows`, plus one; 0 for none. `collides` where two
// rows would share a slot.
struct ElementIndex {
    std::uint8_t rowOf[elementSlots]{};
    bool collides = false;
};

template <std::size_t count>
constexpr ElementIndex indexOf(const ElementRow (&rows)[count])
{
    ElementIndex index;
    for (std::size_t row = 0; row < count; ++row) {
        std::uint8_t &slot = index.rowOf[slotOf(rows[row].name)];
        index.collides = index.collides || slot != 0;
        slot = static_cast<std::uint8_t>(row + 1);
    }
    return index;
}

constexpr ElementIndex wordIndex = indexOf(wordElements);
constexpr ElementIndex openDocumentIndex = indexOf(openDocumentElements);
static_assert(!wordIndex.collides && !openDocumentIndex.collides, "each element needs a slot of its own");

template <std::size_t count>
[[gnu::always_inline]] inline const ElementRow *findRow(const ElementRow (&rows)[count], const ElementIndex &index,
                                                        const std::string &name)
{
    const std::size_t size = name.size();
    if (size < 3)
        return nullptr;
    const std::uint8_t row = index.rowOf[slotOf(name)];
    if (row == 0 || rows[row - 1].name.size() != size)
        return nullptr;
    // The names are short: compared in place, without a call.
    const char *const a = rows[row - 1].name.data(), *const b = name.data();
    for (std::size_t i = 2; i < size; ++i)
        if (a[i] != b[i])
            return nullptr;
    return a[0] == b[0] && a[1] == b[1] ? &rows[row - 1] : nullptr;
}

// The tag's name has been read: its row, for all that asks what it is.
[[gnu::always_inline]] inline void findElement(XmlScanner &scanner)
{
    scanner.element = scanner.elements == TextElements::wordRuns
                          ? findRow(wordElements, wordIndex, scanner.name)
                          : findRow(openDocumentElements, openDocumentIndex, scanner.name);
}

[[gnu::always_inline]] inline bool holdsText(const XmlScanner &scanner)
{
    return scanner.element != nullptr && scanner.element->holdsText;
}

// The tag just read, at its '>': what it means to the stories, and where
// the content of an element without text begins and ends.
[[gnu::always_inline]] inline void noteTag(XmlScanner &scanner)
{
    if (scanner.skipDepth != 0) {
        if (scanner.endTag && scanner.depth < scanner.skipDepth)
            scanner.skipDepth = 0;
        return;
    }
    const ElementRow *row = scanner.element;
    if (row == nullptr)
        return;
    const bool start = !scanner.endTag, empty = start && scanner.emptyElement;
    switch (row->role) {
    case Role::standIn:
        if (start && scanner.inRegion)
            scanner.event = TagEvent::standIn;
        break;
    case Role::citation:
        if (start && scanner.inRegion)
            scanner.event = TagEvent::standIn;
        if (start && !empty)
            scanner.skipDepth = scanner.depth;
        break;
    case Role::noText:
        if (start && !empty)
            scanner.skipDepth = scanner.depth;
        break;
    case Role::markProperties:
        noteParagraphProperties(scanner.changes, scanner.endTag, empty, scanner.depth);
        break;
    case Role::paragraph:
        if (start)
            ++scanner.paragraphs;
        else if (scanner.inRegion)
            scanner.event = TagEvent::paragraphEnds;
        break;
    case Role::story:
        if (!empty) {
            scanner.event = start ? TagEvent::storyStart : TagEvent::storyEnd;
            scanner.story = row->story;
        }
        break;
    case Role::copy:
        if (!empty)
            scanner.event = start ? TagEvent::copyStart : TagEvent::copyEnd;
        break;
    case Role::text:
    case Role::change:
        break;
    }
}

// The same, an element of a tracked change first (tracked_changes.h);
// `markup` ends with the tag's bytes.
[[gnu::always_inline]] inline void noteTagOrChange(XmlScanner &scanner, std::string_view markup)
{
    const bool change = scanner.changes.watching || (scanner.element != nullptr && scanner.element->role == Role::change);
    if (!change || scanner.skipDepth != 0 || !noteTrackedChange(scanner, markup))
        noteTag(scanner);
}

bool isNameEnd(unsigned char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '>' || c == '/';
}

bool isValidCharacter(char32_t c)
{
    return (c >= 0x20 && c < 0xD800) || c == '\t' || c == '\n' || c == '\r' || (c >= 0xE000 && c <= 0xFFFD) ||
           (c >= 0x10000 && c <= 0x10FFFF);
}

void writeText(XmlScanner &scanner, char32_t c, unsigned char *&text)
{
    scanner.textBytes += utf8Length(c);
    unsigned char *const start = text;
    text = encodeCharacter(c, text);
    if (*start == '\\') {
        scanner.escapeStart = start;
        scanner.escapeEnd = text;
    }
}

// The bytes below this one are control characters that the text's plain
// runs leave to writeByteOfText (a tab and a line feed are none of them).
constexpr unsigned char firstPlainControl = '\r' + 1;

// An ASCII byte of text as it stands in the XML. A carriage return read as
// itself, not as a reference, goes with the sign that it was raw: a reader
// takes it (with a line feed after it) as a line feed, and it is written
// back as it was read.
void writeByteOfText(XmlScanner &scanner, unsigned char byte, unsigned char *&text)
{
    if (byte == '\r')
        *text++ = rawReturn;
    writeText(scanner, byte, text);
}

// A byte of UTF-8 above ASCII in text; false where it breaks the encoding.
// `completed` is the character it completes, 0 while more are to come.
bool readUtf8Byte(XmlScanner &scanner, unsigned char byte, char32_t &completed)
{
    completed = 0;
    switch (takeUtf8Byte(scanner.pending, scanner.pendingLeft, scanner.pendingLength, byte)) {
    case Utf8Step::broken:
        return false;
    case Utf8Step::more:
        return true;
    case Utf8Step::complete:
        break;
    }
    // A character XML does not allow (U+FFFE, U+FFFF) breaks the text too.
    if (!isValidCharacter(scanner.pending))
        return false;
    completed = scanner.pending;
    return true;
}

// The same, the character written as text.
bool readUtf8(XmlScanner &scanner, unsigned char byte, unsigned char *&text)
{
    char32_t c;
    if (!readUtf8Byte(scanner, byte, c))
        return false;
    if (c != 0)
        writeText(scanner, c, text);
    return true;
}

// A byte of a text element's start tag, after its name: whether the tag
// holds "xml:space" is followed as its bytes come, none of them held (the
// name's first letter is in it nowhere else, so a byte that breaks the
// match begins it again only as that letter).
[[gnu::always_inline]] inline void followSpaceName(XmlScanner &scanner, unsigned char byte)
{
    if (byte == static_cast<unsigned char>(spaceName[scanner.spaceMatched]))
        ++scanner.spaceMatched;
    else
        scanner.spaceMatched = byte == static_cast<unsigned char>(spaceName[0]) ? 1 : 0;
    if (scanner.spaceMatched == spaceName.size()) {
        scanner.tagHasSpace = true;
        scanner.spaceMatched = 0;
    }
}
static_assert(spaceName.find(spaceName[0], 1) == std::string_view::npos, "followSpaceName's restart needs this");

// A start tag has been read up to its '>', which goes next into `markup`.
void startTagEnded(XmlScanner &scanner, const std::string &markup)
{
    if (scanner.emptyElement)
        return;
    ++scanner.depth;
    if (scanner.textDepth != 0 || !holdsText(scanner))
        return;
    scanner.textDepth = scanner.depth;
    scanner.textElementBegan = true;
    const bool hasSpace = scanner.tagHasSpace;
    scanner.spaceAttributeAt =
        scanner.elements == TextElements::wordRuns && !hasSpace ? markup.size() : std::string::npos;
}

// False for an end tag with no element open: a reader would refuse the
// part (and the depths of the text elements would be lost).
bool endTagEnded(XmlScanner &scanner)
{
    if (scanner.depth == 0)
        return false;
    if (scanner.depth == scanner.textDepth)
        scanner.textDepth = 0;
    --scanner.depth;
    return true;
}

// Whether the closing delimiter `close` is complete with `byte`.
bool closes(XmlScanner &scanner, unsigned char byte, std::string_view close)
{
    if (byte == static_cast<unsigned char>(close[scanner.matched])) {
        if (++scanner.matched == close.size()) {
            scanner.matched = 0;
            return true;
        }
        return false;
    }
    // "--->" and "]]]>": a further first byte keeps what matched; "??>"
    // starts again at its second '?'.
    if (scanner.matched > 0 && byte == static_cast<unsigned char>(close[0]))
        scanner.matched = close[1] == close[0] ? scanner.matched : 1;
    else
        scanner.matched = 0;
    return false;
}

bool fail(XmlScanner &scanner, const char *why)
{
    scanner.fault = why;
    return false;
}

// A byte of the attributes of a tag being held (the byte at its end): the
// word before a quote names the value that the quote opens.
[[gnu::always_inline]] inline void noteAttributeByte(XmlScanner &scanner, unsigned char byte)
{
    XmlTag &tag = scanner.heldTag;
    const std::size_t at = tag.bytes.size() - 1;
    if (scanner.quote != 0) {
        if (byte == scanner.quote)
            tag.attributes.back().valueEnd = at;
        return;
    }
    if (byte == '"' || byte == '\'') {
        const bool named = scanner.tokenBegin != none;
        tag.attributes.push_back({named ? scanner.tokenBegin : at,
                                  named && scanner.tokenEnd != none ? scanner.tokenEnd : at, at + 1, at + 1});
        scanner.tokenBegin = none;
    } else if (isNameEnd(byte) || byte == '=') {
        if (scanner.tokenBegin != none && scanner.tokenEnd == none)
            scanner.tokenEnd = at;
    } else if (scanner.tokenBegin == none || scanner.tokenEnd != none) {
        scanner.tokenBegin = at;
        scanner.tokenEnd = none;
    }
}

[[gnu::always_inline]] inline bool isWhiteSpace(unsigned char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// The byte after '<': a comment, a CDATA section or a declaration ('!'),
// an instruction ('?'), or a start or end tag, whose name begins.
[[gnu::always_inline]] inline bool readTagStart(XmlScanner &scanner, unsigned char byte)
{
    if (byte == '!') {
        scanner.state = bang;
        scanner.name.clear();
        return true;
    }
    if (byte == '?') {
        scanner.state = instruction;
        scanner.matched = 0;
        return true;
    }
    scanner.endTag = byte == '/';
    scanner.emptyElement = false;
    scanner.name.clear();
    scanner.keepsTag = false;
    scanner.state = tagName;
    if (scanner.endTag)
        return true;
    if (isNameEnd(byte))
        return fail(scanner, "holds a tag without a name");
    scanner.name += static_cast<char>(byte);
    return true;
}

[[gnu::always_inline]] inline void appendToName(XmlScanner &scanner, unsigned char byte)
{
    if (scanner.name.size() < longestName)
        scanner.name += static_cast<char>(byte);
    else
        scanner.name = "\x01"; // matches no name looked for
}

// The tag's name has ended: its attributes follow, from the byte that
// ended it.
template <bool heldTag>
[[gnu::always_inline]] inline void beginAttributes(XmlScanner &scanner)
{
    scanner.state = attributes;
    scanner.quote = 0;
    findElement(scanner);
    if constexpr (heldTag) {
        scanner.heldTag.nameEnd = scanner.heldTag.bytes.size() - 1;
        scanner.tokenBegin = none;
    } else if (!scanner.endTag && holdsText(scanner)) {
        // Only a text element's start tag is looked at for an
        // xml:space, from the byte after its name.
        scanner.keepsTag = true;
        scanner.spaceMatched = 0;
        scanner.tagHasSpace = false;
    }
}

// A byte of a quoted value: its quote ends it, a '&' begins a reference.
[[gnu::always_inline]] inline bool readValueByte(XmlScanner &scanner, unsigned char byte)
{
    if (byte == scanner.quote) {
        scanner.quote = 0;
    } else if (byte == '&') {
        scanner.state = attributeReference;
        scanner.reference.clear();
    } else if (byte == '<') {
        return fail(scanner, "holds a '<' in an attribute value");
    }
    return true;
}

// A byte of a tag between its values: a quote opens one, a '>' ends the
// tag, which `markup` holds up to it.
template <bool heldTag>
[[gnu::always_inline]] inline bool readBetweenValues(XmlScanner &scanner, unsigned char byte, const std::string &markup)
{
    if (byte == '"' || byte == '\'') {
        scanner.quote = byte;
    } else if (byte == '>') {
        if (!scanner.endTag)
            startTagEnded(scanner, markup);
        else if (!endTagEnded(scanner))
            return fail(scanner, "holds an end tag without its start tag");
        scanner.state = content;
        // What the tag means to the stories. A reader of tags keeps only
        // where the content without text begins and ends, where asked.
        if constexpr (heldTag) {
            if (scanner.skipsNoText) {
                noteTagOrChange(scanner, scanner.heldTag.bytes);
                scanner.event = TagEvent::none;
            }
        } else {
            noteTagOrChange(scanner, markup);
        }
    } else if (byte == '<') {
        return fail(scanner, "holds a '<' inside a tag");
    }
    return true;
}

// A byte of a tag after its name; the last byte that is no white space
// tells whether it ends in "/>".
template <bool heldTag>
[[gnu::always_inline]] inline bool readAttributesByte(XmlScanner &scanner, unsigned char byte, const std::string &markup)
{
    if constexpr (heldTag) {
        noteAttributeByte(scanner, byte);
    } else if (scanner.keepsTag) {
        followSpaceName(scanner, byte);
    }
    if (!(scanner.quote != 0 ? readValueByte(scanner, byte) : readBetweenValues<heldTag>(scanner, byte, markup)))
        return false;
    if (byte != '>' && !isWhiteSpace(byte))
        scanner.emptyElement = byte == '/';
    return true;
}

// A byte of a reference in an attribute value, which must be one of XML's.
[[gnu::always_inline]] inline bool readAttributeReference(XmlScanner &scanner, unsigned char byte)
{
    if (byte == ';') {
        if (referenced(scanner.reference) == 0)
            return fail(scanner, foreignEntity);
        scanner.state = attributes;
    } else if (scanner.reference.size() < longestReference) {
        scanner.reference += static_cast<char>(byte);
    } else {
        return fail(scanner, foreignEntity);
    }
    return true;
}

// A byte after "<!": "--" begins a comment, "[CDATA[" a CDATA section, and
// anything else a declaration.
template <bool heldTag>
[[gnu::always_inline]] inline void readBang(XmlScanner &scanner, unsigned char byte, std::string &markup)
{
    scanner.name += static_cast<char>(byte);
    if (scanner.name == "--") {
        scanner.state = comment;
        scanner.matched = 0;
    } else if (scanner.name == "[CDATA[") {
        scanner.matched = 0;
        if (inText(scanner)) {
            // Character data of the text like any other: its delimiters
            // go, and its text is written escaped (a reader of tags keeps
            // them, and is handed the text between).
            if constexpr (!heldTag)
                markup.erase(markup.size() - std::strlen("<![CDATA"));
            scanner.state = textCdata;
            return;
        }
        scanner.state = cdata;
    } else if (std::string_view("--").substr(0, scanner.name.size()) != scanner.name &&
               std::string_view("[CDATA[").substr(0, scanner.name.size()) != scanner.name) {
        scanner.state = declaration;
        scanner.quote = 0;
        scanner.nesting = 0;
        if (byte == '>')
            scanner.state = content;
    }
}

// A byte of a declaration: it ends at a '>' outside its quotes and
// brackets.
[[gnu::always_inline]] inline void readDeclarationByte(XmlScanner &scanner, unsigned char byte)
{
    if (scanner.quote != 0) {
        if (byte == scanner.quote)
            scanner.quote = 0;
    } else if (byte == '"' || byte == '\'') {
        scanner.quote = byte;
    } else if (byte == '[') {
        ++scanner.nesting;
    } else if (byte == ']' && scanner.nesting > 0) {
        --scanner.nesting;
    } else if (byte == '>' && scanner.nesting == 0) {
        scanner.state = content;
    }
}

// One byte of markup outside character data; false on a fault. The byte
// itself is the caller's to write: `markup` holds what came before it. A
// reader of tags (`heldTag`) has it at the end of the tag held.
template <bool heldTag>
bool readMarkup(XmlScanner &scanner, unsigned char byte, std::string &markup)
{
    switch (scanner.state) {
    case tagStart:
        return readTagStart(scanner, byte);
    case tagName:
        if (!isNameEnd(byte)) {
            appendToName(scanner, byte);
            return true;
        }
        beginAttributes<heldTag>(scanner);
        return readAttributesByte<heldTag>(scanner, byte, markup);
    case attributes:
        return readAttributesByte<heldTag>(scanner, byte, markup);
    case attributeReference:
        return readAttributeReference(scanner, byte);
    case bang:
        readBang<heldTag>(scanner, byte, markup);
        return true;
    case comment:
        // "--" ends a comment: XML allows it nowhere else in one.
        if (scanner.matched == 2 && byte != '>')
            return fail(scanner, "holds \"--\" inside a comment");
        if (closes(scanner, byte, "-->"))
            scanner.state = content;
        return true;
    case cdata:
        if (closes(scanner, byte, "]]>"))
            scanner.state = content;
        return true;
    case instruction:
        if (closes(scanner, byte, "?>"))
            scanner.state = content;
        return true;
    case declaration:
        readDeclarationByte(scanner, byte);
        return true;
    default:
        return true;
    }
}

// One byte of a CDATA section in text, where there is room for it: false
// where there is none, or on a fault. Its "]]" is held until the byte after
// it tells whether it ends the section.
bool readCdataText(XmlScanner &scanner, unsigned char byte, unsigned char *&text, const unsigned char *textEnd)
{
    if (textEnd - text < std::ptrdiff_t(longestEncodedCharacter + 2))
        return false;
    if (scanner.pendingLeft != 0 || byte >= 0x80) {
        // The "]" held before a letter are text before it, and end nothing.
        for (; scanner.pendingLeft == 0 && scanner.matched > 0; --scanner.matched)
            writeText(scanner, ']', text);
        if (readUtf8(scanner, byte, text))
            return true;
        scanner.fault = notUtf8;
        return false;
    }
    if (byte == ']') {
        if (scanner.matched == 2)
            writeText(scanner, ']', text); // "]]]": the first is text
        else
            ++scanner.matched;
        return true;
    }
    if (byte == '>' && scanner.matched == 2) {
        scanner.matched = 0;
        scanner.state = content;
        return true;
    }
    for (; scanner.matched > 0; --scanner.matched)
        writeText(scanner, ']', text);
    writeByteOfText(scanner, byte, text);
    return true;
}

// How many bytes from `in` change nothing but the markup written: inside
// an attribute value, a comment, a CDATA section or an instruction, up to
// the next byte that may end it. Markup is most of a part's bytes; they are
// copied a run at a time. (Kept inside the engine's scan, where a call
// costs it more than it saves.)
[[gnu::always_inline]] inline std::size_t plainMarkupRun(XmlScanner &scanner, const unsigned char *in, const unsigned char *end)
{
    const unsigned char *run = in;
    switch (scanner.state) {
    case tagName:
        while (run < end && !isNameEnd(*run))
            ++run;
        if (scanner.name.size() + std::size_t(run - in) <= longestName)
            scanner.name.append(reinterpret_cast<const char *>(in), std::size_t(run - in));
        else
            scanner.name = "\x01"; // matches no name looked for
        break;
    case attributes:
        // The tag of a text element is looked at byte by byte, for its xml:space.
        if (scanner.keepsTag)
            return 0;
        if (scanner.quote != 0) {
            while (run < end && *run != scanner.quote && *run != '&' && *run != '<')
                ++run;
        } else {
            while (run < end && *run != '"' && *run != '\'' && *run != '>' && *run != '<' && *run != '/')
                ++run;
            // Names and '=' between the attributes: the tag does not end in "/>".
            if (run != in)
                scanner.emptyElement = false;
        }
        break;
    case comment:
    case cdata:
    case instruction:
        if (scanner.matched != 0)
            return 0;
        {
            const unsigned char first = scanner.state == comment ? '-' : scanner.state == cdata ? ']' : '?';
            while (run < end && *run != first)
                ++run;
        }
        break;
    default:
        return 0;
    }
    return std::size_t(run - in);
}

} // namespace

char32_t referenced(std::string_view name)
{
    if (name == "amp")
        return '&';
    if (name == "lt")
        return '<';
    if (name == "gt")
        return '>';
    if (name == "quot")
        return '"';
    if (name == "apos")
        return '\'';
    if (name.size() < 2 || name[0] != '#')
        return 0;
    const bool hex = name[1] == 'x';
    std::size_t i = hex ? 2 : 1;
    if (i == name.size())
        return 0;
    char32_t value = 0;
    for (; i < name.size(); ++i) {
        const char c = name[i];
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (hex && c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (hex && c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            return 0;
        value = value * (hex ? 16 : 10) + char32_t(digit);
        if (value > 0x10FFFF)
            return 0;
    }
    return isValidCharacter(value) ? value : 0;
}


void appendXmlEscaped(char32_t c, XmlPlace place, std::string &out)
{
    if (const char *reference = xmlReference(c, place))
        out += reference;
    else
        appendUtf8(c, out);
}

std::string xmlEscaped(std::string_view utf8, XmlPlace place)
{
    std::string out;
    for (const char c : utf8) {
        // A byte above ASCII is part of a character above it, never escaped.
        const unsigned char byte = static_cast<unsigned char>(c);
        if (const char *reference = xmlReference(byte, place))
            out += reference;
        else
            out += c;
    }
    return out;
}

namespace {

// The engine's scan of a part (scanXml): a step for each kind of place the
// scan stands in, each returning the stop it comes to, if any. The steps
// are forced inline: they are the one loop of the office conversion, and
// as calls they would keep its pointers in memory.
class TextScan {
public:
    TextScan(XmlScanner &scanner, const unsigned char *&in, const unsigned char *end, std::string &markup,
             unsigned char *&text, unsigned char *textEnd)
        : scanner_(scanner), in_(in), end_(end), markup_(markup), text_(text), textEnd_(textEnd), textStart_(text)
    {
    }

    [[gnu::always_inline]] ScanStop run()
    {
        while (in_ < end_) {
            std::optional<ScanStop> stop;
            if (scanner_.state == content && inText(scanner_))
                stop = readText();
            else if (scanner_.state == textCdata)
                stop = readTextCdata();
            else if (scanner_.state == content)
                stop = skipToMarkup();
            else if (scanner_.state == reference)
                stop = readReference();
            else
                stop = readMarkupRun();
            if (stop)
                return *stop;
        }
        return stopped(ScanStop::inputUsed);
    }

private:
    using Step = std::optional<ScanStop>;

    // Markup is written a run at a time: from markupFrom_ to in_, where it
    // is not yet in markup_.
    [[gnu::always_inline]] void markMarkup()
    {
        if (markupFrom_ == nullptr)
            markupFrom_ = in_;
    }
    [[gnu::always_inline]] void writeMarkup()
    {
        if (markupFrom_ != nullptr)
            markup_.append(reinterpret_cast<const char *>(markupFrom_), std::size_t(in_ - markupFrom_));
        markupFrom_ = nullptr;
    }
    [[gnu::always_inline]] ScanStop stopped(ScanStop why)
    {
        writeMarkup();
        return why;
    }
    ScanStop failed(const char *why)
    {
        scanner_.fault = why;
        return stopped(ScanStop::fault);
    }

    // Character data of a text element: plain ASCII copied as it stands,
    // the rest one by one.
    [[gnu::always_inline]] Step readText()
    {
        writeMarkup();
        if (textEnd_ - text_ < std::ptrdiff_t(longestEncodedCharacter))
            return ScanStop::textFull;
        const unsigned char byte = *in_;
        if (byte == '<' || byte == '&')
            return endText(byte);
        if (byte >= 0x80 || scanner_.pendingLeft != 0) {
            ++in_;
            if (!readUtf8(scanner_, byte, text_))
                return failed(notUtf8);
            return std::nullopt;
        }
        copyAsciiText();
        return std::nullopt;
    }

    // A '<' or '&' in text: a tag ends the piece of text (the engine takes
    // it before the markup is read), a reference is read.
    [[gnu::always_inline]] Step endText(unsigned char byte)
    {
        if (scanner_.pendingLeft != 0)
            return failed(notUtf8);
        if (byte == '<') {
            if (text_ != textStart_)
                return ScanStop::textEnded;
            markMarkup();
            scanner_.state = tagStart;
        } else {
            scanner_.state = reference;
            scanner_.reference.clear();
        }
        ++in_;
        return std::nullopt;
    }

    // ASCII up to the next '<', '&', backslash, control character or byte
    // above it, as far as there is room; a backslash or a control
    // character on its own.
    [[gnu::always_inline]] void copyAsciiText()
    {
        const unsigned char *run = in_;
        const std::size_t room = std::size_t(textEnd_ - text_) - longestEncodedCharacter + 1;
        const unsigned char *runEnd = in_ + std::min<std::size_t>(std::size_t(end_ - in_), room);
        // One compare keeps out both the bytes above ASCII and the
        // control characters, a carriage return among them.
        while (run < runEnd && *run != '<' && *run != '&' && *run != '\\' &&
               static_cast<unsigned char>(*run - firstPlainControl) < 0x80 - firstPlainControl)
            ++run;
        if (run == in_) { // a backslash or a control character
            writeByteOfText(scanner_, *in_++, text_);
            return;
        }
        std::memcpy(text_, in_, std::size_t(run - in_));
        text_ += run - in_;
        scanner_.textBytes += std::uint64_t(run - in_);
        in_ = run;
    }

    [[gnu::always_inline]] Step readTextCdata()
    {
        writeMarkup();
        if (!readCdataText(scanner_, *in_, text_, textEnd_))
            return scanner_.fault != nullptr ? ScanStop::fault : ScanStop::textFull;
        ++in_;
        return std::nullopt;
    }

    // Character data outside the text, markup like any other, up to the
    // next tag or reference.
    [[gnu::always_inline]] Step skipToMarkup()
    {
        markMarkup();
        while (in_ < end_ && *in_ != '<' && *in_ != '&')
            ++in_;
        if (in_ == end_)
            return stopped(ScanStop::inputUsed);
        scanner_.state = *in_ == '<' ? tagStart : reference;
        scanner_.reference.clear();
        ++in_;
        return std::nullopt;
    }

    // A byte of a reference: in text, its character written where it ends;
    // elsewhere, markup.
    [[gnu::always_inline]] Step readReference()
    {
        const bool ofText = inText(scanner_);
        if (ofText)
            writeMarkup();
        else
            markMarkup();
        const unsigned char byte = *in_++;
        if (byte == ';') {
            const char32_t c = referenced(scanner_.reference);
            if (c == 0)
                return failed(foreignEntity);
            if (ofText)
                writeText(scanner_, c, text_);
            scanner_.state = content;
            return std::nullopt;
        }
        if (scanner_.reference.size() >= longestReference || byte == '<' || byte == '&')
            return failed(foreignEntity);
        scanner_.reference += static_cast<char>(byte);
        return std::nullopt;
    }

    // Markup: a run that changes nothing but the markup, or one byte read.
    [[gnu::always_inline]] Step readMarkupRun()
    {
        markMarkup();
        if (const std::size_t run = plainMarkupRun(scanner_, in_, end_); run > 0) {
            in_ += run;
            return std::nullopt;
        }
        // What reads the markup written so far sees all of it: the end of a
        // start tag (where xml:space may go), and a CDATA section opening
        // in text (whose delimiters go).
        if (*in_ == '>' || scanner_.state == bang) {
            writeMarkup();
            markMarkup();
        }
        if (!readMarkup<false>(scanner_, *in_++, markup_))
            return stopped(ScanStop::fault);
        if (scanner_.state == textCdata)
            markupFrom_ = nullptr; // the '[' that opened it
        if (scanner_.event != TagEvent::none)
            return stopped(ScanStop::element);
        return std::nullopt;
    }

    XmlScanner &scanner_;
    const unsigned char *&in_;
    const unsigned char *const end_;
    std::string &markup_;
    unsigned char *&text_;
    unsigned char *const textEnd_;
    unsigned char *const textStart_;
    const unsigned char *markupFrom_ = nullptr;
};

} // namespace

ScanStop scanXml(XmlScanner &scanner, const unsigned char *&in, const unsigned char *end, std::string &markup,
                 unsigned char *&text, unsigned char *textEnd)
{
    return TextScan(scanner, in, end, markup, text, textEnd).run();
}

namespace {

bool isInTag(std::uint8_t state)
{
    return state == tagStart || state == tagName || state == attributes || state == attributeReference;
}

// A '<' has been read: what follows is held, until it turns out to be a
// tag (or a comment, a CDATA section, an instruction or a declaration).
void beginTag(XmlScanner &scanner)
{
    scanner.heldTag.bytes = "<";
    scanner.heldTag.attributes.clear();
    scanner.state = tagStart;
}

ScanStop textRead(XmlScanner &scanner, std::size_t at, char32_t c, bool inCdata)
{
    scanner.textAt = at;
    scanner.character = c;
    scanner.textInCdata = inCdata;
    return ScanStop::textRead;
}

// The scan of a reader of tags (scanXmlTags): a step for each kind of place
// the scan stands in, each returning the stop it comes to, if any.
class TagScan {
public:
    TagScan(XmlScanner &scanner, const unsigned char *&in, const unsigned char *end, std::string &markup)
        : scanner_(scanner), in_(in), end_(end), markup_(markup), from_(in)
    {
    }

    ScanStop run()
    {
        while (in_ < end_) {
            Step stop;
            if (isInTag(scanner_.state))
                stop = readTag();
            else if (scanner_.state == textCdata)
                stop = readTextCdata();
            else if (scanner_.state == content && inText(scanner_))
                stop = readText();
            else if (scanner_.state == content)
                stop = skipToMarkup();
            else if (scanner_.state == reference)
                stop = readReference();
            else
                stop = readOtherMarkup();
            if (stop)
                return *stop;
        }
        writeMarkup();
        return ScanStop::inputUsed;
    }

private:
    using Step = std::optional<ScanStop>;

    // Markup is written a run at a time: from from_ to in_.
    void writeMarkup()
    {
        if (in_ != from_)
            markup_.append(reinterpret_cast<const char *>(from_), std::size_t(in_ - from_));
        from_ = in_;
    }
    ScanStop failed(const char *why)
    {
        scanner_.fault = why;
        return ScanStop::fault;
    }

    // A tag being held: a run of it at a time where one can be taken, or
    // one byte read; handed over where its '>' ends it.
    Step readTag()
    {
        XmlTag &tag = scanner_.heldTag;
        if (const std::size_t run = tagRun(); run > 0) {
            tag.bytes.append(reinterpret_cast<const char *>(in_), run);
            from_ = in_ += run;
            if (tag.bytes.size() > longestTag)
                return failed("holds a tag longer than 4 MiB");
            return std::nullopt;
        }
        const unsigned char byte = *in_++;
        from_ = in_;
        tag.bytes += static_cast<char>(byte);
        if (tag.bytes.size() > longestTag)
            return failed("holds a tag longer than 4 MiB");
        if (!readMarkup<true>(scanner_, byte, markup_))
            return ScanStop::fault;
        if (scanner_.state == bang || scanner_.state == instruction) {
            markup_ += tag.bytes; // "<!" or "<?": markup like any other
            tag.bytes.clear();
        } else if (scanner_.state == content) {
            tag.end = scanner_.endTag;
            tag.empty = scanner_.emptyElement && !scanner_.endTag;
            return ScanStop::tagRead;
        }
        return std::nullopt;
    }

    // How many bytes of the tag from in_ are a name, a quoted value, or a
    // word between the attributes, which begins a name as its first byte
    // would (noteAttributeByte); 0 where the next byte is to be read alone.
    std::size_t tagRun()
    {
        if (scanner_.state == tagName || (scanner_.state == attributes && scanner_.quote != 0))
            return plainMarkupRun(scanner_, in_, end_);
        if (scanner_.state != attributes)
            return 0;
        std::size_t run = 0;
        while (in_ + run < end_ && !isNameEnd(in_[run]) && in_[run] != '=' && in_[run] != '"' && in_[run] != '\'' &&
               in_[run] != '<')
            ++run;
        if (run > 0) {
            if (scanner_.tokenBegin == none || scanner_.tokenEnd != none) {
                scanner_.tokenBegin = scanner_.heldTag.bytes.size();
                scanner_.tokenEnd = none;
            }
            scanner_.emptyElement = false;
        }
        return run;
    }

    // A byte of a character above ASCII in text, at in_: the character is
    // written and handed over where the byte ends it, nothing yet where
    // more of it is to come.
    Step readCharacterByte(unsigned char byte, bool inCdata)
    {
        from_ = ++in_;
        char32_t c;
        if (!readUtf8Byte(scanner_, byte, c))
            return failed(notUtf8);
        if (c == 0)
            return std::nullopt;
        const std::size_t at = markup_.size();
        appendUtf8(c, markup_);
        return textRead(scanner_, at, c, inCdata);
    }

    // A CDATA section in text, its bytes as read. Its ']' (which may end
    // it), '<' and '&' are handed over as markup, its other ASCII as text.
    Step readTextCdata()
    {
        const unsigned char byte = *in_;
        if (scanner_.pendingLeft == 0 && byte < 0x80) {
            if (byte == ']' || (byte == '>' && scanner_.matched == 2) || byte == '<' || byte == '&') {
                ++in_;
                if (closes(scanner_, byte, "]]>"))
                    scanner_.state = content;
                return std::nullopt;
            }
            scanner_.matched = 0;
            writeMarkup();
            const std::size_t at = markup_.size();
            while (in_ < end_ && *in_ < 0x80 && *in_ != ']' && *in_ != '<' && *in_ != '&')
                ++in_;
            writeMarkup();
            return textRead(scanner_, at, 0, true);
        }
        writeMarkup();
        scanner_.matched = 0; // "]]" and a letter end nothing
        return readCharacterByte(byte, true);
    }

    // Character data of a text element: a run of ASCII or one character
    // handed over; a tag or a reference begun.
    Step readText()
    {
        const unsigned char byte = *in_;
        writeMarkup();
        if (byte == '<' || byte == '&') {
            if (scanner_.pendingLeft != 0)
                return failed(notUtf8);
            from_ = ++in_;
            if (byte == '<') {
                beginTag(scanner_);
            } else {
                scanner_.state = reference;
                scanner_.reference.clear();
            }
            return std::nullopt;
        }
        if (byte >= 0x80 || scanner_.pendingLeft != 0)
            return readCharacterByte(byte, false);
        const std::size_t at = markup_.size();
        while (in_ < end_ && *in_ != '<' && *in_ != '&' && *in_ < 0x80)
            ++in_;
        writeMarkup();
        return textRead(scanner_, at, 0, false);
    }

    // Character data outside the text, markup like any other, up to the
    // next tag, which is held, or reference.
    Step skipToMarkup()
    {
        while (in_ < end_ && *in_ != '<' && *in_ != '&')
            ++in_;
        if (in_ == end_) {
            writeMarkup();
            return ScanStop::inputUsed;
        }
        if (*in_ == '<') {
            writeMarkup();
            from_ = ++in_;
            beginTag(scanner_);
        } else {
            ++in_;
            scanner_.state = reference;
            scanner_.reference.clear();
        }
        return std::nullopt;
    }

    // A byte of a reference. In text, a reference is written whole where it
    // ends, and handed over; in other markup, its bytes go as they come.
    Step readReference()
    {
        const bool ofText = inText(scanner_);
        const unsigned char byte = *in_++;
        if (ofText)
            from_ = in_;
        if (byte == ';') {
            const char32_t c = referenced(scanner_.reference);
            if (c == 0)
                return failed(foreignEntity);
            scanner_.state = content;
            if (!ofText)
                return std::nullopt;
            const std::size_t at = markup_.size();
            markup_ += '&';
            markup_ += scanner_.reference;
            markup_ += ';';
            return textRead(scanner_, at, c, false);
        }
        if (scanner_.reference.size() >= longestReference || byte == '<' || byte == '&')
            return failed(foreignEntity);
        scanner_.reference += static_cast<char>(byte);
        return std::nullopt;
    }

    // A comment, a CDATA section, an instruction or a declaration: a run
    // that changes nothing, or one byte read.
    Step readOtherMarkup()
    {
        if (const std::size_t run = plainMarkupRun(scanner_, in_, end_); run > 0) {
            in_ += run;
            return std::nullopt;
        }
        if (!readMarkup<true>(scanner_, *in_++, markup_))
            return ScanStop::fault;
        return std::nullopt;
    }

    XmlScanner &scanner_;
    const unsigned char *&in_;
    const unsigned char *const end_;
    std::string &markup_;
    const unsigned char *from_;
};

} // namespace

ScanStop scanXmlTags(XmlScanner &scanner, const unsigned char *&in, const unsigned char *end, std::string &markup)
{
    return TagScan(scanner, in, end, markup).run();
}

std::string_view nameOf(const XmlTag &tag)
{
    const std::size_t begin = tag.end ? 2 : 1;
    return std::string_view(tag.bytes).substr(begin, tag.nameEnd - begin);
}

std::string_view attributeName(const XmlTag &tag, const XmlAttribute &attribute)
{
    return std::string_view(tag.bytes).substr(attribute.nameBegin, attribute.nameEnd - attribute.nameBegin);
}

const XmlAttribute *findAttribute(const XmlTag &tag, std::string_view name)
{
    for (const XmlAttribute &attribute : tag.attributes)
        if (attributeName(tag, attribute) == name)
            return &attribute;
    return nullptr;
}

std::string attributeValue(const XmlTag &tag, std::string_view name)
{
    const XmlAttribute *attribute = findAttribute(tag, name);
    if (attribute == nullptr)
        return {};
    const std::string_view raw =
        std::string_view(tag.bytes).substr(attribute->valueBegin, attribute->valueEnd - attribute->valueBegin);
    std::string value;
    for (std::size_t i = 0; i < raw.size(); ++i) {
        // The scan let only XML's references through.
        const std::size_t end = raw[i] == '&' ? raw.find(';', i) : std::string_view::npos;
        const char32_t c = end != std::string_view::npos ? referenced(raw.substr(i + 1, end - i - 1)) : 0;
        if (c == 0) {
            value += raw[i];
            continue;
        }
        appendUtf8(c, value);
        i = end;
    }
    return value;
}

namespace {

// The positions of the attributes after `index` move where its value's end moved.
void moveAttributesAfter(XmlTag &tag, std::size_t index, std::size_t oldAt, std::size_t newAt)
{
    for (std::size_t i = index + 1; i < tag.attributes.size(); ++i) {
        XmlAttribute &attribute = tag.attributes[i];
        for (std::size_t *at : {&attribute.nameBegin, &attribute.nameEnd, &attribute.valueBegin, &attribute.valueEnd})
            *at = *at - oldAt + newAt;
    }
}

} // namespace

void replaceAttributeValue(XmlTag &tag, const XmlAttribute &attribute, std::string_view raw)
{
    const std::size_t index = std::size_t(&attribute - tag.attributes.data());
    XmlAttribute &replaced = tag.attributes[index];
    const std::size_t oldEnd = replaced.valueEnd, newEnd = replaced.valueBegin + raw.size();
    tag.bytes.replace(replaced.valueBegin, oldEnd - replaced.valueBegin, raw);
    replaced.valueEnd = newEnd;
    moveAttributesAfter(tag, index, oldEnd, newEnd);
}

XmlPlace placeOf(const XmlTag &tag, const XmlAttribute &attribute)
{
    return tag.bytes[attribute.valueBegin - 1] == '\'' ? XmlPlace::singleQuoted : XmlPlace::doubleQuoted;
}

void eraseAttribute(XmlTag &tag, const XmlAttribute &attribute)
{
    const std::size_t index = std::size_t(&attribute - tag.attributes.data());
    std::size_t begin = attribute.nameBegin;
    while (begin > 0 && (tag.bytes[begin - 1] == ' ' || tag.bytes[begin - 1] == '\t' || tag.bytes[begin - 1] == '\n' ||
                         tag.bytes[begin - 1] == '\r'))
        --begin;
    const std::size_t end = attribute.valueEnd + 1; // after its closing quote
    tag.bytes.erase(begin, end - begin);
    moveAttributesAfter(tag, index, end, begin);
    tag.attributes.erase(tag.attributes.begin() + std::ptrdiff_t(index));
}

const char *endXml(const XmlScanner &scanner)
{
    if (scanner.fault != nullptr)
        return scanner.fault;
    if (scanner.pendingLeft != 0)
        return notUtf8;
    switch (scanner.state) {
    case content:
        return scanner.depth == 0 ? nullptr : "ends with an element not closed";
    case reference:
    case attributeReference:
        return "ends inside a reference";
    case comment:
        return "ends inside a comment";
    case cdata:
    case textCdata:
        return "ends inside a CDATA section";
    default:
        return "ends inside a tag";
    }
}
