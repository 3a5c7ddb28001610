// Many files at once: each converted into one folder under its own name.
#pragma once

#include "options.h"

// Converts every file of the command line into its output folder, one after
// another, each under its own name, and reports each on a line of its own
// and the count of them at the end. A folder that is a file's own, or two
// files of one name, are refused before anything is converted. The run's
// status: 1 when any file failed (the others are converted all the same).
int convertIntoFolder(const CommandLine &line);
