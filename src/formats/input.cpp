#include "input.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>

#include "utf8_text.h"

namespace {

// The document's first bytes, read to decide its kind, handed to the
// engine before the rest of the source, so that it reads the whole
// document as the source gives it. A failure met while reading them is
// the source's answer after them.
struct StartThenRest {
    ByteSource rest;
    unsigned char start[documentKindBytes];
    std::size_t count = 0;
    std::size_t handed = 0;
    bool ended = false; // the source ended within them: a terminal is not asked twice
    bool failed = false;
    std::string failure;
};

// The rest, or its end or failure as met.
std::ptrdiff_t readRest(StartThenRest &input, unsigned char *buffer, std::size_t size, std::string &reason)
{
    if (input.failed) {
        reason = input.failure;
        return -1;
    }
    if (input.ended)
        return 0;
    return input.rest.read(input.rest.context, buffer, size, reason);
}

// The first bytes come with as much of the rest as the source gives in one
// read, so that the engine's blocks, and the writes between them, are the
// source's own.
std::ptrdiff_t readStartThenRest(void *context, unsigned char *buffer, std::size_t size, std::string &reason)
{
    StartThenRest &input = *static_cast<StartThenRest *>(context);
    const std::size_t held = std::min(size, input.count - input.handed);
    if (held == 0)
        return readRest(input, buffer, size, reason);
    std::memcpy(buffer, input.start + input.handed, held);
    input.handed += held;
    if (held == size || input.handed < input.count || input.ended || input.failed)
        return std::ptrdiff_t(held);
    const std::ptrdiff_t got = readRest(input, buffer + held, size - held, input.failure);
    input.failed = got < 0;
    input.ended = got == 0;
    return std::ptrdiff_t(held) + std::max<std::ptrdiff_t>(got, 0);
}

// Reads the first bytes; a source may give fewer than asked for at a time.
void readStart(StartThenRest &input)
{
    while (input.count < documentKindBytes) {
        const std::ptrdiff_t got = input.rest.read(input.rest.context, input.start + input.count,
                                                   documentKindBytes - input.count, input.failure);
        if (got <= 0) {
            input.failed = got < 0;
            input.ended = got == 0;
            return;
        }
        input.count += std::size_t(got);
    }
}

} // namespace

ConversionResult convertInput(ByteSource source, ByteSink sink, LetterForm letters)
{
    StartThenRest input{source, {}, 0, 0, false, false, {}};
    readStart(input);
    const DocumentKind kind = documentKindOf(input.start, input.count);
    const ParagraphEnd paragraphs = kind == DocumentKind::rtf ? ParagraphEnd::rtfPar : ParagraphEnd::lineEnd;
    const OutputForm form = outputFormFor(kind, letters);
    if (form != OutputForm::utf8Text)
        return convertDocument({readStartThenRest, &input}, sink, form, paragraphs);
    // The UTF-8 text of a text: read as UTF-8 where it is (utf8_text.h),
    // and counted as read, not as decoded.
    Utf8TextInput text{{readStartThenRest, &input}};
    ConversionResult result = convertDocument(utf8TextSource(text), sink, form, paragraphs);
    result.bytesRead = text.rawBytes;
    return result;
}
