#include "unicode_font.h"

#include <string>

namespace {

// The output held until it holds the font table, which is then written
// with its entries replaced; the rest goes straight through.
struct Splicing {
    ByteSink sink;
    const FromFontOutcome &fonts;
    std::string held;
    bool through = false;
};

// Writes what is held: the font table replaced where the output begins as
// the input did (the converter copies everything before the first '|' as
// it is), as held otherwise.
bool writeHeld(Splicing &splicing, std::string &reason)
{
    splicing.through = true;
    const std::string &header = splicing.fonts.header;
    std::string held;
    held.swap(splicing.held);
    if (held.compare(0, header.size(), header) == 0)
        held.replace(0, header.size(), splicing.fonts.rewrittenHeader);
    return writeAll(splicing.sink, held.data(), held.size(), reason);
}

std::ptrdiff_t writeSplicing(void *context, const void *bytes, std::size_t size, std::string &reason)
{
    Splicing &splicing = *static_cast<Splicing *>(context);
    const char *from = static_cast<const char *>(bytes);
    if (!splicing.through) {
        splicing.held.append(from, size);
        if (splicing.held.size() < splicing.fonts.header.size())
            return std::ptrdiff_t(size);
        return writeHeld(splicing, reason) ? std::ptrdiff_t(size) : -1;
    }
    return writeAll(splicing.sink, from, size, reason) ? std::ptrdiff_t(size) : -1;
}

} // namespace

ConversionResult convertReplacingFont(FontsAhead &ahead, ByteSink sink, const InputFormat &format, LineCount lines)
{
    return convertSplicingHeader(ahead, sink, format, LetterForm::unicode, lines, {});
}

ConversionResult convertSplicingHeader(FontsAhead &ahead, ByteSink sink, const InputFormat &format, LetterForm letters,
                                       LineCount lines, DevanagariRequest devanagari)
{
    Splicing splicing{sink, ahead.fonts, {}, ahead.fonts.header.empty()};
    ConversionResult result = convertStreamedSource(format, documentAgain(ahead), {writeSplicing, &splicing}, letters,
                                                    lines, devanagari);
    std::string reason;
    if (!splicing.through && !writeHeld(splicing, reason) && !result.writeFailed) {
        result.writeFailed = true;
        result.writeFailure = reason;
    }
    return result;
}
