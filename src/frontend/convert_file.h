// One conversion from a name to a name, as the command line asks for it:
// the files opened, the output written beside its name and put in place
// when complete, and how it ended.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "formats/from_font.h"
#include "output/devanagari.h"

// The messages of a conversion that failed.
extern const char *const openError;
extern const char *const readWriteError;
extern const char *const fontRefused;

// How a file is named in a message: its name, or the stream "-" stands for.
std::string shown(const char *name, const char *stream);

// How one conversion ended: complete, or the message, the file as shown
// and the system's reason.
struct Outcome {
    const char *message = nullptr; // null: the document is complete
    std::string name;
    std::string reason;
    std::int64_t bytesRead = 0;
    std::int64_t elapsedMs = 0;
    bool endedOnWaitingVowel = false;
    std::vector<std::string> notes{}; // with --from-font: what was done with the fonts
    // Bars that do not pair up, each with the line on which its region opened.
    std::vector<std::string> warnings{};
};

// Converts the file `inputName` (or "-", standard input) into
// `outputName` (or standard output), the letters in Unicode or not, or,
// with `fromFont`, the font's codes decoded back to Unicode; with both,
// the letters in Unicode and the fonts that `fromFont` names replaced in
// the font table (-u --font). The regions that `devanagari` names are
// written in Devanagari, set in `devanagariFont` where the document names
// fonts. Nothing of the output name changes unless the document is
// complete.
Outcome convertFile(const char *inputName, const char *outputName, const std::string &shownInput,
                    const std::string &shownOutput, bool toStandardOutput, bool unicode,
                    DevanagariRegions devanagari,
                    const FromFontRequest *fromFont = nullptr, const char *devanagariFont = defaultDevanagariFont);

// Each warning of `outcome` on a line of standard error, naming the file.
void printWarnings(const std::string &shownInput, const Outcome &outcome);

// The run's status once the console texts are written: 1, with the
// message, when one of them could not be, though the documents are complete.
int consoleStatus();
