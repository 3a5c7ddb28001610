#include "office_fonts.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string_view>

#include "engine/rtf_pieces.h"
#include "font_code_page.h"
#include "office_text.h"
#include "xml_text.h"

namespace {

// ASCII is the same in the font as everywhere: a run's plain letters need
// no decoding, whatever its font.
constexpr bool asciiIsItself()
{
    for (std::size_t byte = 0; byte < 0x80; ++byte)
        if (fontCodePage[byte] != byte)
            return false;
    return true;
}
static_assert(asciiIsItself(), "the font's code page moves an ASCII character");

// Elements open deeper than this are refused: no writer nests so deep.
constexpr std::size_t deepestNesting = 4096;

// More styles than a document is refused with: each is held while the
// document is converted. Word's and LibreOffice's documents have hundreds,
// and a document that has gathered the styles of every document pasted
// into it some thousands.
constexpr std::size_t mostStyles = 100000;

// Adds `font` to the fonts of `list` (whose names are `names`), unless it
// is one of them.
void addOnce(std::vector<std::string> &list, std::unordered_set<std::string> &names, const std::string &font)
{
    if (names.insert(font).second)
        list.push_back(font);
}

// A font family as a style names it, without the quotes that a name with a
// space may have (fo:font-family="'Liberation Serif'").
std::string familyName(std::string_view value)
{
    std::string_view name = trimmed(value);
    if (name.size() >= 2 && (name.front() == '\'' || name.front() == '"') && name.back() == name.front())
        name = name.substr(1, name.size() - 2);
    return std::string(trimmed(name));
}

bool isOn(const XmlTag &tag)
{
    const std::string value = attributeValue(tag, "w:val");
    return value != "0" && value != "false" && value != "off";
}

// What one rewriter does with its part.
enum class Pass {
    collect, // the styles read ahead; nothing written
    rename,  // the font's entries replaced (-u --font, and the parts of --from-font with no text)
    decode,  // the entries replaced and the text of the font's runs decoded (--from-font)
};

// A paragraph and a run of a .docx, as their properties are read.
struct WordParagraph {
    std::string style;
};
struct WordRun {
    std::string style;
    std::string latin, complex; // the run's own w:rFonts
    bool complexScript = false;
    bool decided = false, decoded = false;
};

// An element open in a .odt, and whether the text in it is in the font.
struct OpenElement {
    std::string name;
    bool decoded = false;
};

class PartRewriter {
public:
    PartRewriter(OfficeFonts &fonts, Pass pass, std::string_view member)
        : fonts_(fonts), pass_(pass), word_(fonts.kind == OfficeKind::word),
          fontTable_(member == "word/fontTable.xml"), styleSheet_(member == "word/styles.xml" || member == "styles.xml")
    {
        scanner_.elements = word_ ? TextElements::wordRuns : TextElements::openDocument;
    }

    const char *feed(const unsigned char *bytes, std::size_t size, std::string &out);
    const char *end(std::string &out);
    std::uint64_t textBytes = 0;

private:
    void textRead(std::string &out);
    void processTag(std::string &out);
    void wordTag(XmlTag &tag, std::string &out);
    void wordElementEnded(std::string_view name);
    void followParagraphsAndRuns(const XmlTag &tag, std::string_view name, std::string_view parent,
                                 std::string_view grandparent);
    void wordRunFonts(XmlTag &tag, std::string_view grandparent);
    bool wordSymbolWritten(const XmlTag &tag, std::string &out);
    void fontTableEntry(XmlTag &tag, std::string_view name, std::string_view parent);
    void styleSheetEntry(const XmlTag &tag, std::string_view name, std::string_view parent);
    void openDocumentTag(XmlTag &tag, std::string &out);
    void collectOpenDocumentStyle(const XmlTag &tag);
    bool renameValue(XmlTag &tag, std::string_view attribute, bool family);
    bool isFont(std::string_view name) const;
    bool wordRunDecoded(WordRun &run);
    std::string wordFont(const std::string &style, bool complex) const;
    bool openDocumentFont(const std::string &key, std::string &font) const;
    bool inText() const;
    void checkHeld();
    std::string_view parentName(std::size_t up) const;

    OfficeFonts &fonts_;
    Pass pass_;
    bool word_, fontTable_, styleSheet_;
    XmlScanner scanner_; // the part's XML, a tag at a time
    const char *fault_ = nullptr;

    std::vector<OpenElement> open_;
    // .docx
    std::vector<WordParagraph> paragraphs_;
    std::vector<WordRun> runs_;
    bool inWordText_ = false;
    bool replacedFont_ = false; // inside the font table's entry of the font
    std::string styleId_;       // the style being read in the style sheet
    bool inDefaults_ = false;
    // .odt
    std::map<std::string, StyleFonts> automatic_; // the part's automatic styles
    std::string styleKey_;                        // the style being read
    bool inAutomaticStyles_ = false;
    std::size_t paragraphDepth_ = 0;              // text:p and text:h open
};

bool PartRewriter::isFont(std::string_view name) const
{
    const std::string_view wanted = trimmed(name);
    for (const std::string &font : fonts_.names)
        if (equalIgnoringCase(trimmed(font), wanted))
            return true;
    return false;
}

std::string_view PartRewriter::parentName(std::size_t up) const
{
    return open_.size() > up ? std::string_view(open_[open_.size() - 1 - up].name) : std::string_view();
}

bool PartRewriter::inText() const
{
    if (word_)
        return inWordText_;
    return paragraphDepth_ > 0 && !open_.empty() && open_.back().decoded &&
           open_.back().name.compare(0, 5, "text:") == 0;
}

// Text as the scan hands it over: decoded where its run is in the font,
// and left as read where it stays the same, so that the text of other
// fonts and the font's ASCII stay byte for byte.
void PartRewriter::textRead(std::string &out)
{
    const std::size_t at = scanner_.textAt;
    const char32_t c = scanner_.character;
    if (!inText())
        return;
    // The report counts the text's ASCII and its other characters as
    // written out, not its references.
    textBytes += c == 0 ? out.size() - at : out[at] != '&' ? 1 : 0;
    if (c == 0 || pass_ != Pass::decode)
        return;
    const char32_t shown = fontCharacterOf(c);
    if (shown == c || shown < 0x20) // a control, which XML text cannot hold: left as it is stored
        return;
    out.resize(at);
    if (!scanner_.textInCdata)
        appendXmlEscaped(shown, XmlPlace::text, out);
    else if (shown == '>')
        out += "]]>&gt;<![CDATA["; // never a "]]>" that would end the section
    else
        appendUtf8(shown, out);
}

const char *PartRewriter::feed(const unsigned char *bytes, std::size_t size, std::string &out)
{
    const unsigned char *in = bytes, *const end = bytes + size;
    while (in < end && fault_ == nullptr) {
        switch (scanXmlTags(scanner_, in, end, out)) {
        case ScanStop::fault:
            return scanner_.fault;
        case ScanStop::tagRead:
            processTag(out);
            break;
        case ScanStop::textRead:
            textRead(out);
            break;
        default:
            break;
        }
        if (pass_ == Pass::collect && fonts_.styles.bodyBegun)
            return nullptr;
    }
    return fault_;
}

const char *PartRewriter::end(std::string &)
{
    return fault_ != nullptr ? fault_ : endXml(scanner_);
}

// Replaces the value of `attribute` where it names the font; `family`
// where the value is a family as a style gives it (maybe quoted).
bool PartRewriter::renameValue(XmlTag &tag, std::string_view attribute, bool family)
{
    const XmlAttribute *found = findAttribute(tag, attribute);
    if (found == nullptr)
        return false;
    const std::string value = attributeValue(tag, attribute);
    if (!isFont(family ? familyName(value) : value))
        return false;
    if (pass_ == Pass::collect)
        return true;
    std::string replacement = xmlEscaped(fonts_.replacement, placeOf(tag, *found));
    if (family && fonts_.replacement.find(' ') != std::string::npos)
        replacement = "&apos;" + replacement + "&apos;";
    replaceAttributeValue(tag, *found, replacement);
    return true;
}

std::string PartRewriter::wordFont(const std::string &style, bool complex) const
{
    std::string id = style;
    for (int hops = 0; hops < 64 && !id.empty(); ++hops) {
        const auto found = fonts_.styles.styles.find(id);
        if (found == fonts_.styles.styles.end())
            break;
        const std::string &font = complex ? found->second.complex : found->second.latin;
        if (!font.empty())
            return font;
        id = found->second.basedOn;
    }
    return {};
}

// Where the run's text is in the font: its own fonts, its character style,
// its paragraph's style, the defaults.
bool PartRewriter::wordRunDecoded(WordRun &run)
{
    if (run.decided)
        return run.decoded;
    const bool complex = run.complexScript;
    std::string font = complex ? run.complex : run.latin;
    if (font.empty())
        font = wordFont(run.style, complex);
    if (font.empty() && !paragraphs_.empty())
        font = wordFont(paragraphs_.back().style, complex);
    if (font.empty())
        font = complex ? fonts_.styles.defaults.complex : fonts_.styles.defaults.latin;
    run.decided = true;
    run.decoded = font != themeFont && isFont(font);
    return run.decoded;
}

// The character that a w:sym's code (w:char, hexadecimal) shows in the
// font: a byte of it, or U+F000 to U+F0FF as a symbol font stores one; 0
// where the code is none, or shows a control.
char32_t symbolShown(const std::string &code)
{
    if (code.empty() || code.size() > 4)
        return 0;
    char32_t c = 0;
    for (const char digit : code) {
        const int value = hexDigitValue(static_cast<unsigned char>(digit));
        if (value < 0)
            return 0;
        c = c * 16 + char32_t(value);
    }
    return (c <= 0xFF || (c >= 0xF000 && c <= 0xF0FF)) && fontCodePage[c & 0xFF] >= 0x20 ? fontCodePage[c & 0xFF] : 0;
}

// A tag of a .docx part: each kind of element read by the step that
// follows it, and the tag written (a w:sym of the font as the text it
// shows, any other tag with the font's names replaced).
void PartRewriter::wordTag(XmlTag &tag, std::string &out)
{
    const std::string nameHeld(nameOf(tag)); // the tag's bytes change below
    const std::string_view name = nameHeld;
    // The parent of the element whose tag this is, and the one above it.
    const std::string_view parent = parentName(0), grandparent = parentName(1);
    if (tag.end) {
        wordElementEnded(name);
    } else if (name == "w:rFonts") {
        if (parent == "w:rPr")
            wordRunFonts(tag, grandparent);
    } else if (name == "w:sym") {
        if (wordSymbolWritten(tag, out))
            return;
    } else if (fontTable_ && (name == "w:font" || name == "w:charset")) {
        fontTableEntry(tag, name, parent);
    } else if (styleSheet_ && (name == "w:style" || name == "w:basedOn")) {
        styleSheetEntry(tag, name, parent);
    } else {
        followParagraphsAndRuns(tag, name, parent, grandparent);
    }
    out += tag.bytes;
}

void PartRewriter::wordElementEnded(std::string_view name)
{
    if (name == "w:p" && !paragraphs_.empty())
        paragraphs_.pop_back();
    else if (name == "w:r" && !runs_.empty())
        runs_.pop_back();
    else if (name == "w:t" || name == "w:delText")
        inWordText_ = false;
    else if (name == "w:font")
        replacedFont_ = false;
    else if (name == "w:rPrDefault")
        inDefaults_ = false;
    else if (name == "w:style")
        styleId_.clear();
}

// The paragraphs and runs open, with the properties that decide a run's
// font (its style, its paragraph's, whether it is of complex script), and
// whether the text begun is in the font; and where the body begins.
void PartRewriter::followParagraphsAndRuns(const XmlTag &tag, std::string_view name, std::string_view parent,
                                           std::string_view grandparent)
{
    if (name == "w:p" && !tag.empty) {
        paragraphs_.emplace_back(WordParagraph{fonts_.styles.defaultParagraphStyle});
    } else if (name == "w:pStyle" && parent == "w:pPr" && grandparent == "w:p" && !paragraphs_.empty()) {
        paragraphs_.back().style = attributeValue(tag, "w:val");
    } else if (name == "w:r" && !tag.empty) {
        runs_.emplace_back();
    } else if (name == "w:rStyle" && parent == "w:rPr" && grandparent == "w:r" && !runs_.empty()) {
        runs_.back().style = attributeValue(tag, "w:val");
    } else if ((name == "w:rtl" || name == "w:cs") && parent == "w:rPr" && grandparent == "w:r" && !runs_.empty()) {
        runs_.back().complexScript = isOn(tag);
    } else if ((name == "w:t" || name == "w:delText") && !tag.empty && parent == "w:r" && !runs_.empty()) {
        inWordText_ = wordRunDecoded(runs_.back());
    } else if (name == "w:body" && pass_ == Pass::collect) {
        fonts_.styles.bodyBegun = true;
    }
}

// A w:rFonts of a run, a style or the defaults: the fonts as the document
// has them kept (or, read ahead, the styles' and the defaults'), before
// they are replaced.
void PartRewriter::wordRunFonts(XmlTag &tag, std::string_view grandparent)
{
    OfficeStyles &styles = fonts_.styles;
    const bool collecting = pass_ == Pass::collect;
    StyleFonts set;
    set.latin = findAttribute(tag, "w:hAnsiTheme") != nullptr ? themeFont : attributeValue(tag, "w:hAnsi");
    set.complex = findAttribute(tag, "w:cstheme") != nullptr ? themeFont : attributeValue(tag, "w:cs");
    if (grandparent == "w:r" && !runs_.empty()) {
        runs_.back().latin = set.latin;
        runs_.back().complex = set.complex;
    } else if (collecting && grandparent == "w:style" && !styleId_.empty()) {
        styles.styles[styleId_].latin = set.latin;
        styles.styles[styleId_].complex = set.complex;
    } else if (collecting && grandparent == "w:rPrDefault") {
        styles.defaults.latin = set.latin;
        styles.defaults.complex = set.complex;
    }
    if (collecting) {
        for (const std::string &font : {set.latin, set.complex})
            if (!font.empty() && font != themeFont)
                addOnce(styles.declared, styles.declaredNames, font);
    } else {
        for (const std::string_view attribute : {"w:ascii", "w:hAnsi", "w:cs", "w:eastAsia"})
            renameValue(tag, attribute, false);
    }
}

// A symbol of the font, outside the read ahead: written as the character it
// shows, as text of the run (true); any other w:sym is left to be written
// as it is.
bool PartRewriter::wordSymbolWritten(const XmlTag &tag, std::string &out)
{
    if (!tag.empty || pass_ == Pass::collect || !isFont(attributeValue(tag, "w:font")))
        return false;
    const char32_t shown = symbolShown(attributeValue(tag, "w:char"));
    if (shown == 0)
        return false;
    out += "<w:t xml:space=\"preserve\">";
    appendXmlEscaped(shown, XmlPlace::text, out);
    out += "</w:t>";
    return true;
}

// An entry of the font table (w:font) and its character set: read ahead,
// the fonts declared and those of the symbol character set; written, the
// font's entry given the Unicode font's name and the ANSI character set.
void PartRewriter::fontTableEntry(XmlTag &tag, std::string_view name, std::string_view parent)
{
    OfficeStyles &styles = fonts_.styles;
    const bool collecting = pass_ == Pass::collect;
    if (name == "w:font") {
        const std::string font = attributeValue(tag, "w:name");
        if (collecting)
            addOnce(styles.declared, styles.declaredNames, font);
        replacedFont_ = !tag.empty && renameValue(tag, "w:name", false);
        if (collecting)
            styleId_ = font; // the entry whose character set follows
        return;
    }
    if (parent != "w:font")
        return;
    if (collecting && attributeValue(tag, "w:val") == "02" && !styleId_.empty())
        addOnce(styles.symbol, styles.symbolNames, styleId_);
    if (!collecting && replacedFont_) {
        if (const XmlAttribute *value = findAttribute(tag, "w:val"))
            replaceAttributeValue(tag, *value, "00");
    }
}

// A style of the style sheet, read ahead: its id, whether it is the
// default paragraph style, and the style it is based on.
void PartRewriter::styleSheetEntry(const XmlTag &tag, std::string_view name, std::string_view parent)
{
    OfficeStyles &styles = fonts_.styles;
    const bool collecting = pass_ == Pass::collect;
    if (name == "w:style") {
        styleId_ = attributeValue(tag, "w:styleId");
        const std::string isDefault = attributeValue(tag, "w:default");
        if (collecting && attributeValue(tag, "w:type") == "paragraph" &&
            (isDefault == "1" || isDefault == "true" || isDefault == "on"))
            styles.defaultParagraphStyle = styleId_;
        if (collecting)
            styles.styles[styleId_];
    } else if (collecting && parent == "w:style" && !styleId_.empty()) {
        styles.styles[styleId_].basedOn = attributeValue(tag, "w:val");
    }
}

// The font a .odt style sets, through its parents: false where none sets one.
bool PartRewriter::openDocumentFont(const std::string &key, std::string &font) const
{
    std::string at = key;
    for (int hops = 0; hops < 64 && !at.empty(); ++hops) {
        auto found = automatic_.find(at);
        if (found == automatic_.end()) {
            found = fonts_.styles.styles.find(at);
            if (found == fonts_.styles.styles.end())
                return false;
        }
        if (!found->second.latin.empty()) {
            font = found->second.latin;
            return true;
        }
        const std::string family = at.substr(0, at.find(':') + 1);
        at = found->second.basedOn.empty() ? std::string() : family + found->second.basedOn;
    }
    return false;
}

// A style of the font-face declarations or of a style's text properties.
void PartRewriter::collectOpenDocumentStyle(const XmlTag &tag)
{
    OfficeStyles &styles = fonts_.styles;
    const std::string_view name = nameOf(tag);
    if (name == "style:font-face") {
        const std::string face = attributeValue(tag, "style:name");
        std::string family = familyName(attributeValue(tag, "svg:font-family"));
        if (family.empty())
            family = face;
        if (pass_ == Pass::collect) {
            styles.faces[face] = family;
            addOnce(styles.declared, styles.declaredNames, family);
            if (attributeValue(tag, "style:font-charset") == "x-symbol")
                addOnce(styles.symbol, styles.symbolNames, family);
        }
        return;
    }
    if (name == "style:style" || name == "style:default-style") {
        const std::string family = attributeValue(tag, "style:family");
        styleKey_ = name == "style:default-style" ? (family == "paragraph" ? "default" : "")
                                                  : family + ":" + attributeValue(tag, "style:name");
        StyleFonts &style = styleKey_ == "default" ? styles.defaults
                            : inAutomaticStyles_   ? automatic_[styleKey_]
                                                   : styles.styles[styleKey_];
        if (styleKey_ != "default" && (inAutomaticStyles_ || pass_ == Pass::collect))
            style.basedOn = attributeValue(tag, "style:parent-style-name");
        if (tag.empty)
            styleKey_.clear();
        return;
    }
    if (name == "style:text-properties" && !styleKey_.empty()) {
        if (!inAutomaticStyles_ && pass_ != Pass::collect)
            return; // the common styles were read ahead
        StyleFonts &style = styleKey_ == "default" ? styles.defaults
                            : inAutomaticStyles_   ? automatic_[styleKey_]
                                                   : styles.styles[styleKey_];
        const std::string face = attributeValue(tag, "style:font-name");
        if (!face.empty()) {
            const auto found = styles.faces.find(face);
            style.latin = found != styles.faces.end() ? found->second : face;
        } else if (const std::string family = familyName(attributeValue(tag, "fo:font-family")); !family.empty()) {
            style.latin = family;
        }
    }
}

void PartRewriter::openDocumentTag(XmlTag &tag, std::string &out)
{
    const std::string nameHeld(nameOf(tag)); // the tag's bytes change below
    const std::string_view name = nameHeld;
    if (tag.end) {
        if (name == "office:automatic-styles")
            inAutomaticStyles_ = false;
        else if ((name == "style:style" || name == "style:default-style"))
            styleKey_.clear();
        if ((name == "text:p" || name == "text:h") && paragraphDepth_ > 0)
            --paragraphDepth_;
        out += tag.bytes;
        return;
    }
    if (name == "office:automatic-styles")
        inAutomaticStyles_ = !tag.empty;
    if (name == "office:body" && pass_ == Pass::collect)
        fonts_.styles.bodyBegun = true;
    collectOpenDocumentStyle(tag);
    if (pass_ == Pass::collect) {
        out += tag.bytes;
        return;
    }
    // The fonts' names replaced wherever a declaration or a style gives them.
    if (name == "style:font-face") {
        const bool face = renameValue(tag, "style:name", false);
        const bool family = renameValue(tag, "svg:font-family", true);
        if (face || family) {
            if (const XmlAttribute *at = findAttribute(tag, "style:name"); !face && at != nullptr) {
                // The declaration's name is what the styles refer to: it goes
                // with its family, so that no name of the font is left.
                replaceAttributeValue(tag, *at, xmlEscaped(fonts_.replacement, placeOf(tag, *at)));
            }
            if (const XmlAttribute *charset = findAttribute(tag, "style:font-charset"))
                eraseAttribute(tag, *charset); // with the space before it
        }
    } else if (name == "svg:font-face-name") {
        renameValue(tag, "svg:name", true);
    } else {
        // A face is named by its declaration's name, which goes with its
        // family (above).
        for (const std::string_view attribute : {"style:font-name", "style:font-name-asian", "style:font-name-complex"})
            if (const XmlAttribute *at = findAttribute(tag, attribute)) {
                const std::string face = attributeValue(tag, attribute);
                const auto found = fonts_.styles.faces.find(face);
                if (isFont(face) || (found != fonts_.styles.faces.end() && isFont(found->second)))
                    replaceAttributeValue(tag, *at, xmlEscaped(fonts_.replacement, placeOf(tag, *at)));
            }
        for (const std::string_view attribute : {"fo:font-family", "style:font-family-asian", "style:font-family-complex"})
            renameValue(tag, attribute, true);
    }
    if (!tag.empty) {
        OpenElement element{std::string(name), !open_.empty() && open_.back().decoded};
        std::string font;
        if (name == "text:p" || name == "text:h") {
            ++paragraphDepth_;
            const std::string style = attributeValue(tag, "text:style-name");
            if (!openDocumentFont("paragraph:" + style, font))
                font = fonts_.styles.defaults.latin;
            element.decoded = isFont(font);
        } else if (findAttribute(tag, "text:style-name") != nullptr && name.compare(0, 5, "text:") == 0 &&
                   openDocumentFont("text:" + attributeValue(tag, "text:style-name"), font)) {
            element.decoded = isFont(font);
        }
        open_.push_back(element);
    }
    out += tag.bytes;
}

void PartRewriter::processTag(std::string &out)
{
    XmlTag &tag = scanner_.heldTag;
    if (tag.end) {
        if (!open_.empty())
            open_.pop_back();
    } else if (!tag.empty) {
        if (open_.size() >= deepestNesting) {
            fault_ = "holds elements nested deeper than 4096";
            return;
        }
    }
    // The element's own tag sees its parent on top; a start tag's element
    // is pushed after it is read.
    if (word_) {
        const bool opens = !tag.end && !tag.empty;
        std::string name(nameOf(tag));
        wordTag(tag, out);
        if (opens)
            open_.push_back({std::move(name), false});
    } else {
        openDocumentTag(tag, out);
    }
    // Past the collection only a .odt's automatic styles are gathered.
    if (pass_ == Pass::collect || !word_)
        checkHeld();
}

// What the styles read so far hold, against the bounds that keep the
// memory of a document's conversion bounded.
void PartRewriter::checkHeld()
{
    static const std::string fonts = tooManyFonts();
    static const std::string styles =
        "holds more than " + std::to_string(mostStyles) + " styles, more than a document is taken with";
    const OfficeStyles &read = fonts_.styles;
    if (read.declared.size() > mostFonts || read.faces.size() > mostFonts)
        fault_ = fonts.c_str();
    else if (read.styles.size() > mostStyles || automatic_.size() > mostStyles)
        fault_ = styles.c_str();
}

// The filter of one member, for the archive's conversion.
struct Filtering {
    OfficeFonts *fonts = nullptr;
    std::unique_ptr<PartRewriter> rewriter;
};

const char *filterXml(void *context, const unsigned char *bytes, std::size_t size, bool end, std::string &out)
{
    Filtering &filtering = *static_cast<Filtering *>(context);
    PartRewriter &rewriter = *filtering.rewriter;
    const std::uint64_t before = rewriter.textBytes;
    const char *why = end ? rewriter.end(out) : rewriter.feed(bytes, size, out);
    filtering.fonts->filters.textBytes += rewriter.textBytes - before;
    return why;
}

// The members that name fonts: the text parts, the style sheets and the
// font table.
bool namesFonts(OfficeKind kind, const std::string &member)
{
    if (kind == OfficeKind::openDocument)
        return member == "content.xml" || member == "styles.xml";
    auto numbered = [&](std::string_view prefix) {
        return member.size() > prefix.size() + 4 && member.compare(0, prefix.size(), prefix) == 0 &&
               member.compare(member.size() - 4, 4, ".xml") == 0 &&
               member.find('/', prefix.size()) == std::string::npos;
    };
    return member == "word/document.xml" || member == "word/footnotes.xml" || member == "word/endnotes.xml" ||
           member == "word/comments.xml" || member == "word/styles.xml" || member == "word/fontTable.xml" ||
           numbered("word/header") || numbered("word/footer");
}

XmlFilter filterFor(void *context, const std::string &member)
{
    Filtering &filtering = *static_cast<Filtering *>(context);
    if (!namesFonts(filtering.fonts->kind, member))
        return {};
    const bool styleOnly = member == "word/styles.xml" || member == "word/fontTable.xml";
    const Pass pass = filtering.fonts->decode && !styleOnly ? Pass::decode : Pass::rename;
    filtering.rewriter = std::make_unique<PartRewriter>(*filtering.fonts, pass, member);
    return {filterXml, &filtering};
}

// The collection ahead: the member's XML read, its styles kept.
struct Collecting {
    PartRewriter *rewriter;
    OfficeFonts *fonts;
    std::string discarded;
    const char *fault = nullptr;
};

bool collectBytes(void *context, const unsigned char *bytes, std::size_t size)
{
    Collecting &collecting = *static_cast<Collecting *>(context);
    collecting.discarded.clear();
    collecting.fault = collecting.rewriter->feed(bytes, size, collecting.discarded);
    return collecting.fault == nullptr && !collecting.fonts->styles.bodyBegun;
}

std::string collect(const OfficeArchive &archive, OfficeFonts &fonts, const std::string &member)
{
    PartRewriter rewriter(fonts, Pass::collect, member);
    Collecting collecting{&rewriter, &fonts, {}, nullptr};
    fonts.styles.bodyBegun = false;
    bool found = false;
    const std::string why = readMemberContent(archive, member, collectBytes, &collecting, found);
    fonts.styles.bodyBegun = false;
    if (!why.empty())
        return why;
    if (collecting.fault != nullptr)
        return member + " " + collecting.fault;
    return {};
}

} // namespace

std::string settleOfficeFonts(const OfficeArchive &archive, const FromFontRequest &request, bool decode,
                              OfficeFonts &fonts, std::vector<std::string> &notes)
{
    fonts.kind = archive.kind;
    fonts.decode = decode;
    const bool word = archive.kind == OfficeKind::word;
    // .odt: the common styles and their font faces, then the faces of the
    // body's part, which stand before its text.
    static const char *const wordMembers[] = {"word/fontTable.xml", "word/styles.xml"};
    static const char *const openDocumentMembers[] = {"styles.xml", "content.xml"};
    for (const char *member : word ? wordMembers : openDocumentMembers)
        if (std::string why = collect(archive, fonts, member); !why.empty()) {
            fonts.unreadable = true;
            return why;
        }
    OfficeStyles &styles = fonts.styles;
    const char *const charset = word ? "w:charset 02" : "style:font-charset=\"x-symbol\"";
    const std::string listed = fontsListed(styles.declared, word ? "it has no font table" : "it declares no fonts");
    if (!request.fonts.empty()) {
        for (const std::string &wanted : request.fonts) {
            const auto named = std::find_if(styles.declared.begin(), styles.declared.end(),
                                            [&](const std::string &font) { return equalIgnoringCase(font, trimmed(wanted)); });
            if (named == styles.declared.end())
                return noFontNamed(wanted, listed);
            fonts.names.push_back(*named);
            if (decode)
                notes.push_back("decoding the text set in " + wanted);
        }
    } else {
        if (styles.symbol.size() != 1)
            return symbolFontRefused(styles.symbol.empty(), charset, listed);
        fonts.names = styles.symbol;
        notes.push_back(symbolFontTaken(styles.symbol[0], charset));
    }
    // The font that takes its place: the one asked for, or the document's
    // default font, or Times New Roman where that is the font itself.
    std::string defaultFont = styles.defaults.latin;
    if (defaultFont.empty()) { // no defaults: the default paragraph style's font
        std::string at = word ? styles.defaultParagraphStyle : "paragraph:Standard";
        for (int hops = 0; hops < 64 && defaultFont.empty(); ++hops) {
            const auto found = styles.styles.find(at);
            if (found == styles.styles.end())
                break;
            defaultFont = found->second.latin;
            at = (word ? "" : "paragraph:") + found->second.basedOn;
        }
    }
    const bool defaultIsFont = std::any_of(fonts.names.begin(), fonts.names.end(), [&](const std::string &font) {
        return equalIgnoringCase(font, trimmed(defaultFont));
    });
    fonts.replacement = !request.unicodeFont.empty()                                       ? request.unicodeFont
                        : !defaultFont.empty() && defaultFont != themeFont && !defaultIsFont ? defaultFont
                                                                                             : "Times New Roman";
    for (const std::string &font : fonts.names)
        notes.push_back("font " + font + " replaced by " + fonts.replacement +
                        (word ? " (w:charset 00) in word/fontTable.xml, the styles and the runs"
                              : " in the font-face declarations and the styles"));
    return {};
}

OfficeResult convertOfficeFonts(OfficeArchive &archive, ByteSink sink, OfficeFonts &fonts)
{
    Filtering filtering;
    filtering.fonts = &fonts;
    fonts.filters = PartFilters{filterFor, &filtering, fonts.decode, 0};
    return convertOfficeArchive(archive, sink, LetterForm::unicode, &fonts.filters);
}
