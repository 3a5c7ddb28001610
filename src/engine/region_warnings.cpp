#include "region_warnings.h"

#include "state.h"

namespace {

void warn(RegionWarning::Kind kind)
{
    if (regionWarnings.count < std::int64_t(keptRegionWarnings))
        regionWarnings.kept[regionWarnings.count] = {kind, regionOpenedAt};
    ++regionWarnings.count;
}

} // namespace

void openRegionAt(const unsigned char *bar)
{
    codedRegion = true;
    regionOpenedAt = charCount - (inputStream.end - bar);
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
