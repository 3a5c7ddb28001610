// Word (.docx) and OpenDocument text (.odt) documents: ZIP archives of XML
// parts. The parts that hold the document's text are inflated, their text
// converted by the engine as one stream per part, the markup put back
// around it exactly as it was, and deflated again; every other member is
// copied as it stands. Nothing holds a whole part: memory stays bounded
// whatever its size.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "letter_form.h"
#include "engine/conversion.h"
#include "platform/byte_streams.h"
#include "platform/platform.h"
#include "zip_records.h"

// The first bytes of a ZIP archive: a member's local header, or the end
// record of an empty archive.
bool looksLikeZip(const unsigned char *start, std::size_t count);
// Whether a regular file of `size` bytes ends as a ZIP archive: an end
// record whose comment runs to the file's end, with a directory entry where
// the directory begins. (An archive with bytes before it, which its first
// bytes do not tell; a text that merely ends in what looks like an end
// record is none.)
bool endsAsZip(FileHandle file, std::uint64_t size);

// What the conversion keeps of a member: its records' fixed fields and
// where they stand. Their extra fields and comments are read again from
// the input where they are written, so that memory does not grow with them.
struct ArchiveMember {
    CentralEntry entry{};
    std::string name;          // as far as a name is held (longestHeldName)
    std::uint64_t centralAt = 0; // its directory entry
    std::uint64_t dataStart = 0; // after the local header, name and extra field
    std::uint64_t end = 0;     // after the data and its descriptor
    bool holdsText = false;
};
// Of a longer name only this much is held, the rest written as "...": no
// name the conversion looks for is so long.
inline constexpr std::size_t longestHeldName = 1024;

enum class OfficeKind { word, openDocument };

// Whether the member `name` of a document of `kind` holds its text, which
// is converted (every other member is copied as it stands).
bool holdsText(OfficeKind kind, std::string_view name);

struct OfficeArchive {
    FileHandle file = noFile; // a regular file, read where needed
    std::string whole;        // or the whole input, read first
    std::uint64_t size = 0;
    OfficeKind kind = OfficeKind::word;
    std::vector<ArchiveMember> members; // in the central directory's order
    std::string directoryEnd;           // the end record as it stood, with the archive's comment
};

// Reads the archive's directory, checks it against the members and decides
// what kind of document it is: empty, or why it is refused.
std::string openOfficeArchive(OfficeArchive &archive);

struct OfficeResult {
    ConversionResult conversion; // bytesRead: the bytes of document text
    std::string refusal;         // why the document cannot be converted, found on the way
    std::vector<std::string> warnings; // of coded regions, each naming its story and paragraph (office_stories.h)
};

// A rewrite of one member's XML (the fonts of --from-font and -u --font,
// office_fonts.h): given the member's XML `size` bytes at a time, it
// appends what they become to `out`, and is called once more with `end`
// set after the last. Null, or why the part cannot be read.
struct XmlFilter {
    const char *(*filter)(void *context, const unsigned char *bytes, std::size_t size, bool end, std::string &out) =
        nullptr;
    void *context = nullptr;
};

// Which members are rewritten so: `filterFor` gives a member's filter, or
// one without a function where the member is converted or copied as it is.
struct PartFilters {
    XmlFilter (*filterFor)(void *context, const std::string &member) = nullptr;
    void *context = nullptr;
    // The filters decode the text themselves (--from-font): the engine is
    // left out. Otherwise they rewrite the markup of the converted parts.
    bool takesText = false;
    std::uint64_t textBytes = 0; // the text the filters read, for the report (the filters count it)
};

// Writes the converted document to `sink`; with `filters`, the members
// they name rewritten too; `devanagari` says which regions are written in
// Devanagari.
OfficeResult convertOfficeArchive(OfficeArchive &archive, ByteSink sink, LetterForm letters,
                                  PartFilters *filters = nullptr,
                                  DevanagariRegions devanagari = DevanagariRegions::none);

// Gives the content of the member `name` (inflated) to `take` a block at a
// time, until `take` returns false: empty, or why it cannot be read.
// `found` says whether the archive has such a member.
std::string readMemberContent(const OfficeArchive &archive, const std::string &name,
                              bool (*take)(void *context, const unsigned char *bytes, std::size_t size),
                              void *context, bool &found);
