// A Word (.docx) or OpenDocument text (.odt) document: a ZIP archive
// (office_document.h), read where it stands where it is a regular file, or
// read whole first from a pipe or standard input. --from-font and -u --font
// settle its fonts from its styles before the output is opened
// (office_fonts.h).
#include <string>

#include "input.h"

namespace {

// The whole input in memory, for an archive that cannot be read where it
// stands: empty, or the reason of the failed read.
std::string readWhole(OpenedInput &input, std::string &whole)
{
    const ByteSource source = startedSource(input);
    unsigned char block[64 * 1024];
    for (;;) {
        std::string reason;
        const std::ptrdiff_t got = source.read(source.context, block, sizeof block, reason);
        if (got < 0)
            return reason;
        if (got == 0)
            return {};
        whole.append(reinterpret_cast<const char *>(block), std::size_t(got));
    }
}

Opening openArchive(OpenedInput &input, const InputRequest &request)
{
    if (request.devanagari != DevanagariRegions::none)
        return refuseDevanagari();
    OfficeArchive &archive = input.archive;
    if (input.file != noFile && regularFileSize(input.file, archive.size)) {
        archive.file = input.file;
    } else {
        const std::string failure = readWhole(input, archive.whole);
        if (!failure.empty())
            return {Refusal::document, failure};
        archive.size = archive.whole.size();
    }
    std::string refused = openOfficeArchive(archive);
    if (!refused.empty() || request.fromFont == nullptr)
        return {refused.empty() ? Refusal::none : Refusal::document, refused};
    const bool decode = request.letters == LetterForm::fontCodes;
    refused = settleOfficeFonts(archive, *request.fromFont, decode, input.officeFonts, input.notes);
    if (refused.empty())
        return {};
    // A part that cannot be read is refused as the conversion refuses it,
    // not as a question of fonts.
    return {input.officeFonts.unreadable ? Refusal::document : Refusal::fonts, refused};
}

InputResult convertArchive(OpenedInput &input, ByteSink sink, const InputRequest &request)
{
    const OfficeResult converted = request.fromFont != nullptr
                                       ? convertOfficeFonts(input.archive, sink, input.officeFonts)
                                       : convertOfficeArchive(input.archive, sink, request.letters);
    return {converted.conversion, converted.refusal, input.notes};
}

} // namespace

extern const InputFormat officeArchive = {
    .name = "office archive",
    .recognises = looksLikeZip,
    .recognisesEnd = endsAsZip,
    .open = openArchive,
    .convert = convertArchive,
    .streamed = nullptr,
    .decodeFont = nullptr,
    .completeBeforeStandardOutput = true,
    .hasLines = false,
};
