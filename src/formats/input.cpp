#include "input.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>

#include "unicode_font.h"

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

// The kinds of input, in the order in which they bid for a document's
// first bytes: the signatures of the formats that are no text first, a
// text last, which takes whatever no other row does.
constexpr const InputFormat *inputFormats[] = {
    &pdfDocument,     // "%PDF-"
    &compoundFile,    // D0 CF 11 E0 A1 B1 1A E1
    &officeArchive,   // a ZIP archive: "PK" and a local header or an empty archive's end; or, of a file, its end record
    &utf16Text,       // the byte-order mark FF FE or FE FF
    &rtfDocument,     // "{\rtf"
    &windows1252Text, // anything else
};

// The first row that recognises the input among those that have `way`.
template <typename Way>
const InputFormat &streamedFormatOf(const StartThenRest &input, Way InputFormat::*way)
{
    for (const InputFormat *format : inputFormats)
        if (format->*way != nullptr && format->recognises(input.start, input.count))
            return *format;
    return windows1252Text;
}

} // namespace

bool beginsWith(const unsigned char *start, std::size_t count, std::string_view signature)
{
    return count >= signature.size() && std::memcmp(start, signature.data(), signature.size()) == 0;
}

const InputFormat &formatOf(const unsigned char *start, std::size_t count)
{
    for (const InputFormat *format : inputFormats)
        if (format->recognises(start, count))
            return *format;
    return windows1252Text;
}

const InputFormat &formatOf(const unsigned char *start, std::size_t count, FileHandle file)
{
    const InputFormat &byStart = formatOf(start, count);
    std::uint64_t size = 0;
    if (&byStart != &windows1252Text || file == noFile || !regularFileSize(file, size))
        return byStart;
    for (const InputFormat *format : inputFormats)
        if (format->recognisesEnd != nullptr && format->recognisesEnd(file, size))
            return *format;
    return byStart;
}

Opening openInput(OpenedInput &input, ByteSource source, FileHandle file, const InputRequest &request)
{
    input.start = StartThenRest{source, {}, 0, 0, false, false, {}};
    input.file = file;
    readStart(input.start);
    input.format = &formatOf(input.start.start, input.start.count, file);
    return input.format->open(input, request);
}

InputResult convertOpenedInput(OpenedInput &input, ByteSink sink, const InputRequest &request)
{
    return input.format->convert(input, sink, request);
}

ByteSource startedSource(OpenedInput &input)
{
    return {readStartThenRest, &input.start};
}

const char *const protectedByPassword =
    "protected by a password: open it, remove the password and save it again";


Opening openWithDevanagariFont(OpenedInput &input, const InputRequest &request)
{
    FontsAhead &ahead = input.ahead;
    input.devanagariFont = readDevanagariFontAhead(ahead, startedSource(input), request.devanagariFont);
    if (!ahead.read.succeeded())
        return {Refusal::readFailed, ahead.read.readFailure};
    // In the font's codes the converter moves the escapes of the header (a
    // font's name, Caf\'e9) to the font's positions: the entry goes after
    // the header as it converts. It holds no '|', so it converts alone as
    // it does at the document's start.
    if (request.letters == LetterForm::fontCodes && !ahead.fonts.header.empty()) {
        const std::string entry = ahead.fonts.rewrittenHeader.substr(ahead.fonts.header.size());
        MemoryInput header{ahead.fonts.header};
        std::string converted;
        convertDocument(memorySource(header), memorySink(converted), OutputForm::fontCodes, ParagraphEnd::rtfPar);
        ahead.fonts.header = converted;
        ahead.fonts.rewrittenHeader = converted + entry;
    }
    return {};
}

Opening openStreamed(OpenedInput &input, const InputRequest &request)
{
    if (request.fromFont == nullptr)
        return {};
    FontsAhead &ahead = input.ahead;
    readFontsAhead(ahead, startedSource(input), *request.fromFont, request.letters == LetterForm::unicode,
                   input.format->decodeFont);
    if (!ahead.read.succeeded())
        return {Refusal::readFailed, ahead.read.readFailure};
    if (!ahead.fonts.refusal.empty())
        return {ahead.fonts.beyondLimits ? Refusal::document : Refusal::fonts, ahead.fonts.refusal};
    return {};
}

InputResult convertStreamed(OpenedInput &input, ByteSink sink, const InputRequest &request)
{
    const InputFormat &format = *input.format;
    if (input.devanagariFont >= 0)
        return {convertSplicingHeader(input.ahead, sink, format, request.letters, request.lines,
                                      {request.devanagari, input.devanagariFont}),
                {}, {}};
    if (request.fromFont == nullptr)
        return {convertStreamedSource(format, startedSource(input), sink, request.letters, request.lines,
                                      request.devanagari),
                {}, {}};
    if (request.letters == LetterForm::unicode)
        return {convertReplacingFont(input.ahead, sink, format, request.lines), {}, input.ahead.fonts.notes};
    FromFontOutcome fonts;
    const ConversionResult decoded =
        convertFromFont(documentAgain(input.ahead), sink, *request.fromFont, fonts, format.decodeFont);
    // Past the font table only a document beyond the reader's bounds is refused.
    return {decoded, fonts.refusal, fonts.notes};
}

ConversionResult convertStreamedSource(const InputFormat &format, ByteSource source, ByteSink sink,
                                       LetterForm letters, LineCount lines, DevanagariRequest devanagari)
{
    const StreamForms &forms = *format.streamed;
    // A text's other letters are then written as with -u, an RTF
    // document's (which has the number of its Devanagari font) as asked.
    // An RTF document reaches the engine with the Devanagari font added to
    // its font table, so its offsets are not the file's: its lines are
    // counted in the pass.
    if (devanagari.regions != DevanagariRegions::none) {
        const bool unicode = devanagari.rtfFont < 0 || letters == LetterForm::unicode;
        return convertDocument(source, sink, unicode ? forms.unicode : OutputForm::fontCodes, forms.paragraphs,
                               unicode ? forms.unicodeText : InputText::asRead,
                               devanagari.rtfFont < 0 ? lines : LineCount::inPass, devanagari);
    }
    if (letters == LetterForm::fontCodes)
        return convertDocument(source, sink, OutputForm::fontCodes, forms.paragraphs, InputText::asRead, lines);
    return convertDocument(source, sink, forms.unicode, forms.paragraphs, forms.unicodeText, lines);
}

ConversionResult convertInput(ByteSource source, ByteSink sink, LetterForm letters, DevanagariRegions devanagari)
{
    OpenedInput input;
    input.start = StartThenRest{source, {}, 0, 0, false, false, {}};
    readStart(input.start);
    const InputFormat &format = streamedFormatOf(input.start, &InputFormat::streamed);
    if (devanagari == DevanagariRegions::none)
        return convertStreamedSource(format, startedSource(input), sink, letters, LineCount::inPass);
    // As the row opens and converts it: an RTF document's font table is
    // given the Devanagari font first.
    const InputRequest request{letters, nullptr, LineCount::inPass, devanagari};
    input.format = &format;
    const Opening opening = format.open(input, request);
    if (opening.refusal != Refusal::none) {
        ConversionResult refused;
        refused.readFailed = true;
        refused.readFailure = opening.reason;
        return refused;
    }
    return format.convert(input, sink, request).conversion;
}

ConversionResult decodeInput(ByteSource source, ByteSink sink, const FromFontRequest &request,
                             FromFontOutcome &outcome)
{
    StartThenRest input{source, {}, 0, 0, false, false, {}};
    readStart(input);
    const InputFormat &format = streamedFormatOf(input, &InputFormat::decodeFont);
    return convertFromFont({readStartThenRest, &input}, sink, request, outcome, format.decodeFont);
}
