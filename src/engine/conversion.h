// The engine's entry point: one document converted from a source to a sink
// in a given output form. Everything that converts (the command line, the
// input formats, the fuzz target, the tests) comes in here, and one process
// may convert any number of documents this way, one after another.
#pragma once

#include <cstdint>
#include <string>

#include "output/devanagari.h"
#include "output/output_form.h"
#include "region_warnings.h"
#include "platform/byte_streams.h"

// What happened.
struct ConversionResult {
    std::int64_t bytesRead = 0;       // every byte the source gave
    std::int64_t elapsedMs = 0;       // the time the scan took
    bool endedOnWaitingVowel = false; // the input ended in a coded region on a vowel awaiting its partner
    bool readFailed = false;          // reading failed: the document ends where it did
    std::string readFailure;          // the source's reason
    bool writeFailed = false;         // writing failed: the rest is dropped, and reading stopped there
    std::string writeFailure;         // the sink's reason

    RegionWarnings regionWarnings;    // bars that do not pair up: the first few, and the count

    bool succeeded() const { return !readFailed && !writeFailed; }
};

// Converts the whole of `source` into `sink`, writing target codes and
// copied bytes in `form`, and writes out all its output before it returns.
// Every piece of the conversion's state starts afresh. Neither end is
// opened or closed here.
// `paragraphs` says what ends a paragraph in it, for the warnings of a
// coded region that runs over one.
// `text` says how its bytes are read: as they are, or, for a text
// converted to UTF-8 text, as UTF-8 where they are (utf8_input.h).
// `lines` says whether the warnings' lines are counted in the pass, or left
// to the caller, who can read the input again (region_warnings.h).
// `officeText` is the text of a Word or OpenDocument document in RTF's
// notation (formats/office_text.h), read as read; in its Devanagari
// regions a Unicode escape is read as its character and the letters are
// written as Unicode escapes, which its read-back takes in either output
// form.
enum class InputText { asRead, utf8, officeText };
// `devanagari` says which coded regions are written in Devanagari, and in
// an RTF document the number its font has in the font table (which the
// caller has put there).
struct DevanagariRequest {
    DevanagariRegions regions = DevanagariRegions::none;
    long rtfFont = -1; // -1: the document is a text
    DevanagariRequest(DevanagariRegions which = DevanagariRegions::none, long font = -1) : regions(which), rtfFont(font) {}
};
ConversionResult convertDocument(ByteSource source, ByteSink sink, OutputForm form,
                                 ParagraphEnd paragraphs = ParagraphEnd::lineEnd, InputText text = InputText::asRead,
                                 LineCount lines = LineCount::inPass, DevanagariRequest devanagari = {});

// The same frame for a transform of the input side that reads the
// engine's input stream and writes its output stream itself, the
// converter of coded regions not involved (formats/from_font.h): the state
// reset, the ends attached, `transform` run with `context`, the output
// written out, and what happened. The transform sets the run's times and
// may choose the output form (whose bound the buffer keeps) once it has
// looked at the input's first bytes.
ConversionResult convertWith(ByteSource source, ByteSink sink, OutputForm form, void (*transform)(void *context),
                             void *context, ParagraphEnd paragraphs = ParagraphEnd::lineEnd,
                             InputText text = InputText::asRead, LineCount lines = LineCount::inPass,
                             DevanagariRequest devanagari = {});

// Turns the shortcuts (the plain-copy and region-letter loops) on or off
// for the conversions that follow; on until turned off. With them off the
// output is the same, byte for byte, only slower: for the fuzz target and
// the tests, which compare the two.
void useFastPaths(bool on);
