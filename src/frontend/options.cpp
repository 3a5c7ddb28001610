#include "options.h"

#include <cstring>

bool isStandardStream(const char *name)
{
    return std::strcmp(name, "-") == 0;
}

namespace {

bool is(const char *word, const char *shortForm, const char *longForm)
{
    return std::strcmp(word, shortForm) == 0 || std::strcmp(word, longForm) == 0;
}

// A file name: the first two are the input and the output; more are the
// files of an output folder, and without one they are refused.
bool takeName(CommandLine &line, const char *word)
{
    if (line.names == 2 && line.outputFolder == nullptr) {
        line.tooManyNames = true;
        return false;
    }
    if (line.names < 2)
        (line.names == 0 ? line.inputName : line.outputName) = word;
    ++line.names;
    line.files.push_back(word);
    return true;
}

} // namespace

namespace {

constexpr const char *outputDirEquals = "--output-dir=";

// An option that takes a font name, "--name NAME" or "--name=NAME", at
// argv[at]: its name (moving `at` to it), or nullptr where the word is
// another option or the name is missing (then `nameless` is set). An
// option of the diacritical font (`ofDiacriticalFont`) is noted as given.
const char *fontNameOf(const char *option, CommandLine &line, int argc, char **argv, int &at,
                       bool ofDiacriticalFont = true)
{
    const char *word = argv[at];
    const std::size_t length = std::strlen(option);
    if (std::strncmp(word, option, length) != 0 || (word[length] != '\0' && word[length] != '='))
        return nullptr;
    line.fontOptions = line.fontOptions || ofDiacriticalFont;
    if (word[length] == '=')
        return word + length + 1;
    if (at + 1 == argc) {
        line.namelessOption = word;
        return nullptr;
    }
    return argv[++at];
}

// One option that sets something for the run, the word at argv[at]; an
// option with a value moves `at` to it. False for an option not known.
bool takeOption(CommandLine &line, int argc, char **argv, int &at)
{
    const char *word = argv[at];
    if (is(word, "-q", "--quiet")) {
        line.quiet = true;
    } else if (is(word, "-u", "--unicode")) {
        line.unicode = true;
    } else if (std::strcmp(word, "--from-font") == 0) {
        line.fromFont = true;
    } else if (std::strcmp(word, "--devanagari") == 0) {
        line.devanagari = DevanagariRegions::every;
    } else if (std::strcmp(word, "--devanagari=marked") == 0) {
        line.devanagari = DevanagariRegions::marked;
    } else if (const char *devanagariFont = fontNameOf("--devanagari-font", line, argc, argv, at, false)) {
        line.devanagariFont = devanagariFont;
        line.devanagariFontGiven = true;
    } else if (const char *font = fontNameOf("--font", line, argc, argv, at)) {
        line.fromFontRequest.fonts.emplace_back(font);
    } else if (const char *unicodeFont = fontNameOf("--unicode-font", line, argc, argv, at)) {
        line.fromFontRequest.unicodeFont = unicodeFont;
    } else if (line.namelessOption != nullptr) {
        return true;
    } else if (is(word, "-d", "--output-dir")) {
        if (at + 1 == argc)
            line.folderlessOption = word;
        else
            line.outputFolder = argv[++at];
    } else if (std::strncmp(word, outputDirEquals, std::strlen(outputDirEquals)) == 0) {
        line.outputFolder = word + std::strlen(outputDirEquals);
    } else {
        return false;
    }
    return true;
}

} // namespace

CommandLine readCommandLine(int argc, char **argv)
{
    CommandLine line;
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const char *word = argv[i];
        if (optionsEnded || word[0] != '-' || isStandardStream(word)) {
            if (!takeName(line, word))
                break;
        } else if (is(word, "-h", "--help")) {
            line.help = true;
            break;
        } else if (is(word, "-V", "--version")) {
            line.version = true;
            break;
        } else if (std::strcmp(word, "--") != 0 && !takeOption(line, argc, argv, i)) {
            line.unknownOption = word;
            break;
        } else if (line.names >= 2) {
            // Too late to apply to the names before it: refused, not ignored.
            line.lateOption = word;
            break;
        } else if (line.folderlessOption != nullptr || line.namelessOption != nullptr) {
            break;
        } else if (std::strcmp(word, "--") == 0) {
            optionsEnded = true;
        }
    }
    return line;
}
