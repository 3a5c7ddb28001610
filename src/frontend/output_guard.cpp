#include "output_guard.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "formats/office_document.h"
#include "formats/xml_text.h"
#include "platform/platform.h"

const char *const stillToBeConverted =
    "holds coded regions of its own, so it looks like a document still to be converted; name another output, or "
    "remove it first";

namespace {

constexpr std::size_t blockSize = 64 * 1024;

// Which bars a conversion copies, so that its output may hold them, by the
// characters before them: one right after ';' or ':' (in a region the mark
// takes it along, manual section 8), after a backslash (the control symbol
// "\|", a text's "\|"; after a mark a backslash stands as it is, so "\\|"
// may be one too), or as a digit of a hex escape ("\'|x", "\'x|"). The
// rule errs on the side of an earlier output: a document still to be
// converted has other bars too, those that close its regions.
bool copiedBar(char32_t before1, char32_t before2, char32_t before3)
{
    return before1 == ';' || before1 == ':' || before1 == '\\' || (before1 == '\'' && before2 == '\\') ||
           (before2 == '\'' && before3 == '\\');
}

// The last three characters of a text read a character at a time.
struct BarLook {
    char32_t before[3] = {0, 0, 0};
};

bool countedBar(BarLook &look, char32_t c)
{
    const bool counted = c == '|' && !copiedBar(look.before[0], look.before[1], look.before[2]);
    look.before[2] = look.before[1];
    look.before[1] = look.before[0];
    look.before[0] = c;
    return counted;
}

// The bytes before a bar that copiedBar looks at.
constexpr std::size_t contextBytes = 3;

// The first bar from `from` on that a conversion takes, judged by the bytes
// before it back to `begin`; null where there is none before `end`.
const unsigned char *countedBarIn(const unsigned char *begin, const unsigned char *from, const unsigned char *end)
{
    for (auto *bar = static_cast<const unsigned char *>(std::memchr(from, '|', std::size_t(end - from))); bar != nullptr;
         bar = static_cast<const unsigned char *>(std::memchr(bar + 1, '|', std::size_t(end - bar - 1)))) {
        const auto before = [begin, bar](std::ptrdiff_t n) { return bar - n >= begin ? char32_t(bar[-n]) : 0; };
        if (!copiedBar(before(1), before(2), before(3)))
            return bar;
    }
    return nullptr;
}

bool utf16Mark(const unsigned char *start, std::size_t count)
{
    return count >= 2 && ((start[0] == 0xFF && start[1] == 0xFE) || (start[0] == 0xFE && start[1] == 0xFF));
}

// Whether the whole units of UTF-16 text of that order in `size` bytes
// hold a bar that a conversion takes (an odd last byte left for the next).
bool barInUnits(BarLook &look, const unsigned char *units, std::size_t size, bool bigEndian)
{
    for (const unsigned char *unit = units, *const end = units + (size & ~std::size_t(1)); unit < end; unit += 2) {
        const char32_t first = unit[0], second = unit[1];
        if (countedBar(look, bigEndian ? first << 8 | second : second << 8 | first))
            return true;
    }
    return false;
}

// Whether the first `size` bytes of the file hold a NUL.
bool holdsNul(FileHandle file, std::uint64_t size)
{
    auto block = std::make_unique<unsigned char[]>(blockSize);
    for (std::uint64_t at = 0; at < size;) {
        const std::ptrdiff_t got =
            readBlockAt(file, block.get(), std::size_t(std::min<std::uint64_t>(blockSize, size - at)), std::int64_t(at));
        if (got <= 0)
            return false;
        if (std::memchr(block.get(), 0, std::size_t(got)) != nullptr)
            return true;
        at += std::uint64_t(got);
    }
    return false;
}

// An RTF or a text in bytes: the bars found with memchr, which costs a
// small part of what the conversion does with each byte, each judged by
// the bytes before it (the end of the block before kept in front of it).
// A NUL before a bar that counts makes the file a binary one, which no
// conversion writes: taken for no document (the block in hand looked at
// first, the blocks before it read again only where it has none).
bool barInBytes(FileHandle file)
{
    auto buffer = std::make_unique<unsigned char[]>(contextBytes + blockSize);
    unsigned char *const block = buffer.get() + contextBytes;
    std::size_t kept = 0; // bytes of the block before, in front of this one
    std::uint64_t read = 0;
    for (std::ptrdiff_t got; read < lookedAtBytes && (got = readBlockAt(file, block, blockSize, std::int64_t(read))) > 0;) {
        const unsigned char *const end = block + got;
        if (const unsigned char *bar = countedBarIn(block - kept, block, end))
            return std::memchr(block, 0, std::size_t(bar - block)) == nullptr && !holdsNul(file, read);
        read += std::uint64_t(got);
        kept = std::min<std::size_t>(contextBytes, std::size_t(got));
        std::memmove(block - kept, end - kept, kept);
    }
    return false;
}

// A text in UTF-16, by its byte-order mark, a 16-bit unit at a time (a byte
// of another character may be a bar's).
bool barInUtf16(FileHandle file, bool bigEndian)
{
    auto block = std::make_unique<unsigned char[]>(blockSize);
    BarLook look;
    std::uint64_t read = 0;
    for (std::ptrdiff_t got; read < lookedAtBytes && (got = readBlockAt(file, block.get(), blockSize, std::int64_t(read))) > 1;) {
        if (barInUnits(look, block.get(), std::size_t(got), bigEndian))
            return true;
        read += std::uint64_t(got & ~std::ptrdiff_t(1)); // a unit cut by the block's end is read again with the next
    }
    return false;
}

// The text of a Word or LibreOffice document's text parts, as their
// conversion reads it, one stream a part, judged by the characters before
// it as in a text.
struct PartLook {
    XmlScanner scanner;
    std::string markup;
    BarLook bars;
    std::uint64_t read = 0;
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
            part.found = countedBar(part.bars, part.scanner.character);
            continue;
        }
        for (std::size_t at = part.scanner.textAt; at < part.markup.size() && !part.found; ++at)
            part.found = countedBar(part.bars, static_cast<unsigned char>(part.markup[at]));
    }
    part.markup.clear();
    return !part.found && part.read < lookedAtBytes;
}

// Whether a member's content holds a bar anywhere, markup included: an
// earlier output's parts hold none as a rule, and memchr over them costs
// little beside the inflating, where the XML scanner would cost more than
// a third of the conversion.
struct AnyBar {
    std::uint64_t read = 0;
    bool found = false;
};

bool lookForAnyBar(void *context, const unsigned char *bytes, std::size_t size)
{
    AnyBar &any = *static_cast<AnyBar *>(context);
    any.read += size;
    any.found = std::memchr(bytes, '|', size) != nullptr;
    return !any.found && any.read < lookedAtBytes;
}

bool barInOfficeText(OfficeArchive &archive)
{
    if (!openOfficeArchive(archive).empty())
        return false;
    auto part = std::make_unique<PartLook>();
    std::uint64_t read = 0;
    for (const ArchiveMember &member : archive.members) {
        if (!member.holdsText || read >= lookedAtBytes)
            continue;
        bool found = false;
        AnyBar any;
        readMemberContent(archive, member.name, lookForAnyBar, &any, found);
        read += any.read;
        if (!any.found)
            continue;
        // A bar somewhere: the part read again as its conversion reads it.
        part->scanner = XmlScanner{};
        part->scanner.elements = archive.kind == OfficeKind::word ? TextElements::wordRuns : TextElements::openDocument;
        part->scanner.skipsNoText = true;
        part->bars = BarLook{};
        part->read = 0;
        readMemberContent(archive, member.name, lookAtPart, part.get(), found);
        if (part->found)
            return true;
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
    const bool utf16 = utf16Mark(start, count);
    OfficeArchive archive;
    archive.file = file;
    const bool holds = isRegularFile(file) && (looksLikeZip(start, count) ? regularFileSize(file, archive.size) && barInOfficeText(archive)
                                               : utf16                    ? barInUtf16(file, start[0] == 0xFE)
                                                                          : barInBytes(file));
    closeFile(file);
    return holds;
}

bool textHoldsCodedRegions(std::string_view text)
{
    const auto *const begin = reinterpret_cast<const unsigned char *>(text.data()), *const end = begin + text.size();
    if (utf16Mark(begin, text.size())) {
        BarLook look;
        return barInUnits(look, begin, text.size(), begin[0] == 0xFE);
    }
    const unsigned char *bar = countedBarIn(begin, begin, end);
    return bar != nullptr && std::memchr(begin, 0, std::size_t(bar - begin)) == nullptr;
}

bool documentHoldsCodedRegions(const std::string &document)
{
    OfficeArchive archive;
    archive.whole = document;
    archive.size = document.size();
    return barInOfficeText(archive);
}
