// Warnings of bars that do not pair up: a coded region that runs over the
// end of a paragraph, or that the input ends in. One forgotten closing bar
// turns every later region inside out, and nothing else would tell.
#pragma once

#include <cstddef>
#include <cstdint>

// What ends a paragraph in the document: a line end in text, \par in RTF.
enum class ParagraphEnd { lineEnd, rtfPar };

struct RegionWarning {
    enum Kind { runsOverParagraphEnd, neverClosed } kind;
    std::int64_t openedAt; // the offset in the engine's input of the '|' that opened the region
    std::int64_t line;     // the line it is on, where the lines were counted (countLinesOfRegions), else 0
};

// The first few warnings of a conversion, and how many there were in all.
inline constexpr std::size_t keptRegionWarnings = 3;
struct RegionWarnings {
    RegionWarning kept[keptRegionWarnings];
    std::int64_t count = 0;
};

// Counting the lines of the engine's input costs every byte of every
// document, so it is done only on request, for a document already known to
// have warnings, converted again to find their lines: from the next
// conversion on, until asked otherwise. A setting, not conversion state: the
// reset at a conversion's start leaves it alone.
void countLinesOfRegions(bool counting);
// For the input buffer: before its bytes up to `consumedEnd` are replaced,
// and once it holds new bytes from `start` on.
void countLinesBefore(const unsigned char *consumedEnd);
void countLinesFrom(const unsigned char *start);
// A conversion's input starts in the buffer at `start`, on line 1.
void startCountingLines(const unsigned char *start);

// The region opens at the '|' at `bar` in the input buffer: where it
// opened, for a warning. Every place that opens a region calls this.
void openRegionAt(const unsigned char *bar);
// A paragraph end inside the open region (a line end where the document's
// paragraphs end at them): the region's first one is a warning.
void noteLineEndInRegion();
void noteParagraphEndInRegion();
// The scan has ended: a region still open is a warning, in the place of
// the region's warning of a paragraph end if it had one. Each region is
// warned of once, so the warnings come in the order of the input.
void noteRegionLeftOpen();
