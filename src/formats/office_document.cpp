#include "office_document.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string_view>

#include "codec.h"
#include "engine/state.h"
#include "office_devanagari.h"
#include "office_stories.h"
#include "office_text.h"
#include "tracked_changes.h"
#include "xml_text.h"

namespace {

constexpr std::size_t blockSize = 64 * 1024;
// Converted text of one element held until its end, so that its start tag
// can be given xml:space where the text now begins or ends with a space.
constexpr std::size_t longestHeldText = 64 * 1024;
// Markup held after a part's text, where a letter still to be decided at
// the part's end would go; beyond it the markup is written out.
constexpr std::size_t longestHeldMarkup = 1024 * 1024;
// What a part's tracked changes may hold while its readings are collected
// (tracked_changes.h): its deleted text, and the places around its changes.
// A document edited by hand deletes far less than 4 MiB (some 700,000
// words) before the changes are accepted or rejected; with the deleted
// text converted, held beside it, the run stays within a few tens of MiB,
// as the other readers do.
constexpr std::size_t mostHeldForReadings = std::size_t(4) << 20;
constexpr char spaceAttribute[] = " xml:space=\"preserve\"";
constexpr std::string_view openDocumentText = "application/vnd.oasis.opendocument.text";

const char *const cutShort = "a damaged ZIP archive (cut short, or its directory is damaged)";

std::string damaged(const std::string &member, const char *what)
{
    return "a damaged ZIP archive (" + member + ": " + what + ")";
}

// Exactly `size` bytes at `offset`; false where the archive has fewer.
bool readAt(const OfficeArchive &archive, std::uint64_t offset, void *buffer, std::size_t size, std::string &reason)
{
    if (offset > archive.size || size > archive.size - offset) {
        reason = cutShort;
        return false;
    }
    if (archive.file == noFile) {
        std::memcpy(buffer, archive.whole.data() + offset, size);
        return true;
    }
    for (std::size_t got = 0; got < size;) {
        const std::ptrdiff_t part =
            readBlockAt(archive.file, static_cast<char *>(buffer) + got, size - got, std::int64_t(offset + got));
        if (part < 0) {
            reason = lastError();
            return false;
        }
        if (part == 0) { // the file shrank since its size was taken
            reason = cutShort;
            return false;
        }
        got += std::size_t(part);
    }
    return true;
}

} // namespace

bool holdsText(OfficeKind kind, std::string_view name)
{
    if (kind == OfficeKind::openDocument)
        return name == "content.xml" || name == "styles.xml";
    auto numbered = [&](std::string_view prefix) {
        return name.size() > prefix.size() + 4 && name.substr(0, prefix.size()) == prefix &&
               name.substr(name.size() - 4) == ".xml" && name.find('/', prefix.size()) == std::string_view::npos;
    };
    return name == "word/document.xml" || name == "word/footnotes.xml" || name == "word/endnotes.xml" ||
           name == "word/comments.xml" || numbered("word/header") || numbered("word/footer");
}

namespace {

std::string bytesCounted(std::uint64_t count)
{
    return std::to_string(count) + (count == 1 ? " byte" : " bytes");
}

// Where the end record stands: the last one whose comment runs to the end.
// Without one, an end record whose comment ends before it says that bytes
// follow the archive. The signature's last byte, rare in a text, is looked
// for first: a text that no other kind takes is looked at too.
bool findDirectoryEnd(OfficeArchive &archive, std::uint64_t &at, DirectoryEnd &end, std::string &reason)
{
    reason = cutShort;
    if (archive.size < directoryEndSize)
        return false;
    const std::size_t tailSize = std::size_t(std::min<std::uint64_t>(archive.size, directoryEndSize + longestArchiveComment));
    // Not cleared first (a new-expression without an initialiser): every
    // byte is read into it.
    const std::unique_ptr<unsigned char[]> tail(new unsigned char[tailSize]);
    if (!readAt(archive, archive.size - tailSize, tail.get(), tailSize, reason))
        return false;
    const unsigned char *const bytes = tail.get();
    const std::size_t last = tailSize - directoryEndSize; // where the last record could begin
    std::size_t found = tailSize, trailing = 0;
    for (const unsigned char *mark = bytes + 3; mark <= bytes + last + 3;) {
        mark = static_cast<const unsigned char *>(std::memchr(mark, 0x06, std::size_t(bytes + last + 4 - mark)));
        if (mark == nullptr)
            break;
        const std::size_t i = std::size_t(mark - 3 - bytes);
        ++mark;
        DirectoryEnd candidate{};
        if (!readDirectoryEnd(bytes + i, candidate))
            continue;
        const std::size_t recordEnd = i + directoryEndSize + candidate.commentLength;
        if (recordEnd == tailSize) {
            found = i;
            end = candidate;
        } else if (recordEnd < tailSize) {
            trailing = tailSize - recordEnd;
        }
    }
    if (found == tailSize) {
        if (trailing > 0)
            reason = "a ZIP archive with " + bytesCounted(trailing) +
                     " after its end: save the document again from Word or LibreOffice";
        return false;
    }
    at = archive.size - tailSize + found;
    archive.directoryEnd.assign(reinterpret_cast<const char *>(bytes + found), tailSize - found);
    reason.clear();
    return true;
}

// Where the directory's first entry stands: at the offset the end record
// gives, or, in an archive whose offsets leave out bytes before it, right
// before the end record. False where neither holds one.
bool findDirectory(const OfficeArchive &archive, std::uint64_t endAt, const DirectoryEnd &end, std::uint64_t &at)
{
    unsigned char signature[4];
    std::string ignored;
    for (const std::uint64_t candidate : {std::uint64_t(end.directoryOffset), endAt - std::min<std::uint64_t>(endAt, end.directorySize)}) {
        if (readAt(archive, candidate, signature, sizeof signature, ignored) && read32(signature) == centralEntrySignature) {
            at = candidate;
            return true;
        }
    }
    return false;
}

std::string bytesBeforeFirstMember(std::uint64_t count)
{
    return "a ZIP archive with " + bytesCounted(count) +
           " before its first member: save the document again from Word or LibreOffice";
}

std::uint32_t firstSignature(const OfficeArchive &archive)
{
    unsigned char start[4] = {};
    std::string ignored;
    return readAt(archive, 0, start, sizeof start, ignored) ? read32(start) : 0;
}

bool isZip64(const OfficeArchive &archive, std::uint64_t endAt, const DirectoryEnd &end)
{
    if (end.entries == 0xFFFF || end.directorySize == 0xFFFFFFFF || end.directoryOffset == 0xFFFFFFFF)
        return true;
    unsigned char locator[4];
    std::string ignored;
    return endAt >= zip64LocatorSize && readAt(archive, endAt - zip64LocatorSize, locator, 4, ignored) &&
           read32(locator) == zip64LocatorSignature;
}

// The member's local header, checked against its entry, and where its data
// and its descriptor end.
bool readMember(const OfficeArchive &archive, ArchiveMember &member, const std::string &name,
                std::uint64_t directoryAt, std::string &reason)
{
    const CentralEntry &entry = member.entry;
    unsigned char fixed[localHeaderSize];
    LocalHeader local{};
    if (!readAt(archive, entry.localOffset, fixed, sizeof fixed, reason) || !readLocalHeader(fixed, local)) {
        reason = damaged(member.name, "no member where the directory says");
        return false;
    }
    std::string localName(local.nameLength, '\0');
    if (!readAt(archive, entry.localOffset + localHeaderSize, localName.data(), localName.size(), reason))
        return false;
    const bool descriptor = (local.flags & flagDescriptor) != 0;
    if (localName != name ||
        local.method != entry.method || local.flags != entry.flags ||
        (!descriptor && (local.crc != entry.crc || local.compressedSize != entry.compressedSize ||
                         local.size != entry.size))) {
        reason = damaged(member.name, "the directory disagrees with the member");
        return false;
    }
    member.dataStart = entry.localOffset + localHeaderSize + local.nameLength + local.extraLength;
    member.end = member.dataStart + entry.compressedSize;
    if (descriptor) {
        unsigned char record[descriptorSize];
        if (!readAt(archive, member.end, record, 12, reason)) {
            reason = cutShort;
            return false;
        }
        std::size_t length = 12;
        if (read32(record) == descriptorSignature) {
            if (!readAt(archive, member.end, record, descriptorSize, reason))
                return false;
            length = descriptorSize;
        }
        const unsigned char *fields = record + (length - 12);
        if (read32(fields) != entry.crc || read32(fields + 4) != entry.compressedSize || read32(fields + 8) != entry.size) {
            reason = damaged(member.name, "its data descriptor disagrees with the directory");
            return false;
        }
        member.end += length;
    }
    if (member.end > directoryAt) {
        reason = cutShort;
        return false;
    }
    return true;
}

std::string whatZipIs(const OfficeArchive &archive)
{
    for (const ArchiveMember &member : archive.members) {
        if (member.name == "mimetype" && member.entry.method == methodStored && member.entry.size < 128) {
            std::string type(member.entry.size, '\0');
            std::string ignored;
            if (readAt(archive, member.dataStart, type.data(), type.size(), ignored) && type == openDocumentText)
                return "an OpenDocument text whose mimetype member is not the first; save it again in LibreOffice";
            if (readAt(archive, member.dataStart, type.data(), type.size(), ignored))
                return "an OpenDocument file of type " + type +
                       ", not a text document; only Word (.docx) and OpenDocument text (.odt) documents can be converted";
        }
        if (member.name == "xl/workbook.xml" || member.name == "ppt/presentation.xml")
            return "an Office spreadsheet or presentation, not a text document; only Word (.docx) and "
                   "OpenDocument text (.odt) documents can be converted";
    }
    return "a ZIP archive that is no Word (.docx) or OpenDocument text (.odt) document";
}

// .docx: word/document.xml; .odt: a first member `mimetype`, stored, that
// names OpenDocument text.
bool decideKind(OfficeArchive &archive)
{
    for (const ArchiveMember &member : archive.members)
        if (member.name == "word/document.xml") {
            archive.kind = OfficeKind::word;
            return true;
        }
    const auto first = std::min_element(archive.members.begin(), archive.members.end(),
                                        [](const ArchiveMember &a, const ArchiveMember &b) {
                                            return a.entry.localOffset < b.entry.localOffset;
                                        });
    if (first == archive.members.end() || first->name != "mimetype" || first->entry.method != methodStored ||
        first->entry.size != openDocumentText.size())
        return false;
    std::string type(openDocumentText.size(), '\0');
    std::string ignored;
    if (!readAt(archive, first->dataStart, type.data(), type.size(), ignored) || type != openDocumentText)
        return false;
    archive.kind = OfficeKind::openDocument;
    return true;
}

} // namespace

bool looksLikeZip(const unsigned char *start, std::size_t count)
{
    auto signatureAt = [&](std::size_t at, std::uint32_t signature) {
        return count >= at + 4 && read32(start + at) == signature;
    };
    // A spanned archive's first part: its marker, then a member.
    return signatureAt(0, localHeaderSignature) || signatureAt(0, directoryEndSignature) ||
           (signatureAt(0, descriptorSignature) && signatureAt(4, localHeaderSignature));
}

bool endsAsZip(FileHandle file, std::uint64_t size)
{
    OfficeArchive archive;
    archive.file = file;
    archive.size = size;
    std::uint64_t endAt = 0, directoryAt = 0;
    DirectoryEnd end{};
    std::string reason;
    return findDirectoryEnd(archive, endAt, end, reason) && end.entries > 0 &&
           findDirectory(archive, endAt, end, directoryAt);
}

std::string openOfficeArchive(OfficeArchive &archive)
{
    // A spanned archive begins with the marker of one, whether or not this
    // part of it has the end.
    if (firstSignature(archive) == descriptorSignature)
        return "a ZIP archive split over several files, which cannot be read";
    std::string reason;
    std::uint64_t endAt = 0;
    DirectoryEnd end{};
    if (!findDirectoryEnd(archive, endAt, end, reason))
        return reason;
    if (isZip64(archive, endAt, end))
        return "a ZIP64 archive, which cannot be read; save the document again in Word or LibreOffice";
    if (end.disk != 0 || end.directoryDisk != 0 || end.entriesHere != end.entries)
        return "a ZIP archive split over several files, which cannot be read";
    if (std::uint64_t(end.directoryOffset) + end.directorySize > endAt)
        return cutShort;
        // Bytes before the first member (a program that unpacks the archive, a
    // "#!" line) that its offsets leave out put its directory after where
    // they say.
    std::uint64_t at = end.directoryOffset;
    if (end.entries > 0 && !findDirectory(archive, endAt, end, at))
        return cutShort;
    if (at != end.directoryOffset)
        return bytesBeforeFirstMember(at - end.directoryOffset);
    // The directory is read an entry at a time, its extra fields and
    // comments passed over.
    const std::uint64_t directoryEnd = at + end.directorySize;
    std::string name;
    for (std::uint32_t i = 0; i < end.entries; ++i) {
        ArchiveMember member;
        unsigned char fixed[centralEntrySize];
        if (directoryEnd - at < centralEntrySize)
            return cutShort;
        if (!readAt(archive, at, fixed, sizeof fixed, reason))
            return reason;
        if (!readCentralEntry(fixed, member.entry))
            return cutShort;
        const CentralEntry &entry = member.entry;
        const std::size_t length = centralEntrySize + entry.nameLength + entry.extraLength + entry.commentLength;
        if (directoryEnd - at < length)
            return cutShort;
        name.assign(entry.nameLength, '\0');
        if (!readAt(archive, at + centralEntrySize, name.data(), name.size(), reason))
            return reason;
        member.centralAt = at;
        member.name = name.size() <= longestHeldName ? name : name.substr(0, longestHeldName) + "...";
        at += length;
        if ((entry.flags & (flagEncrypted | flagStrongEncryption)) != 0)
            return "an encrypted document (" + member.name + "); save it again without a password";
        if (entry.method != methodStored && entry.method != methodDeflated)
            return "a ZIP archive whose member " + member.name + " is compressed with method " +
                   std::to_string(entry.method) + "; only stored and deflated members can be read";
        if (entry.firstDisk != 0)
            return "a ZIP archive split over several files, which cannot be read";
        if (!readMember(archive, member, name, end.directoryOffset, reason))
            return reason;
        archive.members.push_back(std::move(member));
    }
    if (at != directoryEnd)
        return cutShort;
    // Offsets that count the bytes before the first member.
    if (!archive.members.empty() && firstSignature(archive) != localHeaderSignature) {
        std::uint64_t first = archive.members.front().entry.localOffset;
        for (const ArchiveMember &member : archive.members)
            first = std::min<std::uint64_t>(first, member.entry.localOffset);
        return bytesBeforeFirstMember(first);
    }
    // Members may not overlap.
    std::vector<const ArchiveMember *> inOrder;
    for (const ArchiveMember &member : archive.members)
        inOrder.push_back(&member);
    std::sort(inOrder.begin(), inOrder.end(),
              [](const ArchiveMember *a, const ArchiveMember *b) { return a->entry.localOffset < b->entry.localOffset; });
    for (std::size_t i = 1; i < inOrder.size(); ++i)
        if (inOrder[i]->entry.localOffset < inOrder[i - 1]->end)
            return damaged(inOrder[i]->name, "it overlaps another member");
    if (!decideKind(archive))
        return whatZipIs(archive);
    for (ArchiveMember &member : archive.members)
        member.holdsText = holdsText(archive.kind, member.name);
    return {};
}

namespace {

// The archive being written: every byte goes to the sink, counted.
struct ArchiveWriter {
    ByteSink sink;
    std::uint64_t written = 0;
    bool failed = false;
    std::string failure;
};

void writeBytes(ArchiveWriter &writer, const void *bytes, std::size_t size)
{
    if (writer.failed)
        return;
    if (!writeAll(writer.sink, bytes, size, writer.failure)) {
        writer.failed = true;
        return;
    }
    writer.written += size;
}

void writeBytes(ArchiveWriter &writer, const std::string &bytes)
{
    writeBytes(writer, bytes.data(), bytes.size());
}

struct CodecEnd {
    void operator()(Codec *codec) const { endCodec(codec); }
};
using CodecHandle = std::unique_ptr<Codec, CodecEnd>;

// A member's data, read a block at a time and inflated where it is
// deflated, with its CRC and size checked at the end.
struct MemberReader {
    const OfficeArchive *archive = nullptr;
    const ArchiveMember *member = nullptr;
    CodecHandle inflater;
    std::uint64_t next = 0;        // the next compressed byte to read
    std::uint64_t compressedEnd = 0;
    unsigned char compressed[blockSize];
    CodecStep step;
    std::uint32_t crc = 0;
    std::uint64_t size = 0;
    bool ended = false;
    std::string fault;             // why the member cannot be read
    std::string readFailure;       // the system's reason for a failed read
    // Where the member's data goes as it stands, as it is read: a member
    // copied is checked in the same read. Null for a part converted.
    ArchiveWriter *copyTo = nullptr;
};

bool startReading(MemberReader &reader, const OfficeArchive &archive, const ArchiveMember &member)
{
    reader.archive = &archive;
    reader.member = &member;
    reader.next = member.dataStart;
    reader.compressedEnd = member.dataStart + member.entry.compressedSize;
    if (member.entry.method == methodDeflated) {
        reader.inflater.reset(beginInflate());
        if (!reader.inflater) {
            reader.fault = "out of memory";
            return false;
        }
    }
    return true;
}

// The member's data as it stands in the archive, a block at a time: the
// count, 0 at its end, -1 on a failure.
std::ptrdiff_t readCompressed(MemberReader &reader, unsigned char *buffer, std::size_t size)
{
    const std::size_t count = std::size_t(std::min<std::uint64_t>(size, reader.compressedEnd - reader.next));
    if (count == 0)
        return 0;
    std::string reason;
    if (!readAt(*reader.archive, reader.next, buffer, count, reason)) {
        reader.readFailure = reason;
        return -1;
    }
    reader.next += count;
    if (reader.copyTo != nullptr)
        writeBytes(*reader.copyTo, buffer, count);
    return std::ptrdiff_t(count);
}

bool checkEnd(MemberReader &reader)
{
    const CentralEntry &entry = reader.member->entry;
    if (reader.size != entry.size || reader.crc != entry.crc) {
        reader.fault = damaged(reader.member->name, "its CRC or size does not match");
        return false;
    }
    reader.ended = true;
    return true;
}

// Up to `size` bytes of the member's content: the count, 0 at its end
// (checked), -1 on a fault or a failed read.
std::ptrdiff_t readContent(MemberReader &reader, unsigned char *buffer, std::size_t size)
{
    if (reader.ended)
        return 0;
    if (!reader.inflater) {
        const std::ptrdiff_t got = readCompressed(reader, buffer, size);
        if (got < 0)
            return -1;
        if (got == 0)
            return checkEnd(reader) ? 0 : -1;
        reader.crc = updateCrc32(reader.crc, buffer, std::size_t(got));
        reader.size += std::uint64_t(got);
        return got;
    }
    for (;;) {
        if (reader.step.inLeft == 0) {
            const std::ptrdiff_t got = readCompressed(reader, reader.compressed, blockSize);
            if (got < 0)
                return -1;
            reader.step.in = reader.compressed;
            reader.step.inLeft = std::size_t(got);
        }
        const std::size_t given = reader.step.inLeft;
        reader.step.out = buffer;
        reader.step.outLeft = size;
        const CodecStatus status = inflateStep(reader.inflater.get(), reader.step);
        const std::size_t produced = size - reader.step.outLeft;
        reader.crc = updateCrc32(reader.crc, buffer, produced);
        reader.size += produced;
        if (status == CodecStatus::failed) {
            reader.fault = damaged(reader.member->name, "its compressed data is damaged");
            return -1;
        }
        if (status == CodecStatus::done) {
            if (reader.step.inLeft != 0 || reader.next != reader.compressedEnd) {
                reader.fault = damaged(reader.member->name, "its compressed data ends early");
                return -1;
            }
            if (produced > 0)
                return std::ptrdiff_t(produced);
            return checkEnd(reader) ? 0 : -1;
        }
        if (produced > 0)
            return std::ptrdiff_t(produced);
        if (given == 0 && reader.step.inLeft == 0 && reader.next == reader.compressedEnd) {
            reader.fault = damaged(reader.member->name, "its compressed data is cut short");
            return -1;
        }
    }
}

// The encodings that a part's first bytes give away by their byte-order
// mark or by the zeros of "<?" written in two or four bytes a character.
struct EncodingMark {
    std::string_view bytes;
    const char *encoding;
};
constexpr EncodingMark encodingMarks[] = {
    {{"\x00\x00\xFE\xFF", 4}, "UTF-32"},
    {{"\xFF\xFE\x00\x00", 4}, "UTF-32"},
    {{"\x00\x00\x00<", 4},     "UTF-32"},
    {{"<\x00\x00\x00", 4},     "UTF-32"},
    {{"\xFE\xFF", 2},           "UTF-16"},
    {{"\xFF\xFE", 2},           "UTF-16"},
    {{"\x00<\x00?", 4},         "UTF-16"},
    {{"<\x00?\x00", 4},         "UTF-16"},
};

// Room for the XML declaration at a part's start, with its pseudo-attributes.
constexpr std::size_t declarationRoom = 512;

bool isDeclarationSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// The encoding a part's first bytes say it is in, where that is not UTF-8
// (the converted text is written as UTF-8, and a reader would take it in
// the encoding declared): empty where they say UTF-8 or nothing.
std::string foreignEncoding(std::string_view start)
{
    for (const EncodingMark &mark : encodingMarks)
        if (start.substr(0, mark.bytes.size()) == mark.bytes)
            return mark.encoding;
    if (start.substr(0, 3) == "\xEF\xBB\xBF")
        start.remove_prefix(3);
    if (start.size() < 6 || start.substr(0, 5) != "<?xml" || !isDeclarationSpace(start[5]))
        return {};
    const std::string_view declaration = start.substr(0, start.find("?>"));
    std::size_t at = declaration.find("encoding");
    if (at == std::string_view::npos)
        return {};
    at += std::strlen("encoding");
    while (at < declaration.size() && (isDeclarationSpace(declaration[at]) || declaration[at] == '='))
        ++at;
    if (at == declaration.size() || (declaration[at] != '"' && declaration[at] != '\''))
        return {};
    const std::size_t end = declaration.find(declaration[at], at + 1);
    std::string name(declaration.substr(at + 1, end == std::string_view::npos ? 0 : end - at - 1));
    std::string upper = name;
    for (char &c : upper)
        c = c >= 'a' && c <= 'z' ? char(c - 32) : c;
    if (upper == "UTF-8" || upper == "UTF8")
        return {};
    // An encoding's name is letters, digits and . _ - (XML's EncName).
    const bool named = !name.empty() && name.size() <= 40 && std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
               c == '-';
    });
    return named ? name : "an encoding other than UTF-8";
}

// The first bytes of a part's XML, as many as its declaration may take
// (fewer only where the part is that short), read into `buffer` (blockSize
// bytes): the count, -1 on a fault, a part in another encoding than UTF-8
// included.
std::ptrdiff_t readXmlStart(MemberReader &reader, unsigned char *buffer)
{
    std::size_t count = 0;
    while (count < declarationRoom) {
        const std::ptrdiff_t got = readContent(reader, buffer + count, blockSize - count);
        if (got < 0)
            return -1;
        if (got == 0)
            break;
        count += std::size_t(got);
    }
    const std::string encoding = foreignEncoding({reinterpret_cast<const char *>(buffer), count});
    if (!encoding.empty()) {
        reader.fault = reader.member->name + " is in " + encoding + ": save the document again from Word or LibreOffice";
        return -1;
    }
    return std::ptrdiff_t(count);
}

// Up to a block of a part's XML, as readContent gives it; its first bytes
// checked to be UTF-8.
std::ptrdiff_t readXml(MemberReader &reader, unsigned char *buffer)
{
    return reader.size == 0 ? readXmlStart(reader, buffer) : readContent(reader, buffer, blockSize);
}

// A record as it stands in the input, read again where it is written.
bool readRecord(const OfficeArchive &archive, std::uint64_t at, std::size_t size, std::string &record,
                OfficeResult &result)
{
    record.assign(size, '\0');
    std::string reason;
    if (readAt(archive, at, record.data(), size, reason))
        return true;
    result.conversion.readFailed = true;
    result.conversion.readFailure = reason;
    return false;
}

// A member that holds no text: its records and data copied as they stand,
// its content checked on the way, the data read once for both.
bool copyMember(const OfficeArchive &archive, const ArchiveMember &member, ArchiveWriter &writer, OfficeResult &result)
{
    std::string record;
    if (!readRecord(archive, member.entry.localOffset, std::size_t(member.dataStart - member.entry.localOffset), record,
                    result))
        return false;
    writeBytes(writer, record);
    auto reader = std::make_unique<MemberReader>();
    if (!startReading(*reader, archive, member)) {
        result.refusal = reader->fault;
        return false;
    }
    reader->copyTo = &writer;
    unsigned char block[blockSize];
    std::ptrdiff_t got;
    while (!writer.failed && (got = readContent(*reader, block, blockSize)) > 0) {
    }
    if (writer.failed)
        return false;
    if (got < 0) {
        if (!reader->fault.empty())
            result.refusal = reader->fault;
        else {
            result.conversion.readFailed = true;
            result.conversion.readFailure = reader->readFailure;
        }
        return false;
    }
    // The data descriptor, where the member has one.
    const std::uint64_t dataEnd = member.dataStart + member.entry.compressedSize;
    if (!readRecord(archive, dataEnd, std::size_t(member.end - dataEnd), record, result))
        return false;
    writeBytes(writer, record);
    return true;
}

// One text part on its way: inflated, scanned, its text through the engine
// and back, the markup put back around it, deflated.
struct PartPipeline {
    MemberReader reader;
    XmlScanner scanner;
    ConvertedTextReader converted;
    ArchiveWriter *writer = nullptr;
    CodecHandle deflater;
    RewrittenMember rewritten{};
    std::uint64_t contentSize = 0;
    bool deflateFailed = false;

    unsigned char xml[blockSize];
    const unsigned char *xmlNext = xml, *xmlEnd = xml;
    bool xmlEnded = false;

    // Text in the engine's form, of one piece of text, with room after it
    // for the filler.
    unsigned char staged[blockSize + escapeLookahead];
    std::size_t stagedStart = 0, stagedEnd = 0;

    // The output held back: the markup up to and with the start tag of the
    // element whose text is being converted, that text as converted so far,
    // and the markup read after it.
    std::string head, text, tail;
    std::size_t spaceAt = std::string::npos; // where in `head` an xml:space attribute may go
    bool current = false;   // an element's text is being converted
    bool streaming = false; // its head is written: the text goes straight out
    bool misplaced = false; // converted text came with no element to put it in

    // A Devanagari conversion: a syllable that a piece ends inside goes on
    // in the element it began in (office_devanagari.h), the markup after
    // it and the next element's start held meanwhile.
    bool devanagari = false;
    SyllableRest carry = SyllableRest::none;
    std::string carriedTail;
    std::size_t carriedSpaceAt = std::string::npos;
    bool carriedNewElement = false;

    std::string fault;
    // The rewrite of the part's markup after its text is converted, where
    // there is one (-u --font), and what it gave.
    XmlFilter filter;
    std::string filtered;

    // The stories the scan stands in, the innermost last, and what the
    // document's stories share. The engine converts the part as one
    // stream: a story is kept to itself by what is staged between them,
    // decided from the engine's state, which is that of the end of the
    // text handed to it each time the scan goes on (the engine reads ahead
    // of nothing it was handed: an escape near a piece's end is filled
    // after): a stand-in, which ends whatever waits, and a bar that closes
    // a region still open, and opens it again where the story around goes
    // on.
    std::vector<Story> stories;
    DocumentStories *document = nullptr;
    std::uint32_t copyDepth = 0; // mc:Fallback elements open
    bool partEnded = false;      // what ends the part's last story is staged
    std::int64_t handedOut = 0;  // the bytes handed to the engine so far
    std::int64_t pieceAt = 0;    // the engine's offset of the staged piece's first byte
    std::size_t quotedTo = 0;    // how far the open region's quote has read the staged piece
    std::int64_t warningsSeen = 0; // the engine's warnings taken so far (regionWarnings)

    // Tracked changes (tracked_changes.h). The first read stops at the
    // part's first change (`cut`), its output dropped from there; the
    // collecting read writes nothing; the read again drops the bytes the
    // first read wrote (their CRC checked where no filter rewrites them).
    bool cut = false;
    bool discarding = false;
    std::uint64_t emitted = 0, dropFirst = 0;
    std::uint32_t emittedCrc = 0, droppedCrc = 0;
    ReadingsCollector *collector = nullptr;  // the collecting read's
    std::uint64_t boundariesSeen = 0, marksSeen = 0; // of the scan's, handed to it so far
    const TrackedPlan *plan = nullptr;       // the read again's: the deleted text to put in
    std::size_t deletedPieces = 0;           // of it, put in so far
};

void deflateBytes(PartPipeline &part, const unsigned char *bytes, std::size_t size, bool finish)
{
    part.rewritten.crc = updateCrc32(part.rewritten.crc, bytes, size);
    part.contentSize += size;
    CodecStep step;
    step.in = bytes;
    step.inLeft = size;
    unsigned char out[blockSize];
    for (;;) {
        step.out = out;
        step.outLeft = sizeof out;
        const CodecStatus status = deflateStep(part.deflater.get(), step, finish);
        const std::size_t produced = sizeof out - step.outLeft;
        writeBytes(*part.writer, out, produced);
        part.rewritten.compressedSize += std::uint32_t(produced);
        if (status == CodecStatus::failed) {
            part.deflateFailed = true;
            return;
        }
        if (status == CodecStatus::done || (!finish && step.inLeft == 0 && step.outLeft > 0))
            return;
    }
}

void deflateString(PartPipeline &part, const std::string &bytes)
{
    if (!bytes.empty())
        deflateBytes(part, reinterpret_cast<const unsigned char *>(bytes.data()), bytes.size(), false);
}

// A read again of a part with tracked changes writes on from where the
// first read stopped: the bytes before it come out the same, and are
// dropped. Out of line: no part without changes comes here.
[[gnu::noinline, gnu::cold]] void dropWrittenBytes(PartPipeline &part, const unsigned char *&bytes, std::size_t &size)
{
    const std::size_t count = std::size_t(std::min<std::uint64_t>(part.dropFirst, size));
    part.droppedCrc = updateCrc32(part.droppedCrc, bytes, count);
    bytes += count;
    size -= count;
    part.dropFirst -= count;
    if (part.dropFirst == 0 && part.filter.filter == nullptr && part.droppedCrc != part.emittedCrc && part.fault.empty())
        part.fault = "could not be read the same way twice";
}

// The part's output so far, through its filter where it has one.
void filterBytes(PartPipeline &part, const unsigned char *bytes, std::size_t size, bool end)
{
    if (part.discarding)
        return;
    if (part.dropFirst > 0)
        dropWrittenBytes(part, bytes, size);
    part.emitted += size;
    if (part.filter.filter == nullptr) {
        if (size > 0)
            deflateBytes(part, bytes, size, false);
        return;
    }
    part.filtered.clear();
    const char *why = part.filter.filter(part.filter.context, bytes, size, end, part.filtered);
    if (why != nullptr && part.fault.empty())
        part.fault = why;
    deflateString(part, part.filtered);
}

void emit(PartPipeline &part, const std::string &bytes)
{
    if (!bytes.empty())
        filterBytes(part, reinterpret_cast<const unsigned char *>(bytes.data()), bytes.size(), false);
}

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n';
}

// The element's head and text written; `continued` where its text goes on
// after markup inside it, so that its ends are not known.
void finishElement(PartPipeline &part, bool continued)
{
    if (!part.streaming) {
        const bool spaced = !part.text.empty() && (isSpace(part.text.front()) || isSpace(part.text.back()));
        if (part.spaceAt != std::string::npos && (continued || spaced))
            part.head.insert(part.spaceAt, spaceAttribute);
        emit(part, part.head);
    }
    emit(part, part.text);
    part.head.clear();
    part.text.clear();
    part.spaceAt = std::string::npos;
    part.streaming = false;
    part.current = false;
}

// The element's head written before all its text is known: it gets
// xml:space, whatever the text turns out to be.
void startStreaming(PartPipeline &part)
{
    if (part.spaceAt != std::string::npos)
        part.head.insert(part.spaceAt, spaceAttribute);
    emit(part, part.head);
    part.head.clear();
    part.spaceAt = std::string::npos;
    part.streaming = true;
}

// The scanner's markup goes to the tail while an element's text is being
// converted, to the head otherwise.
std::string &markupTarget(PartPipeline &part)
{
    return part.current ? part.tail : part.head;
}

// Holds no more markup than needed: before any text, all of it up to a
// text element's start tag can go; after text, only so much.
void limitHeldMarkup(PartPipeline &part)
{
    XmlScanner &scanner = part.scanner;
    if (scanner.textElementBegan && !inText(scanner))
        scanner.textElementBegan = false; // an element that held no text
    if (scanner.textElementBegan)
        return;
    if (!part.current && part.head.size() > blockSize) {
        emit(part, part.head);
        part.head.clear();
    } else if (part.current && part.tail.size() > longestHeldMarkup) {
        finishElement(part, false);
        emit(part, part.tail);
        part.tail.clear();
    }
}

// Text follows markup: the element before it is complete, as far as the
// engine has written, and the new text's element takes what it writes next.
void beginPiece(PartPipeline &part)
{
    XmlScanner &scanner = part.scanner;
    const bool newElement = scanner.textElementBegan;
    if (part.current && part.devanagari && (part.carry = syllableRestAfter(part.text)) != SyllableRest::none) {
        part.carriedTail = std::move(part.tail);
        part.tail.clear();
        part.carriedSpaceAt = newElement ? scanner.spaceAttributeAt : std::string::npos;
        part.carriedNewElement = newElement;
        scanner.textElementBegan = false;
        return;
    }
    if (part.current) {
        finishElement(part, !newElement);
        part.head = std::move(part.tail);
        part.tail.clear();
    }
    part.spaceAt = newElement ? scanner.spaceAttributeAt : std::string::npos;
    scanner.textElementBegan = false;
    part.current = true;
    part.streaming = false;
}

// The syllable carried over markup is complete: the piece begins as
// beginPiece would have begun it.
void endCarry(PartPipeline &part)
{
    finishElement(part, !part.carriedNewElement);
    part.head = std::move(part.carriedTail);
    part.carriedTail.clear();
    part.spaceAt = part.carriedSpaceAt;
    part.current = true;
    part.streaming = false;
    part.carry = SyllableRest::none;
}

bool inflateMore(PartPipeline &part)
{
    const std::ptrdiff_t got = readXml(part.reader, part.xml);
    if (got < 0) {
        part.fault = part.reader.fault;
        return false;
    }
    part.xmlNext = part.xml;
    part.xmlEnd = part.xml + got;
    part.xmlEnded = got == 0;
    return got > 0;
}

// Markup follows the staged piece: the engine must decide every escape of
// it from the piece alone (office_text.h). The filler goes right after the
// last escape, so that a sequence at the piece's end still runs on into
// the next piece; after a curly quote's escape, only after the letter it
// may take.
void fillAfterLastEscape(PartPipeline &part)
{
    const XmlScanner &scanner = part.scanner;
    if (scanner.escapeStart == nullptr)
        return;
    const std::size_t start = std::size_t(scanner.escapeStart - part.staged);
    if (part.stagedEnd - start >= escapeLookahead)
        return;
    std::size_t at = std::size_t(scanner.escapeEnd - part.staged);
    const bool curlyQuote = at - start == 4 && part.staged[start + 1] == '\'' && part.staged[start + 2] == '9' &&
                            (part.staged[start + 3] == '3' || part.staged[start + 3] == '4');
    if (curlyQuote && at < part.stagedEnd)
        ++at;
    const std::size_t fill = escapeLookahead - (part.stagedEnd - start);
    std::memmove(part.staged + at + fill, part.staged + at, part.stagedEnd - at);
    std::memset(part.staged + at, pieceFiller, fill);
    part.stagedEnd += fill;
}

// The markup the scan wrote last ends with the tag just read.
std::string_view lastTag(PartPipeline &part)
{
    const std::string &markup = markupTarget(part);
    const std::size_t at = markup.rfind('<');
    return at == std::string::npos ? std::string_view() : std::string_view(markup).substr(at);
}

// The kind of the story that begins: an .odt note is a footnote or an
// endnote by the class of the text:note around its body.
StoryKind kindOfStory(PartPipeline &part)
{
    const StoryKind kind = part.scanner.story;
    if (kind != StoryKind::note)
        return kind;
    const std::string &markup = markupTarget(part);
    const std::size_t note = markup.rfind("<text:note ");
    const bool endnote = note != std::string::npos &&
                         markup.find("text:note-class=\"endnote\"", note) != std::string::npos;
    return endnote ? StoryKind::endnote : StoryKind::footnote;
}

// Whether the story takes a number: a .docx note's separators are none.
bool numbersItsStory(PartPipeline &part)
{
    const StoryKind kind = part.scanner.story;
    if (kind != StoryKind::footnote && kind != StoryKind::endnote)
        return true;
    const std::string_view tag = lastTag(part);
    const std::size_t type = tag.find("w:type=");
    return type == std::string_view::npos || tag.substr(type + 8, 7) == "normal\"" ||
           tag.substr(type + 8, 7) == "normal'";
}

// Where the engine is in a region: a stand-in, which ends what waits, and
// a bar that closes the region. Whether there was one.
bool closeRegion(PartPipeline &part)
{
    if (!codedRegion)
        return false;
    part.staged[part.stagedEnd++] = elementStandIn;
    part.staged[part.stagedEnd++] = '|';
    return true;
}

// The story ends: a region open in it is never closed.
void endStory(PartPipeline &part)
{
    Story &story = part.stories.back();
    if (closeRegion(part))
        warnOfRegion(*part.document, story, true);
    story.region = {};
}

// The inner story has ended: the one around it goes on, in its region
// again if it was in one.
void resumeStory(PartPipeline &part)
{
    const Story inner = part.stories.back();
    part.stories.pop_back();
    Story &resumed = part.stories.back();
    resumed.paragraphsInside += part.scanner.paragraphs - inner.paragraphsBefore;
    if (resumed.regionHeld) {
        resumed.regionHeld = false;
        resumed.region.openedAt = part.pieceAt + std::int64_t(part.stagedEnd);
        part.staged[part.stagedEnd++] = '|';
    }
}

// A tag that means something to the stories has been read, with no text
// staged: what it puts in the engine's stream, where it puts anything.
// Outside a coded region nothing waits, and the scanner stops at a
// stand-in or a paragraph's end only inside one (XmlScanner::inRegion). A
// stand-in is staged as a piece of its own that begins no element: what
// the engine writes on reading it (a vowel it held) still belongs to the
// text before, and the element stays where it was in the markup.
bool stageEvent(PartPipeline &part, TagEvent event)
{
    Story &story = part.stories.back();
    switch (event) {
    case TagEvent::standIn:
        part.staged[part.stagedEnd++] = elementStandIn;
        return true;
    case TagEvent::paragraphEnds:
        part.staged[part.stagedEnd++] = paragraphEndMark;
        part.staged[part.stagedEnd++] = '\n';
        story.region.wordsDone = true; // a quote ends with its paragraph
        return true;
    case TagEvent::storyStart:
        // The region open around it is closed for it, to open again after.
        story.regionHeld = closeRegion(part);
        part.stories.push_back(beginStory(*part.document, kindOfStory(part), numbersItsStory(part),
                                          story.quiet || part.copyDepth > 0, part.scanner.paragraphs));
        return part.stagedEnd > 0;
    case TagEvent::storyEnd:
        // An end tag of a story that never began (a part whose end tags
        // do not match their starts) ends none.
        if (part.stories.size() == 1)
            return false;
        endStory(part);
        resumeStory(part);
        return part.stagedEnd > 0;
    case TagEvent::copyStart:
        ++part.copyDepth;
        return false;
    case TagEvent::copyEnd:
        part.copyDepth -= part.copyDepth > 0 ? 1 : 0;
        return false;
    case TagEvent::none:
        break;
    }
    return false;
}

// The paragraph the scan stands in, counted in its story.
std::uint32_t paragraphOf(const PartPipeline &part, const Story &story)
{
    return part.scanner.paragraphs - story.paragraphsBefore - story.paragraphsInside;
}

// The engine has read everything handed to it: the region open in the
// story, as far as its state tells, and whether it ran over a paragraph
// end (the engine's warning of one, which it gives at the line end staged
// for each paragraph's end).
void followEngine(PartPipeline &part)
{
    Story &story = part.stories.back();
    OpenRegion &region = story.region;
    if (region.open && (!codedRegion || regionOpenedAt != region.openedAt)) {
        if (region.ranOver)
            warnOfRegion(*part.document, story, false);
        region = {};
    }
    if (codedRegion && !region.open) {
        region = {};
        region.open = true;
        region.openedAt = regionOpenedAt;
        region.paragraph = paragraphOf(part, story);
        const std::int64_t at = regionOpenedAt - part.pieceAt;
        part.quotedTo = at >= 0 && at < std::int64_t(part.stagedEnd) ? std::size_t(at) : part.stagedEnd;
    }
    if (region.open && part.quotedTo < part.stagedStart) {
        quoteMore(region, part.staged + part.quotedTo, part.stagedStart - part.quotedTo);
        part.quotedTo = part.stagedStart;
    }
    if (regionWarnings.count > part.warningsSeen) {
        part.warningsSeen = regionWarnings.count;
        region.ranOver = region.open;
    }
}

// The first read of a part meets a tracked change: everything from there
// is read again once the readings are known (tracked_changes.h). What it
// wrote so far stands; the rest of its output is dropped, and the engine
// is given no more.
bool cutAtFirstChange(PartPipeline &part)
{
    if (!part.scanner.changes.found || part.scanner.changes.pass != ChangePass::first)
        return false;
    part.cut = part.discarding = true;
    part.emittedCrc = part.rewritten.crc;
    part.stagedEnd = 0;
    return true;
}

// The collecting read: the places where a change begins or ends that the
// scan has passed since the last piece go to the collector first, each
// named by the story and paragraph it stands in.
void syncCollector(PartPipeline &part)
{
    const TrackedChangeState &changes = part.scanner.changes;
    for (; part.boundariesSeen < changes.boundaries; ++part.boundariesSeen) {
        const Story &story = part.stories.back();
        part.collector->boundary(nameOf(story) + ", paragraph " +
                                 std::to_string(std::max<std::uint32_t>(paragraphOf(part, story), 1)));
    }
    for (; part.marksSeen < changes.marks; ++part.marksSeen)
        part.collector->mark();
}

// Beyond what the collection may hold the part is refused (nothing of
// the document is written), naming what the user can do about it.
void limitReadings(PartPipeline &part)
{
    if (part.collector->held() > mostHeldForReadings && part.fault.empty())
        part.fault = "holds more deleted text and tracked changes than the " +
                     std::to_string(mostHeldForReadings >> 20) +
                     " MiB held to convert them: accept or reject the tracked changes in the word processor and "
                     "convert again";
}

// The piece staged goes to the collector, after the places before it.
void collect(PartPipeline &part, PieceKind kind)
{
    syncCollector(part);
    part.collector->piece(kind, {reinterpret_cast<const char *>(part.staged), part.stagedEnd});
    limitReadings(part);
}

// A piece the collecting read hands the engine goes to the collector too.
void collectPiece(PartPipeline &part)
{
    if (part.collector == nullptr || part.stagedEnd == 0)
        return;
    collect(part, pieceKind(part.scanner.changes));
}

// Deleted text is not the engine's: the collecting read hands it to the
// collector alone, and the read again puts the text the collection
// converted for it in its element, in its place.
bool takeDeletedText(PartPipeline &part)
{
    const PieceKind kind = pieceKind(part.scanner.changes);
    if (kind != PieceKind::deleted && kind != PieceKind::stored)
        return false;
    if (part.collector != nullptr) {
        collect(part, kind);
    } else if (part.plan != nullptr) {
        if (part.deletedPieces < part.plan->deletedText.size())
            part.text += part.plan->deletedText[part.deletedPieces++];
    } else {
        return false;
    }
    part.stagedEnd = 0;
    part.scanner.escapeStart = part.scanner.escapeEnd = nullptr;
    return true;
}

// Scans until a piece of text is staged, or the part ends.
void stageText(PartPipeline &part)
{
    if (part.carry != SyllableRest::none) // the piece ended inside the syllable too
        endCarry(part);
    part.stagedStart = part.stagedEnd = 0;
    part.pieceAt = part.handedOut;
    part.quotedTo = 0;
    part.scanner.escapeStart = part.scanner.escapeEnd = nullptr;
    part.scanner.inRegion = codedRegion;
    bool markupSeen = !part.current || !part.tail.empty();
    for (;;) {
        if (part.xmlNext == part.xmlEnd && (part.xmlEnded || !inflateMore(part))) {
            // The part's end ends its last story.
            if (part.xmlEnded && part.fault.empty() && !part.partEnded) {
                part.partEnded = true;
                endStory(part);
            }
            return;
        }
        unsigned char *text = part.staged + part.stagedEnd;
        std::string &markup = markupTarget(part);
        const std::size_t markupBefore = markup.size();
        const ScanStop stop = scanXml(part.scanner, part.xmlNext, part.xmlEnd, markup, text, part.staged + blockSize);
        // Within one scan markup can only come before the text staged: the
        // scan stops at the markup after text.
        const bool textBefore = part.stagedEnd > 0;
        if (markup.size() != markupBefore && !textBefore)
            markupSeen = true;
        part.stagedEnd = std::size_t(text - part.staged);
        if (stop == ScanStop::fault) {
            part.fault = part.scanner.fault;
            part.stagedEnd = 0;
            return;
        }
        if (cutAtFirstChange(part))
            return;
        if (stop == ScanStop::element) {
            const TagEvent event = part.scanner.event;
            part.scanner.event = TagEvent::none;
            limitHeldMarkup(part);
            if (stageEvent(part, event))
                return;
            continue;
        }
        if (part.stagedEnd > 0 && !textBefore && markupSeen)
            beginPiece(part);
        if (part.stagedEnd > 0 && takeDeletedText(part)) {
            if (!part.fault.empty())
                return;
            continue;
        }
        if (stop == ScanStop::textEnded)
            fillAfterLastEscape(part);
        if (stop == ScanStop::textEnded || stop == ScanStop::textFull)
            return;
        limitHeldMarkup(part);
    }
}

std::ptrdiff_t readPartText(void *context, unsigned char *buffer, std::size_t size, std::string &)
{
    PartPipeline &part = *static_cast<PartPipeline *>(context);
    if (part.stagedStart == part.stagedEnd) {
        if (!part.fault.empty() || part.writer->failed || part.cut)
            return 0;
        followEngine(part);
        stageText(part);
        collectPiece(part);
    }
    const std::size_t count = std::min(size, part.stagedEnd - part.stagedStart);
    std::memcpy(buffer, part.staged + part.stagedStart, count);
    part.stagedStart += count;
    part.handedOut += std::int64_t(count);
    return std::ptrdiff_t(count);
}

// The text that the engine wrote so far goes where it belongs.
void placeText(PartPipeline &part)
{
    if (!part.current) {
        part.misplaced = part.misplaced || !part.text.empty();
        part.text.clear();
    } else if (part.streaming) {
        emit(part, part.text);
        part.text.clear();
    } else if (part.text.size() > longestHeldText) {
        startStreaming(part);
        emit(part, part.text);
        part.text.clear();
    }
}

// Converted text while a syllable is carried: what continues it goes to
// the element it began in, the rest to the next.
void takeCarriedText(PartPipeline &part, const std::string &text)
{
    const std::size_t continued = syllableContinued(part.carry, text);
    part.text.append(text, 0, continued);
    if (part.carry == SyllableRest::none) {
        endCarry(part);
        part.text.append(text, continued);
    }
}

std::ptrdiff_t writeConvertedText(void *context, const void *bytes, std::size_t size, std::string &reason)
{
    PartPipeline &part = *static_cast<PartPipeline *>(context);
    if (part.carry != SyllableRest::none) {
        std::string text;
        readConvertedText(part.converted, static_cast<const unsigned char *>(bytes), size, text);
        takeCarriedText(part, text);
    } else {
        readConvertedText(part.converted, static_cast<const unsigned char *>(bytes), size, part.text);
    }
    placeText(part);
    if (part.writer->failed) {
        reason = part.writer->failure;
        return -1;
    }
    return std::ptrdiff_t(size);
}

// Where a member went in the output: a member written anew with what its
// records say of it, or one copied to an offset of its own.
struct Placement {
    RewrittenMember rewritten{};
    bool anew = false;
};

// A member that is written anew: its reader and deflater started, its
// local header written with a data descriptor to come.
std::unique_ptr<PartPipeline> startPart(const OfficeArchive &archive, const ArchiveMember &member,
                                        ArchiveWriter &writer, OfficeResult &result)
{
    auto part = std::make_unique<PartPipeline>();
    part->writer = &writer;
    part->deflater.reset(beginDeflate());
    if (!part->deflater || !startReading(part->reader, archive, member)) {
        result.refusal = "out of memory";
        return nullptr;
    }
    part->rewritten.localOffset = std::uint32_t(writer.written);
    std::string header;
    if (!readRecord(archive, member.entry.localOffset, std::size_t(member.dataStart - member.entry.localOffset), header,
                    result))
        return nullptr;
    patchLocalHeader(header);
    writeBytes(writer, header);
    return part;
}

// The member's content is complete: deflated to its end, its descriptor
// written, what its directory entry will say kept.
bool finishPart(PartPipeline &part, const ArchiveMember &member, ArchiveWriter &writer, OfficeResult &result,
                Placement &placement)
{
    deflateBytes(part, nullptr, 0, true);
    if (part.deflateFailed) {
        result.refusal = "out of memory";
        return false;
    }
    if (part.contentSize > 0xFFFFFFFFu || writer.written > 0xFFFFFFFFu) {
        result.refusal = member.name + " grows beyond what a ZIP archive without ZIP64 can hold";
        return false;
    }
    part.rewritten.size = std::uint32_t(part.contentSize);
    writeBytes(writer, dataDescriptor(part.rewritten));
    placement = {part.rewritten, true};
    return true;
}

// Why the part was given up, where it was: a fault of the member or of its
// XML is the document's refusal, a failed read the run's failure.
bool partFailed(const PartPipeline &part, const ArchiveMember &member, OfficeResult &result)
{
    if (!part.fault.empty() || !part.reader.fault.empty()) {
        result.refusal = part.reader.fault.empty() ? member.name + " " + part.fault : part.reader.fault;
        return true;
    }
    if (!part.reader.readFailure.empty()) {
        result.conversion.readFailed = true;
        result.conversion.readFailure = part.reader.readFailure;
        return true;
    }
    return false;
}

// A member whose XML goes through `filter` alone: inflated, rewritten and
// deflated anew.
bool filterPart(const OfficeArchive &archive, const ArchiveMember &member, ArchiveWriter &writer, XmlFilter filter,
                OfficeResult &result, Placement &placement)
{
    const std::unique_ptr<PartPipeline> part = startPart(archive, member, writer, result);
    if (!part)
        return false;
    part->filter = filter;
    std::ptrdiff_t got;
    while (part->fault.empty() && !writer.failed && (got = readXml(part->reader, part->xml)) > 0)
        filterBytes(*part, part->xml, std::size_t(got), false);
    if (part->fault.empty() && part->reader.fault.empty() && part->reader.readFailure.empty())
        filterBytes(*part, nullptr, 0, true);
    if (partFailed(*part, member, result))
        return false;
    return finishPart(*part, member, writer, result, placement);
}

// The story a part's text is in outside the stories it holds: the body,
// a header or a footer (the notes and comments each begin one of their own).
StoryKind storyOfPart(const std::string &name)
{
    if (name.find("header") != std::string::npos || name == "styles.xml")
        return StoryKind::header;
    if (name.find("footer") != std::string::npos)
        return StoryKind::footer;
    return StoryKind::body;
}

// One read of the part's text through the engine. Each part is a document
// of its own to the engine, beginning outside a region, its stories kept
// apart within it; a paragraph's end is a line end to it. Its lines mean
// nothing to the document's writer: none are counted.
void convertText(PartPipeline &part, LetterForm letters, DevanagariRegions devanagari)
{
    const OutputForm form = letters == LetterForm::unicode ? OutputForm::utf8Text : OutputForm::fontCodes;
    convertDocument({readPartText, &part}, {writeConvertedText, &part}, form, ParagraphEnd::lineEnd,
                    InputText::officeText, LineCount::notCounted, devanagari);
    if (part.carry != SyllableRest::none) {
        std::string text;
        endConvertedText(part.converted, text);
        takeCarriedText(part, text);
        if (part.carry != SyllableRest::none)
            endCarry(part);
    } else {
        endConvertedText(part.converted, part.text);
    }
    placeText(part);
}

// A read of the part for `pass` after its first, which writes nothing
// unless given the first's deflater; its stories begin as the first's did.
std::unique_ptr<PartPipeline> startRead(const OfficeArchive &archive, const ArchiveMember &member,
                                        ArchiveWriter &writer, LetterForm letters, DevanagariRegions devanagari,
                                        DocumentStories &stories, ChangePass pass)
{
    auto part = std::make_unique<PartPipeline>();
    part->writer = &writer;
    part->document = &stories;
    part->stories.push_back(beginStory(stories, storyOfPart(member.name), false, false, 0));
    part->scanner.elements = archive.kind == OfficeKind::word ? TextElements::wordRuns : TextElements::openDocument;
    part->scanner.changes.pass = pass;
    part->converted.bytes = letters == LetterForm::unicode ? ConvertedBytes::utf8 : ConvertedBytes::windows1252;
    part->devanagari = devanagari != DevanagariRegions::none;
    if (!startReading(part->reader, archive, member))
        part->fault = part->reader.fault;
    return part;
}

// A part whose first read met a tracked change: its readings collected by
// a read through the engine that writes nothing (its stories numbered and
// warned of apart), and the part read again into the same member, on from
// where the first read's output stood, its stories as they were before it.
std::unique_ptr<PartPipeline> readAgain(const OfficeArchive &archive, const ArchiveMember &member,
                                        ArchiveWriter &writer, LetterForm letters, DevanagariRegions devanagari,
                                        PartPipeline &first, const DocumentStories &before, DocumentStories &stories,
                                        TrackedPlan &plan, OfficeResult &result)
{
    ReadingsCollector collector;
    DocumentStories apart = before;
    {
        const std::unique_ptr<PartPipeline> collecting =
            startRead(archive, member, writer, letters, devanagari, apart, ChangePass::collecting);
        collecting->discarding = true;
        collecting->collector = &collector;
        if (collecting->fault.empty())
            convertText(*collecting, letters, devanagari);
        syncCollector(*collecting);
        limitReadings(*collecting);
        if (partFailed(*collecting, member, result))
            return nullptr;
    }
    plan = collector.finish({letters == LetterForm::unicode ? OutputForm::utf8Text : OutputForm::fontCodes,
                             letters == LetterForm::unicode, devanagari});
    stories = before;
    std::unique_ptr<PartPipeline> again =
        startRead(archive, member, writer, letters, devanagari, stories, ChangePass::accepted);
    again->scanner.changes.standIns = &plan.standIns;
    again->plan = &plan;
    again->deflater = std::move(first.deflater);
    again->rewritten = first.rewritten;
    again->contentSize = first.contentSize;
    again->filter = first.filter;
    again->dropFirst = first.emitted;
    again->emittedCrc = first.emittedCrc;
    return again;
}

// Converts one text part into a member deflated anew, its markup through
// `filter` where it has one.
bool convertPart(const OfficeArchive &archive, const ArchiveMember &member, ArchiveWriter &writer, LetterForm letters,
                 DevanagariRegions devanagari, XmlFilter filter, DocumentStories &stories,
                 std::vector<std::string> &trackedWarnings, OfficeResult &result, Placement &placement)
{
    std::unique_ptr<PartPipeline> part = startPart(archive, member, writer, result);
    if (!part)
        return false;
    part->filter = filter;
    part->document = &stories;
    part->stories.push_back(beginStory(stories, storyOfPart(member.name), false, false, 0));
    part->scanner.elements = archive.kind == OfficeKind::word ? TextElements::wordRuns : TextElements::openDocument;
    part->converted.bytes = letters == LetterForm::unicode ? ConvertedBytes::utf8 : ConvertedBytes::windows1252;
    part->devanagari = devanagari != DevanagariRegions::none;
    const DocumentStories before = stories;
    convertText(*part, letters, devanagari);
    TrackedPlan plan;
    // A Devanagari syllable's rest goes back to the run it began in, which
    // would take in the deleted text put beside it.
    if (part->cut && part->fault.empty() && devanagari != DevanagariRegions::none) {
        result.refusal = "a document with tracked changes, which --devanagari does not convert: accept or "
                         "reject them, and convert again";
        return false;
    }
    if (part->cut && part->fault.empty()) {
        part = readAgain(archive, member, writer, letters, devanagari, *part, before, stories, plan, result);
        if (!part)
            return false;
        convertText(*part, letters, devanagari);
        trackedWarnings.insert(trackedWarnings.end(), plan.warnings.begin(), plan.warnings.end());
    }
    if (part->fault.empty())
        if (const char *why = endXml(part->scanner))
            part->fault = why;
    if (partFailed(*part, member, result))
        return false;
    if (part->misplaced) {
        result.refusal = member.name + " ends in a coded region after more markup than can be held";
        return false;
    }
    if (part->current) {
        finishElement(*part, false);
        emit(*part, part->tail);
    } else {
        emit(*part, part->head);
    }
    if (part->filter.filter != nullptr)
        filterBytes(*part, nullptr, 0, true);
    if (part->dropFirst > 0 && part->fault.empty())
        part->fault = "could not be read the same way twice";
    if (partFailed(*part, member, result))
        return false;
    result.conversion.bytesRead += std::int64_t(part->scanner.textBytes);
    return finishPart(*part, member, writer, result, placement);
}

} // namespace

OfficeResult convertOfficeArchive(OfficeArchive &archive, ByteSink sink, LetterForm letters, PartFilters *filters,
                                  DevanagariRegions devanagari)
{
    OfficeResult result;
    ArchiveWriter writer{sink, 0, false, {}};
    const std::int64_t started = monotonicMs();
    // Members in the order they stand in the archive; the directory in its own.
    std::vector<std::size_t> order(archive.members.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return archive.members[a].entry.localOffset < archive.members[b].entry.localOffset;
    });
    std::vector<Placement> placements(archive.members.size());
    DocumentStories stories;
    std::vector<std::string> trackedWarnings; // after the stories' own
    for (const std::size_t i : order) {
        const ArchiveMember &member = archive.members[i];
        const std::uint64_t offset = writer.written;
        if (offset > 0xFFFFFFFFu) {
            result.refusal = "the converted archive grows beyond what a ZIP archive without ZIP64 can hold";
            return result;
        }
        bool done;
        const XmlFilter filter = filters != nullptr ? filters->filterFor(filters->context, member.name) : XmlFilter{};
        if (filter.filter != nullptr && (filters->takesText || !member.holdsText)) {
            done = filterPart(archive, member, writer, filter, result, placements[i]);
        } else if (member.holdsText) {
            done = convertPart(archive, member, writer, letters, devanagari, filter, stories, trackedWarnings, result,
                               placements[i]);
        } else {
            done = copyMember(archive, member, writer, result);
            placements[i].rewritten.localOffset = std::uint32_t(offset);
        }
        if (!done || writer.failed)
            break;
    }
    if (result.refusal.empty() && !result.conversion.readFailed && !writer.failed) {
        const std::uint64_t directoryAt = writer.written;
        std::string entry; // one at a time, read again from the input
        for (std::size_t i = 0; i < placements.size() && !writer.failed; ++i) {
            const ArchiveMember &member = archive.members[i];
            const CentralEntry &fields = member.entry;
            if (!readRecord(archive, member.centralAt,
                            centralEntrySize + fields.nameLength + fields.extraLength + fields.commentLength, entry, result))
                break;
            if (placements[i].anew)
                patchCentralEntry(entry, placements[i].rewritten);
            else
                moveCentralEntry(entry, placements[i].rewritten.localOffset);
            writeBytes(writer, entry);
        }
        std::string end = archive.directoryEnd;
        patchDirectoryEnd(end, std::uint32_t(writer.written - directoryAt), std::uint32_t(directoryAt));
        if (!result.conversion.readFailed)
            writeBytes(writer, end);
    }
    if (writer.failed) {
        result.conversion.writeFailed = true;
        result.conversion.writeFailure = writer.failure;
    }
    if (filters != nullptr && filters->takesText)
        result.conversion.bytesRead += std::int64_t(filters->textBytes);
    result.warnings = storyWarningTexts(stories);
    result.warnings.insert(result.warnings.end(), trackedWarnings.begin(), trackedWarnings.end());
    result.conversion.elapsedMs = monotonicMs() - started;
    return result;
}

std::string readMemberContent(const OfficeArchive &archive, const std::string &name,
                              bool (*take)(void *context, const unsigned char *bytes, std::size_t size),
                              void *context, bool &found)
{
    found = false;
    for (const ArchiveMember &member : archive.members) {
        if (member.name != name)
            continue;
        found = true;
        auto reader = std::make_unique<MemberReader>();
        if (!startReading(*reader, archive, member))
            return reader->fault;
        auto block = std::make_unique<unsigned char[]>(blockSize);
        std::ptrdiff_t got;
        while ((got = readXml(*reader, block.get())) > 0)
            if (!take(context, block.get(), std::size_t(got)))
                return {};
        if (got < 0)
            return reader->fault.empty() ? reader->readFailure : reader->fault;
        return {};
    }
    return {};
}
