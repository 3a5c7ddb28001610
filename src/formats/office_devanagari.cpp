#include "office_devanagari.h"

#include <algorithm>
#include <memory>
#include <string_view>
#include <vector>

#include "output/devanagari.h"
#include "output/utf8.h"
#include "xml_text.h"
// After the scanner's names, of which the state's globals would shadow one.
#include "engine/state.h"

namespace {

// The most markup of one run held until its end, to learn whether it holds
// Devanagari; a longer run is written as it stands.
constexpr std::size_t longestHeldRun = 1024 * 1024;

// The names the .odt declarations are given: the program's own, so that
// none of the document's is taken.
constexpr std::string_view styleName = "TivlarDevanagari";
constexpr std::string_view faceName = "TivlarDevanagariFont";

bool isDevanagari(char32_t c)
{
    return c >= 0x0900 && c <= 0x097F;
}

// One text part's rewrite, a tag or a piece of text at a time.
class DevanagariFontSetter {
public:
    DevanagariFontSetter(OfficeKind kind, const std::string &font) : word_(kind == OfficeKind::word)
    {
        scanner_.elements = word_ ? TextElements::wordRuns : TextElements::openDocument;
        const std::string quoted = xmlEscaped(font, XmlPlace::doubleQuoted);
        runFonts_ = "<w:rFonts w:cs=\"" + quoted + "\"/>";
        complexFont_ = " w:cs=\"" + quoted + "\"";
        face_ = "<style:font-face style:name=\"" + std::string(faceName) + "\" svg:font-family=\"" + quoted + "\"/>";
        style_ = "<style:style style:name=\"" + std::string(styleName) +
                 "\" style:family=\"text\"><style:text-properties style:font-name-complex=\"" +
                 std::string(faceName) + "\"/></style:style>";
        spanStart_ = "<text:span text:style-name=\"" + std::string(styleName) + "\">";
    }

    const char *feed(const unsigned char *bytes, std::size_t size, std::string &out)
    {
        const unsigned char *in = bytes, *const end = bytes + size;
        while (in < end) {
            std::string &target = holding_ ? held_ : out;
            switch (scanXmlTags(scanner_, in, end, target)) {
            case ScanStop::fault:
                return scanner_.fault;
            case ScanStop::tagRead:
                if (word_)
                    wordTag(out);
                else
                    openDocumentTag(out);
                break;
            case ScanStop::textRead:
                textRead(target);
                break;
            default:
                break;
            }
            if (holding_ && held_.size() > longestHeldRun)
                writeHeldRun(out, false);
        }
        return nullptr;
    }

    const char *end(std::string &out)
    {
        if (holding_)
            writeHeldRun(out, false);
        return endXml(scanner_);
    }

private:
    void textRead(std::string &target)
    {
        const bool devanagari = isDevanagari(scanner_.character);
        if (word_) {
            runHoldsDevanagari_ = runHoldsDevanagari_ || (holding_ && devanagari);
            return;
        }
        if (devanagari && !spanOpen_ && mayHoldSpan()) {
            target.insert(scanner_.textAt, spanStart_);
            spanOpen_ = true;
        } else if (!devanagari && spanOpen_) {
            target.insert(scanner_.textAt, "</text:span>");
            spanOpen_ = false;
        }
    }

    // --- .docx ---

    // Where in the held run its parts stand: after its start tag, after
    // the start tag of its w:rPr (or that tag, where it is empty), after
    // its w:rStyle, and its w:rFonts.
    struct HeldRun {
        std::size_t contentAt = 0;
        std::size_t propertiesAt = std::string::npos;
        std::size_t emptyPropertiesAt = std::string::npos, emptyPropertiesLength = 0;
        std::size_t styleEnd = std::string::npos;
        std::size_t fontsAt = std::string::npos;
        XmlTag fonts;
        bool inProperties = false;
    };

    void wordTag(std::string &out)
    {
        XmlTag &tag = scanner_.heldTag;
        const std::string_view name = nameOf(tag);
        if (tag.end) {
            if (depth_ > 0)
                --depth_;
            if (holding_ && name == "w:rPr" && depth_ == runDepth_ + 1)
                run_.inProperties = false;
            held(out) += tag.bytes;
            if (holding_ && name == "w:r" && depth_ == runDepth_)
                writeHeldRun(out, runHoldsDevanagari_);
            return;
        }
        if (name == "w:r" && !tag.empty) {
            // A run inside a run (a text box's) is the one held: the outer
            // one goes out as it stands.
            if (holding_)
                writeHeldRun(out, false);
            holding_ = true;
            runHoldsDevanagari_ = false;
            runDepth_ = depth_;
            run_ = HeldRun{};
            held_.clear();
            run_.contentAt = tag.bytes.size();
        } else if (holding_ && depth_ == runDepth_ + 1 && name == "w:rPr") {
            if (tag.empty) {
                run_.emptyPropertiesAt = held_.size();
                run_.emptyPropertiesLength = tag.bytes.size();
            } else {
                run_.propertiesAt = held_.size() + tag.bytes.size();
                run_.inProperties = true;
            }
        } else if (holding_ && run_.inProperties && depth_ == runDepth_ + 2 && name == "w:rStyle") {
            run_.styleEnd = held_.size() + tag.bytes.size();
        } else if (holding_ && run_.inProperties && depth_ == runDepth_ + 2 && name == "w:rFonts") {
            run_.fontsAt = held_.size();
            run_.fonts = tag;
        }
        if (!tag.empty)
            ++depth_;
        held(out) += tag.bytes;
    }

    std::string &held(std::string &out) { return holding_ ? held_ : out; }

    // The run goes out, given the font where `setFont`.
    void writeHeldRun(std::string &out, bool setFont)
    {
        if (setFont)
            setComplexFont();
        out += held_;
        held_.clear();
        holding_ = false;
    }

    void setComplexFont()
    {
        HeldRun &run = run_;
        if (run.fontsAt != std::string::npos) {
            XmlTag fonts = run.fonts;
            if (const XmlAttribute *theme = findAttribute(fonts, "w:cstheme"))
                eraseAttribute(fonts, *theme);
            if (const XmlAttribute *complex = findAttribute(fonts, "w:cs"))
                eraseAttribute(fonts, *complex);
            fonts.bytes.insert(fonts.nameEnd, complexFont_);
            held_.replace(run.fontsAt, run.fonts.bytes.size(), fonts.bytes);
        } else if (run.propertiesAt != std::string::npos) {
            // w:rStyle comes first in w:rPr, w:rFonts after it.
            held_.insert(run.styleEnd != std::string::npos ? run.styleEnd : run.propertiesAt, runFonts_);
        } else if (run.emptyPropertiesAt != std::string::npos) {
            held_.replace(run.emptyPropertiesAt, run.emptyPropertiesLength, "<w:rPr>" + runFonts_ + "</w:rPr>");
        } else {
            held_.insert(run.contentAt, "<w:rPr>" + runFonts_ + "</w:rPr>");
        }
    }

    // --- .odt ---

    // A span may stand in a paragraph, a heading, a span and a link.
    bool mayHoldSpan() const
    {
        if (open_.empty())
            return false;
        const std::string &parent = open_.back();
        return parent == "text:p" || parent == "text:h" || parent == "text:span" || parent == "text:a";
    }

    void openDocumentTag(std::string &out)
    {
        XmlTag &tag = scanner_.heldTag;
        const std::string name(nameOf(tag));
        if (spanOpen_) {
            out += "</text:span>";
            spanOpen_ = false;
        }
        if (tag.end) {
            if (!open_.empty())
                open_.pop_back();
            out += tag.bytes;
            return;
        }
        if (open_.size() == 1)
            declare(tag, name, out);
        else
            out += tag.bytes;
        if (!tag.empty)
            open_.push_back(name);
    }

    // A child of the part's root: the declarations go where they belong,
    // into the document's own lists or, where it has none, in lists of
    // their own before what must follow them.
    void declare(const XmlTag &tag, const std::string &name, std::string &out)
    {
        const bool afterFaces = name == "office:styles" || name == "office:automatic-styles" ||
                                name == "office:master-styles" || name == "office:body";
        const bool afterStyles = name == "office:master-styles" || name == "office:body";
        if (!facesDeclared_ && afterFaces) {
            out += "<office:font-face-decls>" + face_ + "</office:font-face-decls>";
            facesDeclared_ = true;
        }
        if (!styleDeclared_ && afterStyles) {
            out += "<office:automatic-styles>" + style_ + "</office:automatic-styles>";
            styleDeclared_ = true;
        }
        if (name == "office:font-face-decls" && !facesDeclared_) {
            out += tag.empty ? "<office:font-face-decls>" + face_ + "</office:font-face-decls>" : tag.bytes + face_;
            facesDeclared_ = true;
        } else if (name == "office:automatic-styles" && !styleDeclared_) {
            out += tag.empty ? "<office:automatic-styles>" + style_ + "</office:automatic-styles>" : tag.bytes + style_;
            styleDeclared_ = true;
        } else {
            out += tag.bytes;
        }
    }

    bool word_;
    XmlScanner scanner_;
    std::uint32_t depth_ = 0;
    // .docx: the run held, from its start tag on.
    bool holding_ = false;
    bool runHoldsDevanagari_ = false;
    std::uint32_t runDepth_ = 0;
    std::string held_;
    HeldRun run_;
    std::string runFonts_, complexFont_;
    // .odt
    std::vector<std::string> open_; // the elements open, by name
    bool spanOpen_ = false;
    bool facesDeclared_ = false, styleDeclared_ = false;
    std::string face_, style_, spanStart_;
};

struct Setting {
    OfficeKind kind;
    const std::string *font;
    std::unique_ptr<DevanagariFontSetter> setter;
};

const char *setFonts(void *context, const unsigned char *bytes, std::size_t size, bool end, std::string &out)
{
    DevanagariFontSetter &setter = *static_cast<Setting *>(context)->setter;
    return end ? setter.end(out) : setter.feed(bytes, size, out);
}

// Every text part is rewritten; the others are copied as they are.
XmlFilter setterFor(void *context, const std::string &member)
{
    Setting &setting = *static_cast<Setting *>(context);
    if (!holdsText(setting.kind, member))
        return {};
    setting.setter = std::make_unique<DevanagariFontSetter>(setting.kind, *setting.font);
    return {setFonts, &setting};
}

// The Devanagari characters by their part in a syllable.
enum class SyllablePart : std::uint8_t { other, vowel, consonant, nukta, virama, vowelSign, nasal };

SyllablePart partOf(char32_t c)
{
    if ((c >= 0x0904 && c <= 0x0914) || c == 0x0960 || c == 0x0961)
        return SyllablePart::vowel;
    if ((c >= 0x0915 && c <= 0x0939) || (c >= 0x0958 && c <= 0x095F))
        return SyllablePart::consonant;
    if (c == 0x093C)
        return SyllablePart::nukta;
    if (c == 0x094D)
        return SyllablePart::virama;
    if ((c >= 0x093E && c <= 0x094C) || c == 0x0962 || c == 0x0963)
        return SyllablePart::vowelSign;
    if (c >= 0x0901 && c <= 0x0903)
        return SyllablePart::nasal;
    return SyllablePart::other;
}

// What may still come after a character of that part.
SyllableRest restAfter(SyllablePart part)
{
    switch (part) {
    case SyllablePart::consonant:
    case SyllablePart::nukta:
        return SyllableRest::afterConsonant;
    case SyllablePart::virama:
        return SyllableRest::afterVirama;
    case SyllablePart::vowel:
    case SyllablePart::vowelSign:
        return SyllableRest::afterVowel;
    default:
        return SyllableRest::none;
    }
}

// Whether a character of `part` continues the syllable where `rest` is
// still to come.
bool continues(SyllableRest rest, SyllablePart part)
{
    switch (rest) {
    case SyllableRest::consonant:
    case SyllableRest::afterVirama:
        return part == SyllablePart::consonant;
    case SyllableRest::vowel:
        return part == SyllablePart::vowel;
    case SyllableRest::afterConsonant:
        return part == SyllablePart::nukta || part == SyllablePart::virama || part == SyllablePart::vowelSign ||
               part == SyllablePart::nasal;
    case SyllableRest::afterVowel:
        return part == SyllablePart::nasal;
    case SyllableRest::none:
        break;
    }
    return false;
}

// The character of UTF-8 text at `at`, and its length.
char32_t characterAt(std::string_view text, std::size_t at, std::size_t &length)
{
    length = std::max<std::size_t>(utf8Leads[static_cast<unsigned char>(text[at])].length, 1);
    if (at + length > text.size())
        return 0;
    return utf8CodePoint(reinterpret_cast<const unsigned char *>(text.data()) + at, length);
}

} // namespace

SyllableRest syllableRestAfter(std::string_view text)
{
    // Only a Devanagari region's syllables: the document's own text keeps
    // its markup where it stands.
    if (outputForm != OutputForm::devanagariText)
        return SyllableRest::none;
    const DevanagariSyllable &held = devanagariSyllable;
    if (held.consonant != nullptr)
        return SyllableRest::consonant;
    if (held.vowel != nullptr)
        return SyllableRest::vowel;
    std::size_t at = text.size();
    while (at > 0 && (static_cast<unsigned char>(text[at - 1]) & 0xC0) == 0x80)
        --at;
    if (at == 0)
        return SyllableRest::none;
    std::size_t length = 0;
    return restAfter(partOf(characterAt(text, at - 1, length)));
}

std::size_t syllableContinued(SyllableRest &rest, std::string_view text)
{
    std::size_t at = 0;
    while (at < text.size() && rest != SyllableRest::none) {
        std::size_t length = 0;
        const SyllablePart part = partOf(characterAt(text, at, length));
        if (!continues(rest, part)) {
            rest = SyllableRest::none;
            break;
        }
        rest = part == SyllablePart::nasal ? SyllableRest::none : restAfter(part);
        at += length;
    }
    return at;
}

OfficeResult convertOfficeDevanagari(OfficeArchive &archive, ByteSink sink, LetterForm letters,
                                     DevanagariRegions devanagari, const std::string &font)
{
    Setting setting{archive.kind, &font, nullptr};
    PartFilters filters{setterFor, &setting, false, 0};
    return convertOfficeArchive(archive, sink, letters, &filters, devanagari);
}
