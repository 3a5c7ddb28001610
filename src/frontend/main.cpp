// tivlar: converts transliterated text typed in coded regions of an RTF or
// Windows-1252 document into the codes of a diacritical font.
#include <string>

#include "distinct_files.h"
#include "formats/input.h"
#include "options.h"
#include "platform/byte_streams.h"
#include "platform/platform.h"
#include "report.h"

#ifndef TIVLAR_VERSION
#define TIVLAR_VERSION "unknown"
#endif

namespace {

const char *const openError = "\n\nError while opening or closing a file.\n";
const char *const readWriteError = "\n\nError while reading or writing a file.\n";

void printBanner()
{
    printText("\ntivlar, the diacritical text converter, by the tivlar developers\n");
    printText("Version " TIVLAR_VERSION "\n\n");
}

// How a file is named in a message: its name, or the stream "-" stands for.
std::string shown(const char *name, const char *stream)
{
    return isStandardStream(name) ? stream : name;
}

// Whether the output name is standard output itself: "-", or a name such
// as /dev/stdout, or the file standard output is redirected to. The
// document then goes through standard output, so that it lands where the
// shell left the stream (">>" appends), and the console texts go elsewhere.
bool isStandardOutput(const char *outputName)
{
    if (isStandardStream(outputName))
        return true;
    FileIdentity output, standard;
    return identityOfName(outputName, output) && identityOfFile(consoleOutput(), standard) &&
           output == standard;
}

// The temporary file that becomes the output once it is complete; removed
// when the run fails or is interrupted, so the output name keeps what it had.
std::string temporaryName;
const char *volatile pendingTemporary = nullptr;

void removePendingTemporary()
{
    if (pendingTemporary != nullptr)
        removeFile(pendingTemporary);
}

void dropTemporary()
{
    removePendingTemporary();
    pendingTemporary = nullptr;
}

// A file that could not be opened, created or put in place: the message,
// the file's name as shown and the system's reason (by default, that of
// the call that just failed). The run's status, 1.
int openFailed(const std::string &shownName, const std::string &reason = lastError())
{
    complain(openError);
    explain(shownName.c_str(), reason.c_str());
    return 1;
}

// A console text that could not be written makes the run fail, though the
// document is complete: the user was told less than the program said.
int consoleStatus()
{
    if (!consoleFailed())
        return 0;
    complain(readWriteError);
    explain(consoleName(), consoleFailure());
    return 1;
}

} // namespace

int main(int argc, char **argv)
{
    resetConsoleState();
    // A reader leaving the console or the output pipe ends no run: the
    // failed write says so, and a file being written is finished or removed.
    ignoreBrokenPipe();
    onInterruption(removePendingTemporary);

    const CommandLine line = readCommandLine(argc, argv);
    if (line.version) {
        printText("tivlar " TIVLAR_VERSION "\n");
        return consoleStatus();
    }
    if (line.help) {
        printBanner();
        printHelp();
        return consoleStatus();
    }
    const bool toStandardOutput = line.names == 2 && isStandardOutput(line.outputName);
    if (toStandardOutput)
        moveConsoleToStandardError();

    if (!line.quiet)
        printBanner();
    if (line.unknownOption != nullptr) {
        printUsage();
        complain(("\n\aError: unknown option " + std::string(line.unknownOption) + ".\n").c_str());
        return 1;
    }
    if (line.names < 2) {
        printUsage();
        if (line.names == 1)
            complain("\n\aError: insufficient number of parameters.\n");
        return 1;
    }
    const char *inputName = line.inputName, *outputName = line.outputName;
    const std::string shownInput = shown(inputName, "standard input");
    const std::string shownOutput = shown(outputName, "standard output");

    switch (checkDistinctFiles(inputName, outputName)) {
    case -1:
        printUsage();
        complain("\n\aError: two different file names should be given.\n");
        explain((shownInput + " and " + shownOutput + " are the same file").c_str());
        return 1;
    case 1:
        return 1;
    }

    // The output is created or emptied only once the input is known to be
    // readable, so a refused run leaves every file as it was.
    FileHandle input = isStandardStream(inputName) ? standardInput() : openForReading(inputName);
    if (input == noFile)
        return openFailed(shownInput);

    // A file the program may replace is written beside it under a new name
    // and renamed over it when complete: a failed or interrupted run, or
    // another run writing the same name, never leaves half a document there.
    const OutputPlan plan = toStandardOutput ? OutputPlan{} : planOutput(outputName);
    FileHandle output = noFile;
    if (toStandardOutput) {
        output = standardOutput();
    } else if (plan.replace) {
        output = createTemporaryBeside(plan.target, plan.mode, temporaryName);
        if (output == noFile)
            return openFailed(shownOutput);
        pendingTemporary = temporaryName.c_str();
    } else if ((output = openForWriting(outputName)) == noFile) {
        return openFailed(shownOutput);
    }

    const ConversionResult result =
        convertInput(fileSource(input), fileSink(output), line.unicode ? LetterForm::unicode : LetterForm::fontCodes);

    // A failed close is a failed read or write too (a delayed write failed);
    // the first failure is the one reported.
    std::string inputReason = result.readFailure, outputReason = result.writeFailure;
    bool inputRead = closeFile(input);
    if (!inputRead && !result.readFailed)
        inputReason = lastError();
    inputRead = inputRead && !result.readFailed;
    bool outputWritten = closeFile(output);
    if (!outputWritten && !result.writeFailed)
        outputReason = lastError();
    outputWritten = outputWritten && !result.writeFailed;
    if (!inputRead || !outputWritten) {
        dropTemporary();
        complain(readWriteError);
        if (!inputRead)
            explain(shownInput.c_str(), inputReason.c_str());
        else
            explain(shownOutput.c_str(), outputReason.c_str());
        return 1;
    }
    if (plan.replace) {
        if (!renameOver(temporaryName, plan.target)) {
            const std::string reason = lastError(); // before the removal can change it
            dropTemporary();
            return openFailed(shownOutput, reason);
        }
        pendingTemporary = nullptr;
    }

    // An input that ends in a coded region on a vowel still awaiting its
    // partner ends the run without a report.
    if (!result.endedOnWaitingVowel && !line.quiet)
        printReport(result.elapsedMs, result.bytesRead);
    return consoleStatus();
}
