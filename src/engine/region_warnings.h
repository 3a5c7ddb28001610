// Warnings of bars that do not pair up: a coded region that runs over the
// end of a paragraph, or that the input ends in. One forgotten closing bar
// turns every later region inside out, and nothing else would tell.
#pragma once

#include <cstddef>
#include <cstdint>

#include "output/devanagari.h"

// What ends a paragraph in the document: a line end in text, \par in RTF.
enum class ParagraphEnd { lineEnd, rtfPar };

struct RegionWarning {
    enum Kind { runsOverParagraphEnd, neverClosed, lettersWithoutDevanagari } kind;
    // The offset in the engine's input of the '|' that opened the region:
    // the document's own offset of it where the engine reads the document's
    // bytes, a text read as UTF-8 too (its decoding never moves a '|' that
    // opens a region before it opens, with the shortcuts on).
    std::int64_t openedAt;
    std::int64_t line; // the line of the engine's input it is on, from 1; 0 where the lines are not counted
    // A Devanagari region's letters without a Devanagari form, as typed, the first few.
    char32_t letters[keptFormlessLetters];
    std::uint8_t letterCount;
};

// The first few warnings of a conversion, and how many there were in all.
inline constexpr std::size_t keptRegionWarnings = 3;
struct RegionWarnings {
    RegionWarning kept[keptRegionWarnings];
    std::int64_t count = 0;
    std::int64_t formlessLeftOut = 0; // of those past the kept ones, the warnings of letters without a Devanagari form
};

// The lines of the engine's input, for the warnings: each warning names
// the line its region opened on, one more than the line ends ('\n') before
// its '|'. Counting them costs every document some 2 % and warnings are
// rare, so the caller of a conversion decides: where the input can be read
// again (a regular file), the conversion counts nothing, and the caller
// counts the line ends of the document's bytes before each warned '|'
// (openedAt) only when there are warnings; where it cannot (a pipe, a
// terminal), the conversion counts them in its pass.
enum class LineCount { inPass, notCounted };
// Counted in the pass, the bytes of a buffer are counted at once, in one
// pass over them, just before the refill replaces them, and the stretch up
// to a region's '|' only when that region is warned of, or when it is open
// across the refill, so that its line is known once its bytes are gone.
// The stream calls these for the input buffer: before its bytes up to
// `consumedEnd` are replaced, and once it holds new bytes from `start` on
// (at the start of a conversion too). Neither counts where the lines are
// not counted (linesInPass, state.h).
void countLinesBefore(const unsigned char *consumedEnd);
void countLinesFrom(const unsigned char *start);

// The line ends among [from, to), by the fastest way the processor has.
std::int64_t countLineEnds(const unsigned char *from, const unsigned char *to);
// Each way of counting this build has, for the tests, which hold every
// way that runs on the machine to the plain count.
enum class LineEndCount { words, sse2, avx2 };
bool lineEndCountRuns(LineEndCount way);
std::int64_t countLineEndsBy(LineEndCount way, const unsigned char *from, const unsigned char *to);

// The region opens at the '|' at `bar` in the input buffer: where it
// opened, for a warning. A plain-copy loop that has found the region to be
// in the document's form calls this; every other place that opens a region,
// openRegionAt (char_io.h), which calls it.
void openRegionInDocumentForm(const unsigned char *bar);
// A paragraph end inside the open region (a line end where the document's
// paragraphs end at them): the region's first one is a warning.
void noteLineEndInRegion();
void noteParagraphEndInRegion();
// The scan has ended: a region still open is a warning, in the place of
// the region's warning of a paragraph end if it had one. Each region is
// warned of once, so the warnings come in the order of the input.
void noteRegionLeftOpen();
// The Devanagari region that ends had letters without a Devanagari form
// (output/devanagari.h): a warning naming them.
void noteLettersWithoutDevanagari();
