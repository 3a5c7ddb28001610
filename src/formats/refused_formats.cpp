// Binary formats that a conversion as text would destroy, refused by their
// signatures before anything is written, each with what to convert instead.
#include <cstring>

#include "input.h"

namespace {

bool beginsAsPdf(const unsigned char *start, std::size_t count)
{
    return beginsWith(start, count, "%PDF-");
}

// An old Word document (.doc), or any Office document encrypted with a
// password, which is stored as such a file too.
bool beginsAsCompoundFile(const unsigned char *start, std::size_t count)
{
    return beginsWith(start, count, "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1");
}

Opening refusePdf(OpenedInput &, const InputRequest &)
{
    return {Refusal::document, "a PDF document, which cannot be converted; convert the document it was made from "
                               "(.docx, .odt or RTF) instead"};
}

// A compound file is a little file system of sectors (of 512 or 4096
// bytes, the first its header) whose directory, wherever its sectors lie,
// is a run of 128-byte entries: a name of up to 32 UTF-16 units, its length
// in bytes with the closing NUL, and the entry's type. Word keeps a
// document it encrypts with a password in such a file, beside the stream
// EncryptionInfo; an old Word document (.doc) has none. Every 128-byte
// slot is looked at rather than the sectors' chains followed: no other
// data is laid out as such an entry by chance.
constexpr std::size_t directoryEntrySize = 128;
constexpr std::size_t entryNameLengthAt = 0x40;
constexpr std::size_t entryTypeAt = 0x42;
constexpr unsigned char streamEntry = 2;

bool isEncryptionInfoEntry(const unsigned char *entry)
{
    static constexpr char name[] = "EncryptionInfo";
    constexpr std::size_t units = sizeof name; // with the NUL
    for (std::size_t i = 0; i < units; ++i)
        if (entry[2 * i] != static_cast<unsigned char>(name[i]) || entry[2 * i + 1] != 0)
            return false;
    const unsigned length = entry[entryNameLengthAt] | unsigned(entry[entryNameLengthAt + 1]) << 8;
    return length == 2 * units && entry[entryTypeAt] == streamEntry;
}

// Reads the whole file, or up to the entry: it is refused either way.
bool holdsEncryptionInfo(OpenedInput &input)
{
    const ByteSource source = startedSource(input);
    unsigned char block[512 * directoryEntrySize];
    std::size_t filled = 0; // a source may give any count at a time
    for (;;) {
        std::string reason;
        const std::ptrdiff_t got = source.read(source.context, block + filled, sizeof block - filled, reason);
        if (got <= 0)
            return false;
        filled += std::size_t(got);
        const std::size_t whole = filled - filled % directoryEntrySize;
        for (std::size_t at = 0; at < whole; at += directoryEntrySize)
            if (isEncryptionInfoEntry(block + at))
                return true;
        std::memmove(block, block + whole, filled - whole);
        filled -= whole;
    }
}

Opening refuseCompoundFile(OpenedInput &input, const InputRequest &)
{
    if (holdsEncryptionInfo(input))
        return {Refusal::document, protectedByPassword};
    return {Refusal::document, "an old Word document (.doc) or an encrypted Office document, which cannot be "
                               "converted; save it as .docx or RTF (without a password) and convert that"};
}

// Never asked: the open refuses every such document.
InputResult convertNothing(OpenedInput &, ByteSink, const InputRequest &)
{
    return {};
}

} // namespace

extern const InputFormat pdfDocument = {
    .name = "PDF",
    .recognises = beginsAsPdf,
    .recognisesEnd = nullptr,
    .open = refusePdf,
    .convert = convertNothing,
    .streamed = nullptr,
    .decodeFont = nullptr,
    .completeBeforeStandardOutput = false,
    .hasLines = false,
};

extern const InputFormat compoundFile = {
    .name = "compound file",
    .recognises = beginsAsCompoundFile,
    .recognisesEnd = nullptr,
    .open = refuseCompoundFile,
    .convert = convertNothing,
    .streamed = nullptr,
    .decodeFont = nullptr,
    .completeBeforeStandardOutput = false,
    .hasLines = false,
};
