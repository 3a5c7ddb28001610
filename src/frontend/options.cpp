#include "options.h"

#include <cstring>

bool isStandardStream(const char *name)
{
    return std::strcmp(name, "-") == 0;
}

CommandLine readCommandLine(int argc, char **argv)
{
    CommandLine line;
    bool optionsEnded = false;
    for (int i = 1; i < argc && line.names < 2; ++i) {
        const char *word = argv[i];
        if (optionsEnded || word[0] != '-' || isStandardStream(word)) {
            (line.names == 0 ? line.inputName : line.outputName) = word;
            ++line.names;
        } else if (std::strcmp(word, "--") == 0) {
            optionsEnded = true;
        } else if (std::strcmp(word, "-q") == 0 || std::strcmp(word, "--quiet") == 0) {
            line.quiet = true;
        } else if (std::strcmp(word, "-u") == 0 || std::strcmp(word, "--unicode") == 0) {
            line.unicode = true;
        } else if (std::strcmp(word, "-h") == 0 || std::strcmp(word, "--help") == 0) {
            line.help = true;
            break;
        } else if (std::strcmp(word, "-V") == 0 || std::strcmp(word, "--version") == 0) {
            line.version = true;
            break;
        } else {
            line.unknownOption = word;
            break;
        }
    }
    return line;
}
