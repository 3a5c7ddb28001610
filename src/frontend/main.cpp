// tivlar: converts transliterated text typed in coded regions of an RTF or
// Windows-1252 document into the codes of a diacritical font.
#include <cstdio>
#include <cstring>

#include "../engine/converter.h"
#include "../engine/state.h"
#include "../output/target_output.h"
#include "distinct_files.h"
#include "report.h"

#ifndef TIVLAR_VERSION
#define TIVLAR_VERSION "unknown"
#endif

// The program's one converter. It holds nothing (all conversion state is
// global), so it is ready before main runs and is never destroyed.
DiacriticConverter theConverter;

namespace {

void printBanner()
{
    std::fputs("\ntivlar, the diacritical text converter, by the tivlar developers\n", stdout);
    std::fputs("Version " TIVLAR_VERSION "\n\n", stdout);
}

// The options' lines of the usage text, all in one place.
const char *const optionUsage = "Option, before the file names:\n"
                                "   -u, --unicode  write the converted letters in Unicode: as UTF-8 text,\n"
                                "                  or as RTF Unicode escapes where the input is RTF\n\n";

void printUsage()
{
    std::fputs("Converts a specially coded text into a text with appropriate\n", stdout);
    std::fputs("ASCII codes for use with a Pradix-coded diacritical font.\n\n", stdout);
    std::fputs("Usage:\n   tivlar <input_file_name> <output_file_name>\n\n", stdout);
    std::fputs(optionUsage, stdout);
    std::fputs("Please see the accompanying manual for details about data entry.\n", stdout);
    std::fputs("\n", stdout);
}

void complain(const char *message)
{
    std::fflush(stdout);
    std::fputs(message, stderr);
}

} // namespace

int main(int argc, char **argv)
{
    printBanner();
    // -u or --unicode before the two names: the names move up by one.
    const bool unicode = argc > 1 && (std::strcmp(argv[1], "-u") == 0 || std::strcmp(argv[1], "--unicode") == 0);
    if (unicode) {
        ++argv;
        --argc;
    }
    if (argc < 3) {
        printUsage();
        if (argc == 2)
            complain("\n\aError: insufficient number of parameters.\n");
        return 1;
    }

    charCount = 0;
    switch (checkDistinctFiles(argv[1], argv[2])) {
    case -1:
        printUsage();
        complain("\n\aError: two different file names should be given.\n");
        return 1;
    case 1:
        return 1;
    }

    // The output is created or emptied only once the input is known to be
    // readable, so a refused run leaves every file as it was.
    if (!openInputStream(argv[1]) || !openOutputStream(argv[2])) {
        complain("\n\nError while opening or closing a file.\n");
        return 1;
    }

    if (unicode)
        chooseUnicodeOutput();
    theConverter.run();

    const bool inputRead = closeInputStream();
    const bool outputWritten = closeOutputStream();
    if (!inputRead || !outputWritten) {
        complain("\n\nError while reading or writing a file.\n");
        return 1;
    }
    // An input that ends in a coded region on a vowel still awaiting its
    // partner ends the run without a report.
    if (endedAfterVowel)
        return 0;
    printReport(scanEnd - scanStart);
    return 0;
}
