// -u --font NAME: the Unicode output of the converter, with the
// diacritical font's entries in the font table made the Unicode font, as
// --from-font makes them, so that a document converted to Unicode refers
// to the 8-bit font nowhere.
#pragma once

#include "engine/conversion.h"
#include "from_font.h"
#include "platform/byte_streams.h"

// Converts the document that `source` gives into `sink` with Unicode
// letters (as convertInput does), the font table's entries of the fonts
// that `request` names replaced. The font table is read first, by the
// reader of --from-font, from the bytes the source gives, which are kept
// and given again to the conversion; the conversion's output is held up to
// the end of the font table, which the converter copies as it is, and
// written with the entries replaced. `outcome` says what was replaced, or
// why the document is refused (then nothing is written).
ConversionResult convertReplacingFont(ByteSource source, ByteSink sink, const FromFontRequest &request,
                                      FromFontOutcome &outcome);
