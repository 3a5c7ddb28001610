#include "region_warnings.h"

#include <algorithm>

#include "state.h"

namespace {

bool countingLines = false;
// Where the counted lines have got to: the lines before `countedTo` in
// the input buffer, which is where the count goes on from.
std::int64_t linesBefore = 1;
const unsigned char *countedTo = nullptr;
std::int64_t regionOpenedLine = 0;

void countTo(const unsigned char *to)
{
    if (countedTo != nullptr && to > countedTo)
        linesBefore += std::count(countedTo, to, '\n');
    countedTo = to;
}

void warn(RegionWarning::Kind kind)
{
    if (regionWarnings.count < std::int64_t(keptRegionWarnings))
        regionWarnings.kept[regionWarnings.count] = {kind, regionOpenedAt, regionOpenedLine};
    ++regionWarnings.count;
}

} // namespace

void countLinesOfRegions(bool counting)
{
    countingLines = counting;
}

void countLinesBefore(const unsigned char *consumedEnd)
{
    if (countingLines)
        countTo(consumedEnd);
}

void countLinesFrom(const unsigned char *start)
{
    countedTo = countingLines ? start : nullptr;
}

void startCountingLines(const unsigned char *start)
{
    linesBefore = 1;
    regionOpenedLine = 0;
    countLinesFrom(start);
}

void openRegionAt(const unsigned char *bar)
{
    codedRegion = true;
    regionOpenedAt = charCount - (inputStream.end - bar);
    if (countingLines) {
        countTo(bar);
        regionOpenedLine = linesBefore;
    }
}

void noteLineEndInRegion()
{
    if (paragraphEnd == ParagraphEnd::lineEnd)
        noteParagraphEndInRegion();
}

void noteParagraphEndInRegion()
{
    if (warnedRegionAt == regionOpenedAt)
        return;
    warnedRegionAt = regionOpenedAt;
    warn(RegionWarning::runsOverParagraphEnd);
}

// A region warned of for a paragraph end is the last warning; that it is
// never closed says more, and takes that warning's place.
void noteRegionLeftOpen()
{
    if (!codedRegion)
        return;
    if (warnedRegionAt != regionOpenedAt)
        warn(RegionWarning::neverClosed);
    else if (regionWarnings.count <= std::int64_t(keptRegionWarnings))
        regionWarnings.kept[regionWarnings.count - 1].kind = RegionWarning::neverClosed;
}
