#include "input.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>


namespace {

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
    while (input.count < signatureBytes) {
        const std::ptrdiff_t got = input.rest.read(input.rest.context, input.start + input.count,
                                                   signatureBytes - input.count, input.failure);
        if (got <= 0) {
            input.failed = got < 0;
            input.ended = got == 0;
            return;
        }
        input.count += std::size_t(got);
    }
}

bool startsWith(const StartThenRest &input, const char *signature, std::size_t length)
{
    return input.count >= length && std::memcmp(input.start, signature, length) == 0;
}

// The whole input in memory, for an archive that cannot be read where it
// stands (standard input, a pipe): false on a failed read.
bool readWhole(StartThenRest &input, std::string &whole)
{
    whole.assign(reinterpret_cast<const char *>(input.start), input.count);
    input.handed = input.count;
    unsigned char block[64 * 1024];
    for (;;) {
        std::string reason;
        const std::ptrdiff_t got = readRest(input, block, sizeof block, reason);
        if (got < 0) {
            input.failed = true;
            input.failure = reason;
            return false;
        }
        if (got == 0)
            return true;
        whole.append(reinterpret_cast<const char *>(block), std::size_t(got));
    }
}

// An RTF document or a text, its first bytes read, converted as its kind says.
ConversionResult convertStarted(StartThenRest &input, ByteSink sink, LetterForm letters);

} // namespace

std::string openInput(OpenedInput &input, FileHandle &file)
{
    input.start = StartThenRest{fileSource(file), {}, 0, 0, false, false, {}};
    readStart(input.start);
    // Binary formats that would be destroyed as text.
    if (startsWith(input.start, "%PDF-", 5))
        return "a PDF document, which cannot be converted; convert the document it was made from "
               "(.docx, .odt or RTF) instead";
    if (startsWith(input.start, "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8))
        return "an old Word document (.doc) or an encrypted Office document, which cannot be converted; "
               "save it as .docx or RTF (without a password) and convert that";
    if (!looksLikeZip(input.start.start, input.start.count))
        return {};
    input.office = true;
    OfficeArchive &archive = input.archive;
    if (regularFileSize(file, archive.size)) {
        archive.file = file;
    } else {
        if (!readWhole(input.start, archive.whole))
            return input.start.failure;
        archive.size = archive.whole.size();
    }
    return openOfficeArchive(archive);
}

ByteSource startedSource(OpenedInput &input)
{
    return {readStartThenRest, &input.start};
}

InputResult convertOpenedInput(OpenedInput &input, ByteSink sink, LetterForm letters)
{
    if (input.office) {
        OfficeResult office = convertOfficeArchive(input.archive, sink, letters);
        return {office.conversion, office.refusal};
    }
    return {convertStarted(input.start, sink, letters), {}};
}

ConversionResult convertInput(ByteSource source, ByteSink sink, LetterForm letters)
{
    StartThenRest input{source, {}, 0, 0, false, false, {}};
    readStart(input);
    return convertStarted(input, sink, letters);
}

namespace {

ConversionResult convertStarted(StartThenRest &input, ByteSink sink, LetterForm letters)
{
    const DocumentKind kind = documentKindOf(input.start, input.count);
    const ParagraphEnd paragraphs = kind == DocumentKind::rtf ? ParagraphEnd::rtfPar : ParagraphEnd::lineEnd;
    const OutputForm form = outputFormFor(kind, letters);
    if (form != OutputForm::utf8Text)
        return convertDocument({readStartThenRest, &input}, sink, form, paragraphs);
    // The UTF-8 text of a text: read as UTF-8 where it is.
    return convertDocument({readStartThenRest, &input}, sink, form, paragraphs, InputText::utf8);
}

} // namespace
