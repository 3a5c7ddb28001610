/*
 * Both entry points meet in convertWith, which resets the global conversion state, stores the
 * caller's choices in it, attaches the two streams, runs a transform and gathers the result from
 * those same globals. For convertDocument the transform is the converter's scan loop. Because the
 * state is shared, two conversions must not overlap.
 */
#include "conversion.h"

#include "converter.h"
#include "state.h"
#include "stream.h"

namespace {

// The one converter. It holds nothing (all conversion state is global),
// so it is ready before any conversion and is never destroyed.
DiacriticConverter theConverter;

} // namespace

namespace {

void runTheConverter(void *)
{
    theConverter.run();
}

} // namespace

ConversionResult convertDocument(ByteSource source, ByteSink sink, OutputForm form, ParagraphEnd paragraphs,
                                 InputText text, LineCount lines, DevanagariRequest devanagari)
{
    return convertWith(source, sink, form, runTheConverter, nullptr, paragraphs, text, lines, devanagari);
}

ConversionResult convertWith(ByteSource source, ByteSink sink, OutputForm form, void (*transform)(void *context),
                             void *context, ParagraphEnd paragraphs, InputText text, LineCount lines,
                             DevanagariRequest devanagari)
{
    // Must precede the assignments below, which a later reset could undo.
    resetConversionState();
    paragraphEnd = paragraphs;
    linesInPass = lines == LineCount::inPass;
    devanagariRegions = devanagari.regions;
    // Of the InputText values, officeText sets only this flag and utf8 only attachInput's; asRead
    // leaves both false.
    devanagariAsEscapes = text == InputText::officeText;
    devanagariRtfFont = devanagari.rtfFont;
    attachInput(source, text == InputText::utf8);
    attachOutput(sink);
    outputForm = form;
    transform(context);
    // Comes before the result is filled, so that a failure in writing the last output still shows
    // in writeFailed.
    finishOutput();

    ConversionResult result;
    result.bytesRead = charCount;
    result.elapsedMs = scanEnd - scanStart;
    result.endedOnWaitingVowel = endedAfterVowel;
    result.readFailed = inputStream.failed;
    result.readFailure = inputStream.failure;
    result.writeFailed = outputStream.failed;
    result.writeFailure = outputStream.failure;
    result.regionWarnings = regionWarnings;
    return result;
}

void useFastPaths(bool on)
{
    fastPaths = on;
}
