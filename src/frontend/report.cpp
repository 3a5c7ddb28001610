/*
 * Writes the program's messages by two routes. Banner, help and report texts go through printText
 * to the console, which is standard output unless it has been moved to standard error; complaints
 * go straight to standard error. The first failed console write is remembered with its reason, so
 * that a caller can ask about it at the end instead of after each text. This state is shared by
 * the whole process and lasts until resetConsoleState clears it.
 */
#include "report.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/platform.h"

namespace {

// Where the console texts go, and why they could not be written there:
// set by resetConsoleState.
bool consoleToStandardError;
// The reason of the first failure only, set together with consoleBroken.
std::string consoleReason;
bool consoleBroken;

// Everything of `text`, or false with the reason in lastError(). The
// console needs no buffer: its texts are few and short.
bool writeAll(FileHandle file, const char *text)
{
    std::size_t left = std::strlen(text);
    while (left > 0) {
        // A write may take only part of the text: if 60 of 100 bytes go out, the next pass offers
        // the other 40.
        const std::ptrdiff_t written = writeBlock(file, text, left);
        if (written < 0)
            return false;
        text += written;
        left -= std::size_t(written);
    }
    return true;
}

} // namespace

void resetConsoleState()
{
    consoleToStandardError = false;
    consoleReason.clear();
    consoleBroken = false;
}

// Affects only the texts printed from now on, and holds until resetConsoleState.
void moveConsoleToStandardError()
{
    consoleToStandardError = true;
}

void printText(const char *text)
{
    const FileHandle console = consoleToStandardError ? standardError() : consoleOutput();
    // Each text is still tried after a failure, but a later error does not replace the first
    // reason. That reason is fetched at once, before another call can change it.
    if (!writeAll(console, text) && !consoleBroken) {
        consoleBroken = true;
        consoleReason = lastError();
    }
}

namespace {

// Usage is split in two so that printHelp can set its option list between the halves.
void printUsageStart()
{
    printText("Converts a specially coded text into a text with appropriate\n");
    printText("ASCII codes for use with a Pradix-coded diacritical font.\n\n");
    printText("Usage:\n   tivlar <input_file_name> <output_file_name>\n\n");
}

void printUsageEnd()
{
    printText("Please see the accompanying manual for details about data entry.\n");
    printText("\n");
}

} // namespace

void printUsage()
{
    printUsageStart();
    printUsageEnd();
}

void printHelp()
{
    printUsageStart();
    printText("   tivlar [option]... <input_file_name> <output_file_name>\n"
              "   tivlar [option]... -d <output_folder> <input_file_name>...\n\n"
              "A file name - stands for standard input or standard output.\n"
              "Options:\n"
              "   -u, --unicode   write the converted letters in Unicode: UTF-8 text, or\n"
              "                   RTF Unicode escapes where the input is RTF, or the\n"
              "                   letters themselves in a Word or LibreOffice document\n"
              "   --devanagari, --devanagari=marked\n"
              "                   write every coded region in Devanagari, or only those\n"
              "                   that begin with = (a text written as with -u)\n"
              "   --devanagari-font NAME\n"
              "                   the font of the Devanagari in RTF, .docx and .odt\n"
              "                   (default: Mangal)\n"
              "   -d, --output-dir FOLDER\n"
              "                   convert every file named into FOLDER, each under its own\n"
              "                   name; a line on each, and the count at the end\n"
              "   --from-font     decode a document in the diacritical font's codes back to\n"
              "                   Unicode: a text to UTF-8; in RTF, .docx and .odt the text\n"
              "                   set in that font\n"
              "   --font NAME     the diacritical font, as the font table names it (may be\n"
              "                   given more than once; default: the one symbol-charset font);\n"
              "                   with -u, the font whose entries become the Unicode font\n"
              "   --unicode-font NAME\n"
              "                   the font that replaces it (default: the document's default\n"
              "                   font, or Times New Roman)\n"
              "   -q, --quiet     no banner and no report\n"
              "   -h, --help      this text\n"
              "   -V, --version   the program's name and version\n"
              "   --              the end of the options: a name after it may begin with -\n\n");
    printUsageEnd();
}

// The time is cut to hundredths, not rounded: 12345 ms gives 12 and 345 / 10 = 34, written "12,34
// sec". The two-digit padding keeps 1059 ms at "1,05" rather than "1,5". The longest 64-bit values
// still fit the 80 bytes of `line`.
void printReport(std::int64_t elapsedMs, std::int64_t charactersRead)
{
    const std::int64_t seconds = elapsedMs / 1000;
    const std::int64_t hundredths = elapsedMs % 1000 / 10;
    char line[80];
    // Both values begin in the 33rd column.
    std::snprintf(line, sizeof line, "Time used:                      %" PRId64 ",%02" PRId64 " sec\n", seconds,
                  hundredths);
    printText(line);
    std::snprintf(line, sizeof line, "Number of processed characters: %" PRId64 "\n", charactersRead);
    printText(line);
}

bool consoleFailed()
{
    return consoleBroken;
}

// Empty while nothing has failed. The pointer belongs to the stored reason, so it should be used
// before the state is reset.
const char *consoleFailure()
{
    return consoleReason.c_str();
}

const char *consoleName()
{
    return consoleToStandardError ? "standard error" : "standard output";
}

// Writes the message as it stands, so the caller supplies any line end. A failed write is ignored
// and does not count as a console failure, even when the console has been moved to the same
// stream.
void complain(const char *message)
{
    writeAll(standardError(), message);
}

// Only joins the two parts; the one-argument form adds the program's name and the line end, giving
// "tivlar: a.rtf: reason".
void explain(const char *name, const char *reason)
{
    explain((std::string(name) + ": " + reason).c_str());
}

void explain(const char *text)
{
    writeAll(standardError(), ("tivlar: " + std::string(text) + "\n").c_str());
}
