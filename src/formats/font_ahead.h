// The diacritical font decided before any output is opened or created
// (--from-font and -u --font), so that a document whose font cannot be
// told leaves every file as it was, a file written in place, a FIFO or a
// device included. The font table stands at the document's start and ends
// before its text, so reading it ahead keeps a bounded part of the input.
#pragma once

#include <string>

#include "engine/conversion.h"
#include "from_font.h"
#include "platform/byte_streams.h"

struct FontsAhead {
    ByteSource source{};   // the document
    std::string bytes;     // what it gave while the font table was read, to be given again
    std::size_t given = 0; // how much of that the conversion has had again
    bool ended = false;    // the source ended meanwhile: a terminal is not asked twice
    // The entries settled (FromFontRequest::fontTableOnly), or why the
    // document is refused.
    FromFontOutcome fonts;
    ConversionResult read; // how reading it went: a failed read is the run's failure
};

// Reads the font table of the document that `source` gives, by `decode`,
// the decoder of --from-font for its kind, and settles the fonts that `request` names (or the one
// symbol-charset font). With `unicode` (-u --font) a document is refused
// too where the converter would take its font table for text.
void readFontsAhead(FontsAhead &ahead, ByteSource source, const FromFontRequest &request, bool unicode,
                   FontDecoder decode);

// The document again from its first byte: the bytes read ahead, then the
// rest of the source. `ahead` stays where it is while the source is read.
ByteSource documentAgain(FontsAhead &ahead);
