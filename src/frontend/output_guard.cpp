#include "output_guard.h"

#include <memory>

#include "formats/office_document.h"
#include "formats/xml_text.h"
#include "platform/platform.h"

const char *const stillToBeConverted =
    "holds coded regions of its own, so it looks like a document still to be converted; name another output, or "
    "remove it first";

namespace {

constexpr std::size_t blockSize = 64 * 1024;

// Which bars a conversion copies, so that its output may hold them: one
// right after ';' or ':' (in a region the mark takes it along, manual
// section 8), and in RTF and text one that a backslash takes, in the
// control symbol "\|" (or a text's "\|") or as a digit of a hex escape
// "\'xx" ("\\|" is an escaped backslash and a bar). A NUL is in no RTF or
// text that a conversion writes: a binary file, not looked at further.
struct BarLook {
    enum class Place { plain, backslash, hexFirst, hexSecond };
    bool escapes = true;        // RTF and text: a backslash takes what follows it
    Place place = Place::plain; // where in an escape the next character stands
    bool afterMark = false;     // the last character was ';' or ':'
};

enum class Seen { nothing, bar, binary };

Seen lookAt(BarLook &look, char32_t c)
{
    using Place = BarLook::Place;
    const bool afterMark = look.afterMark;
    look.afterMark = c == ';' || c == ':';
    switch (look.place) {
    case Place::backslash:
        look.place = c == '\'' ? Place::hexFirst : Place::plain;
        return Seen::nothing;
    case Place::hexFirst:
        look.place = Place::hexSecond;
        return Seen::nothing;
    case Place::hexSecond:
        look.place = Place::plain;
        return Seen::nothing;
    case Place::plain:
        break;
    }
    if (c == '\\' && look.escapes)
        look.place = Place::backslash;
    else if (c == '|' && !afterMark)
        return Seen::bar;
    else if (c == 0 && look.escapes)
        return Seen::binary;
    return Seen::nothing;
}

// RTF or text, read in bytes, or in 16-bit units where a byte-order mark
// says UTF-16 (whose other bytes may be a bar's or a NUL's).
bool barInText(FileHandle file, const unsigned char *start, std::size_t count)
{
    const bool utf16 = count >= 2 && ((start[0] == 0xFF && start[1] == 0xFE) || (start[0] == 0xFE && start[1] == 0xFF));
    const bool bigEndian = utf16 && start[0] == 0xFE;
    auto block = std::make_unique<unsigned char[]>(blockSize);
    BarLook look;
    bool halfUnit = false;
    char32_t firstByte = 0;
    std::uint64_t read = 0;
    for (std::ptrdiff_t got; read < lookedAtBytes && (got = readBlockAt(file, block.get(), blockSize, std::int64_t(read))) > 0;) {
        read += std::uint64_t(got);
        for (std::ptrdiff_t i = 0; i < got; ++i) {
            char32_t unit = block[std::size_t(i)];
            if (utf16) {
                halfUnit = !halfUnit;
                if (halfUnit) {
                    firstByte = unit;
                    continue;
                }
                unit = bigEndian ? firstByte << 8 | unit : unit << 8 | firstByte;
            }
            if (const Seen seen = lookAt(look, unit); seen != Seen::nothing)
                return seen == Seen::bar;
        }
    }
    return false;
}

// The text of a Word or LibreOffice document's text parts, as their
// conversion reads it, one stream a part: a bar there, or a reference to
// one, is a region's edge (a backslash takes nothing in them).
struct PartLook {
    XmlScanner scanner;
    std::string markup;
    BarLook bars{false};
    std::uint64_t read = 0; // of every part looked at
    bool found = false;
};

bool lookAtPart(void *context, const unsigned char *bytes, std::size_t size)
{
    PartLook &part = *static_cast<PartLook *>(context);
    part.read += size;
    const unsigned char *in = bytes, *const end = bytes + size;
    while (in < end && !part.found) {
        const ScanStop stop = scanXmlTags(part.scanner, in, end, part.markup);
        if (stop == ScanStop::fault)
            return false; // no document that can be told: taken for none
        if (stop != ScanStop::textRead || !inText(part.scanner))
            continue;
        if (part.scanner.character != 0) {
            part.found = lookAt(part.bars, part.scanner.character) == Seen::bar;
            continue;
        }
        for (std::size_t at = part.scanner.textAt; at < part.markup.size() && !part.found; ++at)
            part.found = lookAt(part.bars, static_cast<unsigned char>(part.markup[at])) == Seen::bar;
    }
    part.markup.clear();
    return !part.found && part.read < lookedAtBytes;
}

bool barInOfficeText(FileHandle file)
{
    OfficeArchive archive;
    archive.file = file;
    if (!regularFileSize(file, archive.size) || !openOfficeArchive(archive).empty())
        return false;
    auto part = std::make_unique<PartLook>();
    for (const ArchiveMember &member : archive.members) {
        if (!member.holdsText)
            continue;
        part->scanner = XmlScanner{};
        part->scanner.elements = archive.kind == OfficeKind::word ? TextElements::wordRuns : TextElements::openDocument;
        part->bars = BarLook{false};
        bool found = false;
        readMemberContent(archive, member.name, lookAtPart, part.get(), found);
        if (part->found)
            return true;
        if (part->read >= lookedAtBytes)
            return false;
    }
    return false;
}

} // namespace

bool holdsCodedRegions(const std::string &name)
{
    const FileHandle file = openForReading(name.c_str());
    if (file == noFile)
        return false;
    unsigned char start[8];
    std::size_t count = 0;
    for (std::ptrdiff_t got; count < sizeof start && (got = readBlock(file, start + count, sizeof start - count)) > 0;)
        count += std::size_t(got);
    const bool holds =
        isRegularFile(file) && (looksLikeZip(start, count) ? barInOfficeText(file) : barInText(file, start, count));
    closeFile(file);
    return holds;
}
