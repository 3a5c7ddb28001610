// From the diacritical font back to Unicode (--from-font): a transform of
// its own on the input side, beside the converter of coded regions, which
// it does not use. A text is decoded byte by byte through the font's code
// page into UTF-8; in an RTF document only the text set in the diacritical
// font is decoded, and the font's entry in the font table becomes a
// Unicode font.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/conversion.h"
#include "platform/byte_streams.h"

struct FromFontRequest {
    std::vector<std::string> fonts; // --font: the diacritical font's names; none: the one symbol-charset font
    std::string unicodeFont;        // --unicode-font: the font that replaces it; empty: the document's default
    // -u --font: only the font table is read and its entries settled, for
    // the Unicode output of the converter (unicode_font.h); nothing is
    // decoded or written.
    bool fontTableOnly = false;
};

struct FromFontOutcome {
    // Empty where the document was converted; otherwise why it was refused
    // (nothing has then been written).
    std::string refusal;
    // The refusal is of a document more than the reader holds (mostFonts,
    // the font table's bytes, the depth of its groups), not of its fonts.
    bool beyondLimits = false;
    // What the run did with the fonts, one line each, for standard error.
    std::vector<std::string> notes;
    // With fontTableOnly: the document's bytes up to the end of its font
    // table, as read and with the diacritical font's entries replaced.
    std::string header;
    std::string rewrittenHeader;
};

// A decoder of one kind of document (a text, an RTF document), run on the
// engine's input and output streams: what it did with the fonts. With
// request.fontTableOnly it reads no further than its font table.
using FontDecoder = FromFontOutcome (*)(const FromFontRequest &request);

// Decodes the document that `source` gives into `sink` by `decode`, the
// decoder of its kind (input.h, the row's decodeFont). What happened to
// the bytes, as convertDocument says; what happened to the fonts, in
// `outcome`.
ConversionResult convertFromFont(ByteSource source, ByteSink sink, const FromFontRequest &request,
                                 FromFontOutcome &outcome, FontDecoder decode);

// More fonts than a document is taken with: a document declares tens of
// fonts, a few hundred where it lists every font of the system it was
// written on. Each font declared is held until the diacritical font is
// settled, so the limit bounds that memory.
inline constexpr std::size_t mostFonts = 200000;

// A font name to write into an RTF font table: ASCII as it is (RTF's own
// characters escaped), the rest as Unicode escapes with a '?' fallback. A
// byte of the name that begins no UTF-8 character is its Windows-1252
// letter, as in a text read as UTF-8.
std::string rtfName(const std::string &utf8);

// Font names as every kind of document compares them with the names given
// on the command line: without the spaces and tabs around them, and with
// ASCII letters in either case.
std::string_view trimmed(std::string_view text);
bool equalIgnoringCase(std::string_view a, std::string_view b);
char asciiLower(char c);

// The words of the font's choice, for every kind of document alike. The
// document's fonts as a refusal lists them ("its fonts are A, B"), each as
// `shown` has it, or `none` where there are none; past the first few, how
// many more there are.
std::string fontsListed(const std::vector<std::string> &shown, const char *none);
// The refusal of a document that declares more than mostFonts fonts.
std::string tooManyFonts();
// No font of the name asked for.
std::string noFontNamed(const std::string &wanted, const std::string &listed);
// No font, or several, declared with the symbol character set, which the
// document's kind spells `charset` ("\fcharset2").
std::string symbolFontRefused(bool none, const char *charset, const std::string &listed);
// The note of the one symbol-charset font taken.
std::string symbolFontTaken(const std::string &name, const char *charset);

// The decoders, one file each: a text, and an RTF document.
FromFontOutcome decodeFontText(const FromFontRequest &request);
FromFontOutcome decodeFontRtf(const FromFontRequest &request);
