// The command line: options first, then the input and the output name.
#pragma once

// A file name that stands for a standard stream: standard input as the
// input, standard output as the output.
bool isStandardStream(const char *name);

struct CommandLine {
    bool quiet = false;                  // -q, --quiet: no banner and no report
    bool unicode = false;                // -u, --unicode: the letters written in Unicode
    bool help = false;                   // -h, --help: the help text, nothing else
    bool version = false;                // -V, --version: the version line, nothing else
    const char *unknownOption = nullptr; // the first option not known, as given
    const char *inputName = nullptr;     // the first file name, if any
    const char *outputName = nullptr;    // the second file name, if any
    int names = 0;                       // how many file names were given (at most 2)
};

// Reads the arguments up to the second file name; the rest are ignored. A
// word that begins with '-' and is not "-" itself is an option, until "--"
// ends the options. Reading stops at the first of -h, -V or an unknown
// option, which then decides the run.
CommandLine readCommandLine(int argc, char **argv);
