// The refusal to take one file for both input and output.
#pragma once

#include <cstddef>

// A resolved full path holds at most this many characters.
inline constexpr std::size_t maxFullPath = 254;

// Resolve `name` as text to a full path in `fullPath` (maxFullPath + 1
// bytes): joined to the current folder, "." and ".." resolved, repeated
// separators folded. Nothing is looked up on disk. An empty name is the
// current folder. False when the current folder is unknown or the result is
// too long.
bool resolveFullPath(const char *name, char *fullPath);

// 0 when the names denote two different files, -1 when they denote the same
// one, 1 when a name cannot be resolved ("System error." and its detail line
// have been written). The name "-" stands for standard input as the input
// and for standard output as the output.
int checkDistinctFiles(const char *inputName, const char *outputName);
