// How a document reaches the engine: its kind decided from its first
// bytes, then the whole of it, those bytes included, converted in the
// output form of that kind.
#pragma once

#include "document_kind.h"
#include "engine/conversion.h"
#include "platform/byte_streams.h"

// Converts the document that `source` gives into `sink`, its letters in
// `letters` (document_kind.h); what happened, as convertDocument says.
ConversionResult convertInput(ByteSource source, ByteSink sink, LetterForm letters);
