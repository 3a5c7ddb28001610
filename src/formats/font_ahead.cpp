#include "font_ahead.h"

#include <algorithm>
#include <cstring>

namespace {

// The source, every byte it gives kept.
std::ptrdiff_t readKeeping(void *context, unsigned char *buffer, std::size_t size, std::string &reason)
{
    FontsAhead &ahead = *static_cast<FontsAhead *>(context);
    const std::ptrdiff_t got = ahead.source.read(ahead.source.context, buffer, size, reason);
    if (got > 0)
        ahead.bytes.append(reinterpret_cast<const char *>(buffer), std::size_t(got));
    ahead.ended = got == 0;
    return got;
}

// The kept bytes again, then the rest of the source.
std::ptrdiff_t readAgain(void *context, unsigned char *buffer, std::size_t size, std::string &reason)
{
    FontsAhead &ahead = *static_cast<FontsAhead *>(context);
    if (ahead.given < ahead.bytes.size()) {
        const std::size_t count = std::min(size, ahead.bytes.size() - ahead.given);
        std::memcpy(buffer, ahead.bytes.data() + ahead.given, count);
        ahead.given += count;
        return std::ptrdiff_t(count);
    }
    if (ahead.ended)
        return 0;
    return ahead.source.read(ahead.source.context, buffer, size, reason);
}

} // namespace

void readFontsAhead(FontsAhead &ahead, ByteSource source, const FromFontRequest &request, bool unicode,
                   FontDecoder decode)
{
    ahead.source = source;
    FromFontRequest fontTable = request;
    fontTable.fontTableOnly = true;
    ahead.read = convertFromFont({readKeeping, &ahead}, discardingSink(), fontTable, ahead.fonts, decode);
    // The converter copies what comes before the first '|' as it is; a '|'
    // before the font table's end would open a coded region there.
    if (unicode && ahead.fonts.refusal.empty() && ahead.fonts.header.find('|') != std::string::npos) {
        ahead.fonts.notes.clear();
        ahead.fonts.refusal = "a '|' before the end of its font table, where -u would open a coded region; "
                              "convert it with -u alone";
    }
    // Only the Unicode output splices the font table in; --from-font reads
    // it again.
    if (!unicode) {
        std::string().swap(ahead.fonts.header);
        std::string().swap(ahead.fonts.rewrittenHeader);
    }
}

ByteSource documentAgain(FontsAhead &ahead)
{
    return {readAgain, &ahead};
}
