// An RTF document: it begins with "{\rtf". Its Unicode letters are written
// as RTF groups; a paragraph ends at \par. --from-font decodes the text set
// in the diacritical font and replaces its entry in the font table;
// --devanagari adds the Devanagari font to the table.
#include "input.h"

namespace {

bool beginsAsRtf(const unsigned char *start, std::size_t count)
{
    return beginsWith(start, count, "{\\rtf");
}

Opening openRtf(OpenedInput &input, const InputRequest &request)
{
    if (request.devanagari != DevanagariRegions::none)
        return openWithDevanagariFont(input, request);
    return openStreamed(input, request);
}

constexpr StreamForms rtfForms = {OutputForm::rtfGroups, InputText::asRead, ParagraphEnd::rtfPar};

} // namespace

extern const InputFormat rtfDocument = {
    .name = "RTF",
    .recognises = beginsAsRtf,
    .recognisesEnd = nullptr,
    .open = openRtf,
    .convert = convertStreamed,
    .streamed = &rtfForms,
    .decodeFont = decodeFontRtf,
    .completeBeforeStandardOutput = false,
    .hasLines = true,
};
