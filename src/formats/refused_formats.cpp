// Binary formats that a conversion as text would destroy, refused by their
// signatures before anything is written, each with what to convert instead.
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

Opening refuseCompoundFile(OpenedInput &, const InputRequest &)
{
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
