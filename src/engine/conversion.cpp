#include "conversion.h"

#include "converter.h"
#include "state.h"
#include "stream.h"

namespace {

// The one converter. It holds nothing (all conversion state is global),
// so it is ready before any conversion and is never destroyed.
DiacriticConverter theConverter;

} // namespace

ConversionResult convertDocument(ByteSource source, ByteSink sink, OutputForm form)
{
    resetConversionState();
    attachInput(source);
    attachOutput(sink);
    outputForm = form;
    theConverter.run();
    finishOutput();

    ConversionResult result;
    result.bytesRead = charCount;
    result.elapsedMs = scanEnd - scanStart;
    result.endedOnWaitingVowel = endedAfterVowel;
    result.readFailed = inputStream.failed;
    result.readFailure = inputStream.failure;
    result.writeFailed = outputStream.failed;
    result.writeFailure = outputStream.failure;
    return result;
}
