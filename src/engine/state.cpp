#include "state.h"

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

bool linesInPass;
std::int64_t lineEndsCounted;
const unsigned char *linesCountedTo;
std::int64_t regionOpenedLine;
std::int64_t regionLineOf;

OpaqueCharacters opaqueCharacters;
DevanagariSyllable devanagariSyllable;
DevanagariRtf devanagariRtfState;
long devanagariRtfFont;
DevanagariRegions devanagariRegions;
OutputForm formOutsideDevanagari;
bool devanagariAsEscapes;
// Its bytes mean nothing once the queue is empty, as it is at the start.
unsigned char opaqueStorage[opaqueStorageSize];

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
    linesInPass = true;
    lineEndsCounted = 0;
    linesCountedTo = nullptr;
    regionOpenedLine = 0;
    regionLineOf = -1;
    opaqueCharacters = {nullptr, nullptr};
    outputForm = OutputForm::fontCodes;
    devanagariSyllable = {};
    devanagariRtfState = {};
    devanagariRtfFont = -1;
    devanagariRegions = DevanagariRegions::none;
    formOutsideDevanagari = OutputForm::fontCodes;
    devanagariAsEscapes = false;
}

std::int64_t clockMs()
{
    return monotonicMs();
}
