// Starting a program and collecting what it writes: one implementation per
// system (run_process_posix.cpp, run_process_windows.cpp), chosen by CMake.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "run_tivlar.h"

// Run `program` with `args` in the folder `folder`, its standard input
// reading `input` as inputThroughAPipe says (none: the null device), its streams
// redirected as `redirect` says. The outputs are the bytes as written.
RunResult runProcess(const std::string &program, const std::vector<std::string> &args, const std::string &folder,
                     const std::optional<std::string> &input, const Redirections &redirect);

// Console text as lines ending in "\n". Windows programs end their console
// lines with CR LF; read as text, as a Windows program would read them, they
// are the lines a POSIX system shows.
std::string consoleText(const std::string &written);
