// A Word (.docx) or OpenDocument text (.odt) document: a ZIP archive
// (office_document.h), read where it stands where it is a regular file, or
// read whole first from a pipe or standard input. --from-font and -u --font
// settle its fonts from its styles before the output is opened
// (office_fonts.h).
#include <algorithm>
#include <string>
#include <string_view>

#include "input.h"
#include "office_devanagari.h"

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

// An OpenDocument file saved with a password keeps its manifest readable
// and says there, for each member it encrypted, how: its parts would read
// as damaged XML. The look goes over the manifest's blocks with the end of
// the block before, so that the name is found across two.
bool manifestHoldsEncryptionData(const OfficeArchive &archive)
{
    struct Look {
        std::string carried;
        bool found = false;
    } look;
    static constexpr std::string_view element = "encryption-data";
    auto take = [](void *context, const unsigned char *bytes, std::size_t size) {
        Look &held = *static_cast<Look *>(context);
        held.carried.append(reinterpret_cast<const char *>(bytes), size);
        held.found = held.carried.find(element) != std::string::npos;
        held.carried.erase(0, held.carried.size() - std::min(held.carried.size(), element.size() - 1));
        return !held.found;
    };
    bool present = false;
    readMemberContent(archive, "META-INF/manifest.xml", take, &look, present);
    return look.found;
}

Opening openArchive(OpenedInput &input, const InputRequest &request)
{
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
    if (refused.empty() && archive.kind == OfficeKind::openDocument && manifestHoldsEncryptionData(archive))
        return {Refusal::document, protectedByPassword};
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
    const OfficeResult converted =
        request.fromFont != nullptr ? convertOfficeFonts(input.archive, sink, input.officeFonts)
        : request.devanagari != DevanagariRegions::none
            ? convertOfficeDevanagari(input.archive, sink, request.letters, request.devanagari, request.devanagariFont)
            : convertOfficeArchive(input.archive, sink, request.letters);
    return {converted.conversion, converted.refusal, input.notes, converted.warnings};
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
