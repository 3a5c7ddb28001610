#include "from_font.h"

#include "document_kind.h"
#include "engine/char_io.h"
#include "engine/state.h"

namespace {

struct Run {
    const FromFontRequest &request;
    FromFontOutcome &outcome;
};

void decodeDocument(void *context)
{
    Run &run = *static_cast<Run *>(context);
    scanStart = clockMs();
    const UnreadBytes start = lookAhead(documentKindBytes);
    if (documentKindOf(start.bytes, start.count) == DocumentKind::rtf)
        run.outcome = decodeFontRtf(run.request);
    else if (!run.request.fontTableOnly) // a text has no font table
        decodeFontText();
    scanEnd = clockMs();
}

} // namespace

ConversionResult convertFromFont(ByteSource source, ByteSink sink, const FromFontRequest &request,
                                 FromFontOutcome &outcome)
{
    Run run{request, outcome};
    return convertWith(source, sink, OutputForm::fontCodes, decodeDocument, &run);
}
