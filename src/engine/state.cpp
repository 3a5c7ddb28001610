#include "state.h"

#include "platform/platform.h"

// The definitions carry no initialiser: resetConversionState is the one
// place that says what each variable starts as, and the program's static
// initialisation calls it, so a run and a reset start alike.
CharValue current;
CharValue lookahead;
bool codedRegion;
std::int64_t charCount;

InputStream inputStream;
OutputStream outputStream;

std::int64_t scanStart;
std::int64_t scanEnd;

unsigned char codedDigit1, codedDigit2;
unsigned char outsideDigit1, outsideDigit2;

bool endedAfterVowel;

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
    codedDigit1 = codedDigit2 = 0;
    outsideDigit1 = outsideDigit2 = 0;
    endedAfterVowel = false;
    outputForm = OutputForm::fontCodes;
}

namespace {

// The start-up values, set before main runs.
[[maybe_unused]] const bool stateAtStart = (resetConversionState(), true);

} // namespace

std::int64_t clockMs()
{
    return monotonicMs();
}
