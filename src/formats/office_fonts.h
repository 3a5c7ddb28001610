// The diacritical font in Word (.docx) and OpenDocument text (.odt)
// documents: --from-font decodes the text of the runs set in it, and both
// --from-font and -u --font make its entries the Unicode font, in the font
// table (word/fontTable.xml, the font-face declarations), the styles and the
// run properties that name it.
//
// A run's font is resolved as the word processors resolve it. In a .docx:
// the run's own w:rFonts, else its character style (w:rStyle), else its
// paragraph's style (w:pStyle, or the default paragraph style), each through
// its w:basedOn chain, else the document defaults (w:docDefaults). A
// character above ASCII takes the w:hAnsi font, or w:cs in a run marked
// complex script (w:rtl, w:cs); ASCII is the same in every font, and w:ascii
// and w:eastAsia name no font the diacritical font's text is shown in. A
// theme font (w:hAnsiTheme) is taken for a font other than the diacritical
// font. In a .odt: the style:font-name (through the font-face declarations)
// or fo:font-family of the innermost span's text style, its parents, the
// enclosing spans, the paragraph's style and its parents, and the default
// paragraph style.
#pragma once

#include <map>
#include <string>
#include <unordered_set>
#include <vector>

#include "from_font.h"
#include "office_document.h"

// The fonts that a style sets: empty where it sets none, a theme font as
// `themeFont`.
struct StyleFonts {
    std::string basedOn; // w:basedOn, style:parent-style-name
    std::string latin;   // w:hAnsi; style:font-name's family, or fo:font-family
    std::string complex; // w:cs; style:font-name-complex's family
};

inline constexpr char themeFont[] = "\x01theme";

// What the document's styles say of fonts, read before its text.
struct OfficeStyles {
    // .docx: the styles by w:styleId; .odt: the common styles by family and
    // name ("paragraph:Standard").
    std::map<std::string, StyleFonts> styles;
    StyleFonts defaults;                 // w:docDefaults; the default paragraph style
    std::string defaultParagraphStyle;   // .docx: the paragraph style with w:default="1"
    std::map<std::string, std::string> faces; // .odt: a font-face's style:name -> its family
    // The fonts the document declares, in their order, and those declared
    // with the symbol character set; each with the set of its names, for
    // telling a name met again at once, however many there are.
    std::vector<std::string> declared, symbol;
    std::unordered_set<std::string> declaredNames, symbolNames;
    bool bodyBegun = false; // the collection has reached the text, where it stops
};

// The fonts of the run settled before the output is opened.
struct OfficeFonts {
    OfficeKind kind = OfficeKind::word;
    bool decode = false;            // --from-font: the runs' text decoded; -u --font: only the fonts replaced
    std::vector<std::string> names; // the diacritical font's names
    std::string replacement;        // the Unicode font
    OfficeStyles styles;
    // The filters that the archive's conversion runs (office_document.h).
    PartFilters filters;
    // The refusal is of a part that cannot be read (damaged, or no XML that
    // can be converted), not of the document's fonts.
    bool unreadable = false;
};

// Reads the font table and the styles of `archive` and settles the
// diacritical font that `request` names (or the one symbol-charset font)
// and the font that replaces it: empty, or why the document is refused
// (fonts.unreadable where a part cannot be read). `notes` says what will be
// done, one line each.
std::string settleOfficeFonts(const OfficeArchive &archive, const FromFontRequest &request, bool decode,
                              OfficeFonts &fonts, std::vector<std::string> &notes);

// Converts the archive into `sink`: with decode, the members that name the
// font rewritten and the text of its runs decoded; otherwise converted to
// Unicode letters, the font's entries replaced.
OfficeResult convertOfficeFonts(OfficeArchive &archive, ByteSink sink, OfficeFonts &fonts);
