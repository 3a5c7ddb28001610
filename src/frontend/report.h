// What the program says on the console: the banner, the usage and help
// texts, the run report, and the error messages with their detail lines.
#pragma once

#include <cstdint>

// Where the console texts go and whether one failed, as at the start of a
// run: before anything is printed.
void resetConsoleState();

// Banner, usage and report go to standard output, or to standard error
// when standard output carries the converted document.
void moveConsoleToStandardError();

// Each text is written at once, by one write of its own: nothing of it
// waits in a buffer to be written later, where the document may be.
void printText(const char *text);
void printUsage();
// The usage text with the options after it.
void printHelp();

// The time the scan took, as seconds and hundredths with a decimal comma, and
// the number of characters read.
void printReport(std::int64_t elapsedMs, std::int64_t charactersRead);

// A console text could not be written; the reason, and which stream it was.
bool consoleFailed();
const char *consoleFailure();
const char *consoleName();

// An error message on standard error.
void complain(const char *message);
// The line after an error message that says which file and why:
// "tivlar: NAME: REASON".
void explain(const char *name, const char *reason);
// A detail line of its own: "tivlar: TEXT".
void explain(const char *text);
