#include "state.h"

#include "platform/platform.h"

CharValue current = endOfInput;
CharValue lookahead = endOfInput;
bool codedRegion = false;
std::int64_t charCount = 0;

InputStream inputStream;
OutputStream outputStream;

std::int64_t scanStart = 0;
std::int64_t scanEnd = 0;

unsigned char codedDigit1 = 0, codedDigit2 = 0;
unsigned char outsideDigit1 = 0, outsideDigit2 = 0;

bool endedAfterVowel = false;

std::int64_t clockMs()
{
    return monotonicMs();
}
