// The command line: options first, then the input and the output name, or
// with an output folder any number of files.
#pragma once

#include <vector>

#include "formats/from_font.h"
#include "output/devanagari.h"

// A file name that stands for a standard stream: standard input as the
// input, standard output as the output.
bool isStandardStream(const char *name);

struct CommandLine {
    bool quiet = false;                  // -q, --quiet: no banner and no report
    bool unicode = false;                // -u, --unicode: the letters written in Unicode
    bool help = false;                   // -h, --help: the help text, nothing else
    bool version = false;                // -V, --version: the version line, nothing else
    bool fromFont = false;               // --from-font: the font's codes decoded back to Unicode
    DevanagariRegions devanagari = DevanagariRegions::none; // --devanagari, --devanagari=marked
    const char *devanagariFont = defaultDevanagariFont; // --devanagari-font NAME
    bool devanagariFontGiven = false;                   // --devanagari-font was given
    FromFontRequest fromFontRequest;     // --font NAME (each time given) and --unicode-font NAME
    bool fontOptions = false;            // --font or --unicode-font was given
    const char *namelessOption = nullptr; // --font or --unicode-font given last, without its name
    const char *unknownOption = nullptr; // the first option not known, as given
    const char *outputFolder = nullptr;  // -d, --output-dir: every file converted into this folder
    const char *folderlessOption = nullptr; // -d or --output-dir given last, without its folder
    const char *lateOption = nullptr;    // an option after the second file name, as given
    bool tooManyNames = false;           // a third file name without an output folder
    const char *inputName = nullptr;     // the first file name, if any
    const char *outputName = nullptr;    // the second file name, if any
    int names = 0;                       // how many file names were given
    std::vector<const char *> files;     // every file name, in order
};

// Reads the arguments. A word that begins with '-' and is not "-" itself
// is an option, until "--" ends the options; -d and --output-dir take the
// word after them as their folder (--output-dir=FOLDER too), --font and
// --unicode-font their name (--font=NAME too). Options come
// before the second file name: an option after it, or a third name without
// an output folder, is refused, since taking the words for something else
// would silently replace a file. Reading stops at the first of -h, -V, an
// unknown option or such a refusal, which then decides the run.
CommandLine readCommandLine(int argc, char **argv);
