/*
 * Runs a font decoder as the body of an engine conversion and supplies the name matching and
 * message wording that decoders share. convertFromFont packs the request, the outcome and the
 * decoder into one context, convertWith is given decodeDocument as its callback, and the decoder's
 * result lands in the caller's outcome. The text helpers keep no state.
 */
#include "from_font.h"

#include <algorithm>

#include "engine/state.h"

namespace {

// Holds references, so the caller's request and outcome must outlive the conversion.
struct Run {
    const FromFontRequest &request;
    FromFontOutcome &outcome;
    FontDecoder decode;
};

void decodeDocument(void *context)
{
    Run &run = *static_cast<Run *>(context);
    scanStart = clockMs();
    // Replaces the whole outcome, so nothing the caller put there earlier survives.
    run.outcome = run.decode(run.request);
    scanEnd = clockMs();
}

} // namespace

char asciiLower(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

bool equalIgnoringCase(std::string_view a, std::string_view b)
{
    // The sizes must be compared first: std::equal reads as many characters of b as a has.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [](char x, char y) { return asciiLower(x) == asciiLower(y); });
}

std::string_view trimmed(std::string_view text)
{
    const std::size_t first = text.find_first_not_of(" \t");
    // Without this exit a blank name would reach substr with npos and throw.
    if (first == std::string_view::npos)
        return {};
    // A view into the caller's characters, valid no longer than they are; for " Arial " first is
    // 1, last is 5 and the length 5.
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

std::string fontsListed(const std::vector<std::string> &shown, const char *none)
{
    // An ordinary document's fonts, to choose from; a few lines at most.
    constexpr std::size_t fontsNamed = 10;
    if (shown.empty())
        return none;
    std::string list = "its fonts are ";
    const std::size_t named = std::min(shown.size(), fontsNamed);
    for (std::size_t i = 0; i < named; ++i)
        list += (i > 0 ? ", " : "") + shown[i];
    // With 12 fonts, ten are named and " and 2 more" follows.
    if (shown.size() > named)
        list += " and " + std::to_string(shown.size() - named) + " more";
    return list;
}

std::string tooManyFonts()
{
    return "declares more than " + std::to_string(mostFonts) + " fonts, more than a document is taken with";
}

std::string noFontNamed(const std::string &wanted, const std::string &listed)
{
    return "the document has no font named " + wanted + "; " + listed + "; name the diacritical font with --font";
}

std::string symbolFontRefused(bool none, const char *charset, const std::string &listed)
{
    return std::string(none ? "no font" : "more than one font") + " of the document is declared with the symbol " +
           "character set (" + charset + "); " + listed + "; name the diacritical font with --font";
}

std::string symbolFontTaken(const std::string &name, const char *charset)
{
    return "decoding the text set in " + name + ", the one font the document declares with the symbol character set (" +
           charset + ")";
}

ConversionResult convertFromFont(ByteSource source, ByteSink sink, const FromFontRequest &request,
                                 FromFontOutcome &outcome, FontDecoder decode)
{
    Run run{request, outcome, decode};
    return convertWith(source, sink, OutputForm::fontCodes, decodeDocument, &run);
}
