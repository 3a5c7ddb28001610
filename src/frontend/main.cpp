// tivlar: converts transliterated text typed in coded regions of an RTF or
// Windows-1252 document into the codes of a diacritical font.
#include <cstdlib>
#include <exception>
#include <string>

#include "convert_file.h"
#include "distinct_files.h"
#include "options.h"
#include "output_file.h"
#include "output_folder.h"
#include "platform/platform.h"
#include "report.h"

#ifndef TIVLAR_VERSION
#define TIVLAR_VERSION "unknown"
#endif

namespace {

void printBanner()
{
    printText("\ntivlar, the diacritical text converter, by the tivlar developers\n");
    printText("Version " TIVLAR_VERSION "\n\n");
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

// A command line that cannot be run as given: the message after the usage
// text (with the options, where an option is at fault); the run's status,
// or -1 when the command line can be run.
int refuseCommandLine(const CommandLine &line)
{
    if (line.unknownOption != nullptr) {
        printHelp();
        complain(("\n\aError: unknown option " + std::string(line.unknownOption) + ".\n").c_str());
        return 1;
    }
    if (line.lateOption != nullptr) {
        printHelp();
        complain(("\n\aError: option " + std::string(line.lateOption) + " after the second file name.\n").c_str());
        return 1;
    }
    if (line.folderlessOption != nullptr) {
        printHelp();
        complain(("\n\aError: option " + std::string(line.folderlessOption) + " needs a folder.\n").c_str());
        return 1;
    }
    if (line.namelessOption != nullptr) {
        printHelp();
        complain(("\n\aError: option " + std::string(line.namelessOption) + " needs a font name.\n").c_str());
        return 1;
    }
    // An empty name (--devanagari-font=) would write a font without a name.
    if (*line.devanagariFont == '\0') {
        printHelp();
        complain("\n\aError: option --devanagari-font needs a font name.\n");
        return 1;
    }
    if (line.fromFont && line.unicode) {
        printHelp();
        complain("\n\aError: --from-font and -u cannot be given together: one direction at a time.\n");
        return 1;
    }
    if (line.devanagari != DevanagariRegions::none && (line.fromFont || line.fontOptions)) {
        printHelp();
        complain("\n\aError: --devanagari cannot be given with --from-font, --font or --unicode-font: it writes "
                 "the coded regions, which those leave alone or keep in their font.\n");
        return 1;
    }
    // The Devanagari font sets Devanagari regions, which only --devanagari writes:
    // alone it would be taken and do nothing.
    if (line.devanagariFontGiven && line.devanagari == DevanagariRegions::none) {
        printHelp();
        complain("\n\aError: --devanagari-font goes with --devanagari.\n");
        return 1;
    }
    if (line.fontOptions && !line.fromFont && !line.unicode) {
        printHelp();
        complain("\n\aError: --font and --unicode-font go with --from-font or -u.\n");
        return 1;
    }
    if (line.unicode && line.fontOptions && line.fromFontRequest.fonts.empty()) {
        printHelp();
        complain("\n\aError: with -u, --unicode-font needs --font.\n");
        return 1;
    }
    if (line.tooManyNames) {
        printUsage();
        complain("\n\aError: too many file names.\n");
        explain("to convert several files into one folder, give it with -d FOLDER before them");
        return 1;
    }
    return -1;
}

} // namespace

int main(int argc, char **argv)
{
    resetConsoleState();
    // A reader leaving the console or the output pipe ends no run: the
    // failed write says so, and a file being written is finished or removed.
    ignoreBrokenPipe();
    onInterruption(removePendingTemporary);
    // An exception that no conversion catches (convertFile takes an
    // allocation failure itself) still leaves no temporary file behind.
    std::set_terminate([] {
        removePendingTemporary();
        std::abort();
    });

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
    const bool toStandardOutput =
        line.outputFolder == nullptr && line.names == 2 && isStandardOutput(line.outputName);
    if (toStandardOutput)
        moveConsoleToStandardError();

    if (!line.quiet)
        printBanner();
    if (const int refused = refuseCommandLine(line); refused >= 0)
        return refused;
    if (line.outputFolder != nullptr)
        return convertIntoFolder(line);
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

    const Outcome outcome = convertFile(inputName, outputName, shownInput, shownOutput, toStandardOutput, line.unicode,
                                        line.devanagari, line.fontOptions || line.fromFont ? &line.fromFontRequest : nullptr,
                                        line.devanagariFont);
    if (outcome.message != nullptr) {
        complain(outcome.message);
        explain(outcome.name.c_str(), outcome.reason.c_str());
        return 1;
    }
    if (!line.quiet) {
        for (const std::string &note : outcome.notes)
            explain(shownInput.c_str(), note.c_str());
        printWarnings(shownInput, outcome);
    }
    // An input that ends in a coded region on a vowel still awaiting its
    // partner ends the run without a report.
    if (!outcome.endedOnWaitingVowel && !line.quiet)
        printReport(outcome.elapsedMs, outcome.bytesRead);
    return consoleStatus();
}
