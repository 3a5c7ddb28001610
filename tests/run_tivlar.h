// Running the built program in a scratch folder, as a user would.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

// A fresh folder under the system's temporary folder, removed with all it
// holds when the object goes. Names are UTF-8 text throughout.
class ScratchFolder {
public:
    ScratchFolder();
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder &) = delete;
    ScratchFolder &operator=(const ScratchFolder &) = delete;

    const std::string &path() const { return path_; }
    std::string operator/(const std::string &name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

struct RunResult {
    int status = -1; // exit status, or -1 if the program did not exit normally
    std::string out; // what it wrote to standard output
    std::string err; // what it wrote to standard error
};

// Where a run's standard streams come from and go to, beyond the usual
// (standard output and standard error captured).
struct Redirections {
    std::string inputFrom; // "< NAME": standard input read from this file of the folder
    std::string appendTo;  // ">> NAME": standard output appended to this file of the folder (out stays empty)
    std::string outputTo;  // "> NAME": the same, the file emptied first
};
inline Redirections inputFrom(const std::string &name)
{
    Redirections redirect;
    redirect.inputFrom = name;
    return redirect;
}
inline Redirections appendTo(const std::string &name)
{
    Redirections redirect;
    redirect.appendTo = name;
    return redirect;
}
inline Redirections outputTo(const std::string &name)
{
    Redirections redirect;
    redirect.outputTo = name;
    return redirect;
}

// Run tivlar with `args` in the folder `folder`, its standard input reading
// `input` through a pipe (none: the null device; on Windows a file that
// holds it, see inputThroughAPipe). The outputs are console text, each line
// ending in "\n" on every system.
RunResult runTivlar(const std::vector<std::string> &args, const std::string &folder,
                    const std::optional<std::string> &input = std::nullopt, const Redirections &redirect = {});

// Whether runTivlar's `input` reaches the program through a pipe. The
// Windows runner hands it a file holding the bytes instead, which a program
// reads as a file: its size known, its end readable first.
#ifdef _WIN32
inline constexpr bool inputThroughAPipe = false;
#else
inline constexpr bool inputThroughAPipe = true;
#endif

// What a folder holds, its subfolders' files included ("sub/name"): each
// name with the bytes of its file, "<folder>" for a folder, "-> TARGET"
// for a symbolic link and "<fifo>" for a FIFO (POSIX systems only).
using Contents = std::map<std::string, std::string>;
Contents contentsOf(const std::string &folder);
// Makes what `contents` describes in `folder`, in the same notation, and
// "= NAME" for a hard link to the file NAME made before it.
void makeContents(const std::string &folder, const Contents &contents);

// Runs each input through the program in one document, one input a line,
// each wrapped in `open` and `close`, and gives what each line became. The
// options go before the file names; a `start` line (copied as it is, such
// as "{\rtf1") opens the document and is not among the results.
std::vector<std::string> convertEach(const std::vector<std::string> &inputs, const std::string &open,
                                     const std::string &close, const std::vector<std::string> &options = {},
                                     const std::string &start = "");

std::string readFile(const std::string &path);
void writeFile(const std::string &path, const std::string &bytes);
bool fileExists(const std::string &path);

// Bytes written as text in which <N> stands for the byte of decimal value N
// (so a literal '<' is <60>).
std::string bytes(const std::string &notation);
// The same notation for any bytes, for readable failure messages.
std::string notation(const std::string &bytes);

// What the rows shared by both systems need to know of the system, given
// by each system's harness (run_process_posix.cpp, run_process_windows.cpp).
// The null device's name.
extern const std::string nullDevice;
// The reason the program gives for a name in a folder that does not exist:
// the C library's text on POSIX, the system's own message on Windows.
std::string missingFolderReason();

// What the program prints first on every run.
extern const std::string banner;
// The usage text.
extern const std::string usage;
