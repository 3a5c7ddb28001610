// -u --font NAME: the Unicode output of the converter, with the
// diacritical font's entries in the font table made the Unicode font, as
// --from-font makes them, so that a document converted to Unicode refers
// to the 8-bit font nowhere.
#pragma once

#include "engine/conversion.h"
#include "font_ahead.h"
#include "input.h"
#include "platform/byte_streams.h"

// Converts the document that `ahead` has read the font table of into
// `sink` with Unicode letters as its kind, `format`, converts (input.h),
// the font table's entries of the fonts it settled replaced: the
// conversion's output is held up to the end of the font table, which the
// converter copies as it is, and written with the entries replaced; the
// warnings' lines counted as `lines` says.
ConversionResult convertReplacingFont(FontsAhead &ahead, ByteSink sink, const InputFormat &format, LineCount lines);
// The same splice of the header that `ahead` has read and rewritten, for
// a conversion with `letters` and `devanagari` (the Devanagari font's
// entry put into the font table, devanagari_font.h).
ConversionResult convertSplicingHeader(FontsAhead &ahead, ByteSink sink, const InputFormat &format, LetterForm letters,
                                       LineCount lines, DevanagariRequest devanagari);
