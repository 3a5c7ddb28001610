#include "state.h"

#include "output/opaque_characters.h"
#include "platform/platform.h"

// The definitions carry no initialiser: resetConversionState is the one
// place that says what each variable starts as, and every conversion
// starts with it.
CharValue current;
CharValue lookahead;
bool codedRegion;
std::int64_t charCount;

InputStream inputStream;
OutputStream outputStream;

std::int64_t scanStart;
std::int64_t scanEnd;

bool endedAfterVowel;

ParagraphEnd paragraphEnd;
std::int64_t regionOpenedAt;
std::int64_t warnedRegionAt;
RegionWarnings regionWarnings;

bool fastPaths = true;

OutputForm outputForm;

void resetConversionState()
{
    current = endOfInput;
    lookahead = endOfInput;
    codedRegion = false;
    charCount = 0;
    inputStream = InputStream{};
    outputStream = OutputStream{};
    scanStart = 0;
    scanEnd = 0;
    endedAfterVowel = false;
    paragraphEnd = ParagraphEnd::lineEnd;
    regionOpenedAt = -1;
    warnedRegionAt = -1;
    regionWarnings = RegionWarnings{};
    outputForm = OutputForm::fontCodes;
    resetOpaqueCharacters();
}

std::int64_t clockMs()
{
    return monotonicMs();
}
