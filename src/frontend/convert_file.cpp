#include "convert_file.h"

#include <algorithm>
#include <new>

#include "engine/region_warnings.h"
#include "engine/stream.h"
#include "formats/input.h"
#include "output/utf8.h"
#include "options.h"
#include "output_file.h"
#include "platform/byte_streams.h"
#include "platform/platform.h"
#include "report.h"

const char *const openError = "\n\nError while opening or closing a file.\n";
const char *const readWriteError = "\n\nError while reading or writing a file.\n";
const char *const fontRefused = "\n\aError: no font of the document can be taken for the diacritical font.\n";

std::string shown(const char *name, const char *stream)
{
    return isStandardStream(name) ? stream : name;
}

namespace {

// A file that could not be opened, created or put in place (by default for
// the reason of the call that just failed).
Outcome openFailed(const std::string &shownName, const std::string &reason = lastError())
{
    return {openError, shownName, reason};
}

// The line of each kept warning, counted in the conversion's pass, or, for
// a regular file, whose conversion counts nothing, in the file's own bytes
// read again up to the last warned '|': counting them on the way would cost
// the conversion of every document, and warnings are rare. Where the file
// is no longer what was converted (a '|' not where it was, or the file
// shorter), the lines from there on are not given.
std::vector<std::int64_t> linesOfWarnings(FileHandle file, const RegionWarnings &warnings)
{
    const std::int64_t kept = std::min<std::int64_t>(warnings.count, keptRegionWarnings);
    std::vector<std::int64_t> lines;
    if (kept > 0 && warnings.kept[0].line > 0) {
        for (std::int64_t i = 0; i < kept; ++i)
            lines.push_back(warnings.kept[i].line);
        return lines;
    }
    // The block holds the file's bytes from `blockAt` on, `filled` of them;
    // the line ends before `countedTo` are counted.
    std::vector<unsigned char> block(inputBufferSize);
    std::int64_t blockAt = 0, filled = 0, countedTo = 0, lineEnds = 0;
    for (std::int64_t i = 0; i < kept; ++i) {
        const std::int64_t bar = warnings.kept[i].openedAt;
        if (bar < countedTo)
            break;
        while (bar >= blockAt + filled) {
            lineEnds += countLineEnds(block.data() + (countedTo - blockAt), block.data() + filled);
            blockAt += filled;
            countedTo = blockAt;
            filled = readBlockAt(file, block.data(), block.size(), blockAt);
            if (filled <= 0)
                return lines;
        }
        lineEnds += countLineEnds(block.data() + (countedTo - blockAt), block.data() + (bar - blockAt));
        countedTo = bar;
        if (block[std::size_t(bar - blockAt)] != '|')
            break;
        lines.push_back(lineEnds + 1);
    }
    return lines;
}

// The letters of a warning of letters without a Devanagari form, each
// after a space, in UTF-8 as the messages are.
std::string lettersOf(const RegionWarning &warning)
{
    std::string letters;
    for (std::size_t i = 0; i < warning.letterCount; ++i) {
        char bytes[longestUtf8Sequence];
        letters += ' ';
        letters.append(bytes, encodeUtf8(warning.letters[i], bytes));
    }
    return letters;
}

// Each warning with the line its region opened on where it is known
// (`lines`, of the first warnings).
std::vector<std::string> warningsOf(const RegionWarnings &warnings, const std::vector<std::int64_t> &lines)
{
    std::vector<std::string> texts;
    const std::int64_t kept = std::min<std::int64_t>(warnings.count, keptRegionWarnings);
    for (std::int64_t i = 0; i < kept; ++i) {
        const RegionWarning &warning = warnings.kept[i];
        const bool open = warning.kind == RegionWarning::neverClosed;
        const std::string place =
            std::size_t(i) < lines.size() ? " opened on line " + std::to_string(lines[std::size_t(i)]) : "";
        if (warning.kind == RegionWarning::lettersWithoutDevanagari)
            texts.push_back("a Devanagari region" + place + " has letters without a Devanagari form:" +
                            lettersOf(warning));
        else
            texts.push_back("a coded region" + place + (open ? " is never closed" : " runs over a paragraph end"));
    }
    const std::int64_t bars = warnings.count - kept - warnings.formlessLeftOut;
    if (bars > 0)
        texts.push_back(std::to_string(bars) + " more coded regions whose bars do not pair up");
    if (warnings.formlessLeftOut > 0)
        texts.push_back(std::to_string(warnings.formlessLeftOut) +
                        " more Devanagari regions with letters without a Devanagari form");
    return texts;
}

// A document refused before anything is written, with the message of the
// way it is refused.
Outcome refused(const std::string &shownInput, const Opening &opening)
{
    if (opening.refusal == Refusal::fonts)
        return {fontRefused, shownInput, opening.reason};
    if (opening.refusal == Refusal::readFailed)
        return {readWriteError, shownInput, opening.reason};
    return openFailed(shownInput, opening.reason);
}

} // namespace

void printWarnings(const std::string &shownInput, const Outcome &outcome)
{
    for (const std::string &warning : outcome.warnings)
        explain(shownInput.c_str(), warning.c_str());
}

Outcome convertFile(const char *inputName, const char *outputName, const std::string &shownInput,
                    const std::string &shownOutput, bool toStandardOutput, bool unicode,
                    DevanagariRegions devanagari,
                    const FromFontRequest *fromFont, const char *devanagariFont)
try {
    // The output is created or emptied only once the input is known to be
    // readable, so a refused run leaves every file as it was.
    const bool fromStandardInput = isStandardStream(inputName);
    FileHandle input = fromStandardInput ? standardInput() : openForReading(inputName);
    if (input == noFile)
        return openFailed(shownInput);
    // What the input is, decided before the output is touched, and, with
    // --from-font or -u --font, its diacritical font: a document that cannot
    // be converted is refused with every file as it was.
    // A regular file named on the command line can be read again for the
    // warnings' lines, so its conversion counts none; standard input is
    // read from where it stands, perhaps a pipe, and they are counted on
    // the way.
    const LineCount lines = !fromStandardInput && isRegularFile(input) ? LineCount::notCounted : LineCount::inPass;
    const InputRequest request{unicode ? LetterForm::unicode : LetterForm::fontCodes, fromFont, lines, devanagari,
                               devanagariFont};
    OpenedInput opened;
    const Opening opening = openInput(opened, fileSource(input), input, request);
    if (opening.refusal != Refusal::none) {
        if (!fromStandardInput)
            closeFile(input);
        return refused(shownInput, opening);
    }

    // A file the program may replace is written beside it under a new name
    // and renamed over it when complete, one that must stay the file it is
    // copied into when complete: a failed or interrupted run, or another run
    // writing the same name, never leaves half a document there. Where the
    // conversion takes every bar, an output that holds some is a document
    // still to be converted, not an earlier output, and is left alone.
    OutputFile output;
    const OutputFault outputFault = openOutput(output, outputName, toStandardOutput, fromFont == nullptr || unicode);
    if (!outputFault.reason.empty()) {
        if (!fromStandardInput)
            closeFile(input);
        return openFailed(shownOutput, outputFault.reason);
    }

    // A document that its conversion may find damaged on the way is
    // assembled whole first for standard output, so that it leaves nothing
    // written there.
    std::string assembled;
    const bool assemble = opened.format->completeBeforeStandardOutput && toStandardOutput;
    const InputResult converted =
        convertOpenedInput(opened, assemble ? memorySink(assembled) : fileSink(output.file), request);
    ConversionResult result = converted.conversion;
    const std::string &refusal = converted.refusal;
    if (assemble && refusal.empty() && result.succeeded() &&
        !writeAll(fileSink(output.file), assembled.data(), assembled.size(), result.writeFailure))
        result.writeFailed = true;

    std::vector<std::string> warnings;
    if (result.regionWarnings.count > 0 && result.succeeded())
        warnings = warningsOf(result.regionWarnings, opened.format->hasLines
                                                         ? linesOfWarnings(input, result.regionWarnings)
                                                         : std::vector<std::int64_t>{});
    if (result.succeeded())
        warnings.insert(warnings.end(), converted.warnings.begin(), converted.warnings.end());

    // A failed close is a failed read or write too (a delayed write failed);
    // the first failure is the one reported.
    std::string inputReason = result.readFailure, outputReason = result.writeFailure;
    bool inputRead = closeFile(input);
    if (!inputRead && !result.readFailed)
        inputReason = lastError();
    inputRead = inputRead && !result.readFailed;
    bool outputWritten = closeFile(output.file);
    if (!outputWritten && !result.writeFailed)
        outputReason = lastError();
    outputWritten = outputWritten && !result.writeFailed;
    // A document found unreadable on the way is refused as at its start.
    if (!refusal.empty()) {
        abandonOutput();
        return openFailed(shownInput, refusal);
    }
    if (!inputRead || !outputWritten) {
        abandonOutput();
        if (!inputRead)
            return {readWriteError, shownInput, inputReason};
        return {readWriteError, shownOutput, outputReason};
    }
    if (const OutputFault placed = putInPlace(output); !placed.reason.empty())
        return {placed.writing ? readWriteError : openError, shownOutput, placed.reason};
    Outcome done;
    done.bytesRead = result.bytesRead;
    done.elapsedMs = result.elapsedMs;
    done.endedOnWaitingVowel = result.endedOnWaitingVowel;
    done.notes = converted.notes;
    done.warnings = warnings;
    return done;
} catch (const std::bad_alloc &) {
    // Memory ran out (every mode keeps its memory bounded, but the system
    // may give less): a failed run, which leaves no temporary file.
    abandonOutput();
    return {readWriteError, shownInput, "out of memory"};
}

int consoleStatus()
{
    if (!consoleFailed())
        return 0;
    complain(readWriteError);
    explain(consoleName(), consoleFailure());
    return 1;
}
