// How a document reaches the engine: its kind decided from its first
// bytes, then the whole of it, those bytes included, converted in the
// output form of that kind. Office documents (ZIP archives) go through
// office_document.h; binary formats that no conversion would leave whole
// are refused before anything is written.
#pragma once

#include <string>

#include "document_kind.h"
#include "engine/conversion.h"
#include "office_document.h"
#include "platform/byte_streams.h"

// The most first bytes any decision looks at: the compound file's signature.
inline constexpr std::size_t signatureBytes = 8;
static_assert(signatureBytes >= documentKindBytes);

// The document's first bytes, read to decide its kind, handed to the
// engine before the rest of the source, so that it reads the whole
// document as the source gives it. A failure met while reading them is
// the source's answer after them.
struct StartThenRest {
    ByteSource rest;
    unsigned char start[signatureBytes];
    std::size_t count = 0;
    std::size_t handed = 0;
    bool ended = false; // the source ended within them: a terminal is not asked twice
    bool failed = false;
    std::string failure;
};

// An input read as far as deciding its kind needs, before any output is
// opened.
struct OpenedInput {
    StartThenRest start{};
    bool office = false;
    OfficeArchive archive;
};

// Reads the start of `file` (kept open by the caller while the input is
// converted) and decides what it is: empty, or why it is refused (a PDF,
// an old Word document, a ZIP archive that is no office document or is
// damaged). A failed read is left for the conversion to report.
std::string openInput(OpenedInput &input, FileHandle &file);

struct InputResult {
    ConversionResult conversion;
    std::string refusal; // why the document cannot be converted, found while converting it
};

// The opened input as a source, its first bytes first: for a transform of
// its own (formats/from_font.h) of an input that is no office document.
ByteSource startedSource(OpenedInput &input);

// Converts the opened input into `sink`.
InputResult convertOpenedInput(OpenedInput &input, ByteSink sink, LetterForm letters);

// Converts the document that `source` gives into `sink`, its letters in
// `letters` (document_kind.h); what happened, as convertDocument says.
ConversionResult convertInput(ByteSource source, ByteSink sink, LetterForm letters);
