// The font an RTF document's Devanagari regions are set in
// (--devanagari-font): put into its font table before the document is
// converted, since the table stands at the document's start and the
// regions that select it come after it. The document's start is read
// ahead, up to the end of the font table, and given again to the
// conversion, whose output takes the entry there (unicode_font.h).
#pragma once

#include <string>

#include "font_ahead.h"

// Reads the start of the document that `source` gives, up to the end of
// its font table or, where it has none, to where its text begins, into
// ahead.bytes (ahead.read says how the reading went). ahead.fonts.header
// is what was read up to the place of the font's entry, rewrittenHeader
// the same with the entry `font` there, or a font table of its own where
// the document has none. The font's number is returned: the least that no
// font of the table has and \deff does not name. A font table that holds
// a '|' (where the converter would open a region) or runs past what is
// read ahead gets no entry.
long readDevanagariFontAhead(FontsAhead &ahead, ByteSource source, const std::string &font);
