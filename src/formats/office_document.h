// Word (.docx) and OpenDocument text (.odt) documents: ZIP archives of XML
// parts. The parts that hold the document's text are inflated, their text
// converted by the engine as one stream per part, the markup put back
// around it exactly as it was, and deflated again; every other member is
// copied as it stands. Nothing holds a whole part: memory stays bounded
// whatever its size.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "document_kind.h"
#include "engine/conversion.h"
#include "platform/byte_streams.h"
#include "platform/platform.h"
#include "zip_records.h"

// The first bytes of a ZIP archive: a member's local header, or the end
// record of an empty archive.
bool looksLikeZip(const unsigned char *start, std::size_t count);

struct ArchiveMember {
    CentralEntry entry{};
    std::string name;
    std::string centralRecord; // the entry as it stood, name, extra field and comment
    std::string localHeader;   // the local header as it stood, name and extra field
    std::uint64_t dataStart = 0;
    std::uint64_t end = 0;     // after the data and its descriptor
    bool holdsText = false;
};

enum class OfficeKind { word, openDocument };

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
};

// Writes the converted document to `sink`.
OfficeResult convertOfficeArchive(OfficeArchive &archive, ByteSink sink, LetterForm letters);
