// What only a POSIX system can show: links, devices, /proc, permission
// bits, limits, signals, pipes and FIFOs, and a disk that fills up. The
// command-line rows use the table of command_lines.h; the faults that need a
// process of their own (a signal mid-run, two runs at once, a pipe whose
// reader leaves) are a table of their own below.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <optional>
#include <utility>
#include <poll.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "command_lines.h"
#include "engine/state.h"
#include "frontend/distinct_files.h"
#include "run_tivlar.h"
#include "zip_archives.h"

const std::vector<CommandLineCase> &posixCommandLines()
{
    const std::string aa = "\xE0";
    const std::string precious = "|aa|";
    const std::string noSpace = "No space left on device\n";
    const std::string plain(200000, 'x'); // many buffers, and no byte that changes

    // clang-format off
    static const std::vector<CommandLineCase> rows = {
        // Names differing in letter case are two files here (Windows: one
        // file, refused, in windows_test.cpp).
        {"NamesDifferingInCaseAreTwoFiles", {{"a", "|oo|"}}, {"a", "A"}, "", banner + report(4), "", 0, {{"a", "|oo|"}, {"A", "\xBA"}}},

        // Two names for one file through a symbolic link (Wine makes none):
        // opening the output would empty the input before it is read.
        {"SymbolicLinkToInputRefused", {{"a", precious}, {"b", "-> a"}}, {"a", "b"}, "", banner + usage, twoNames + "tivlar: a and b are the same file\n", 1, {{"a", precious}, {"b", "-> a"}}},
        {"LinkToFolderThenBackToInputRefused", {{"a", precious}, {"sub", "<folder>"}, {"link", "-> sub"}}, {"a", "link/../a"}, "", banner + usage, twoNames + "tivlar: a and link/../a are the same file\n", 1, {{"a", precious}, {"sub", "<folder>"}, {"link", "-> sub"}}},
        // ".." after a link leads out of where the link points: another file.
        {"DotDotAfterLinkIsAnotherFile", {{"in.txt", "|aa|"}, {"deep", "<folder>"}, {"deep/inner", "<folder>"}, {"link", "-> deep/inner"}}, {"in.txt", "link/../in.txt"}, "", banner + report(4), "", 0, {{"in.txt", "|aa|"}, {"deep", "<folder>"}, {"deep/inner", "<folder>"}, {"deep/in.txt", aa}, {"link", "-> deep/inner"}}},
        {"DotDotAfterLinkToAnExistingFile", {{"in.txt", "earlier"}, {"deep", "<folder>"}, {"deep/inner", "<folder>"}, {"deep/in.txt", "old"}, {"link", "-> deep/inner"}}, {"link/../in.txt", "in.txt"}, "", banner + report(3), "", 0, {{"in.txt", "old"}, {"deep", "<folder>"}, {"deep/inner", "<folder>"}, {"deep/in.txt", "old"}, {"link", "-> deep/inner"}}},

        // The output name is a symbolic link: the file it points to is
        // replaced, the link stays.
        {"SymbolicLinkedOutput", {{"in", "|aa|"}, {"out", "-> target"}, {"target", "old"}}, {"in", "out"}, "", banner + report(4), "", 0, {{"in", "|aa|"}, {"out", "-> target"}, {"target", aa}}},
        {"DanglingLinkAsOutput", {{"in", "|aa|"}, {"out", "-> sub/new"}, {"sub", "<folder>"}}, {"in", "out"}, "", banner + report(4), "", 0, {{"in", "|aa|"}, {"out", "-> sub/new"}, {"sub", "<folder>"}, {"sub/new", aa}}},

        // The document through standard output itself where the output name
        // is standard output: the console texts go to standard error, and
        // the document lands where the shell left the stream.
        {"DevStdoutRedirected", {{"in", "|aa|"}, {"doc", "old"}}, {"in", "/dev/stdout"}, "", "", banner + report(4), 0, {{"in", "|aa|"}, {"doc", aa}}, outputTo("doc")},
        {"DevStdoutAppended", {{"in", "|aa|"}, {"doc", "old "}}, {"in", "/dev/stdout"}, "", "", banner + report(4), 0, {{"in", "|aa|"}, {"doc", "old " + aa}}, appendTo("doc")},
        {"ProcSelfFd1Appended", {{"in", "|aa|"}, {"doc", "old "}}, {"in", "/proc/self/fd/1"}, "", "", banner + report(4), 0, {{"in", "|aa|"}, {"doc", "old " + aa}}, appendTo("doc")},
        {"DevStdoutIsTheInput", {{"a", precious}}, {"a", "/dev/stdout"}, "", "", banner + usage + twoNames + "tivlar: a and /dev/stdout are the same file\n", 1, {{"a", precious}}, appendTo("a")},

        // Write and read failures: exit 1, the read-or-write message and the
        // reason; no report, and the output name keeps what it had.
        {"WriteFailure", {{"in", "plain text"}}, {"in", "/dev/full"}, "", banner, ioError + "tivlar: /dev/full: " + noSpace, 1, {{"in", "plain text"}}},
        {"WriteFailureOnEarlyEnd", {{"in", "|a"}}, {"in", "/dev/full"}, "", banner, ioError + "tivlar: /dev/full: " + noSpace, 1, {{"in", "|a"}}},
        {"WriteFailureOfManyBuffers", {{"in", plain}}, {"in", "/dev/full"}, "", banner, ioError + "tivlar: /dev/full: " + noSpace, 1, {{"in", plain}}},
        {"WriteFailureOnStandardOutput", {{"in", plain}}, {"in", "-"}, "", "", banner + ioError + "tivlar: standard output: " + noSpace, 1, {{"in", plain}}, outputTo("/dev/full")},
        {"ReadFailureOfTheFirstBlock", {}, {"/proc/self/mem", "out"}, "", banner, ioError + "tivlar: /proc/self/mem: Input/output error\n", 1, {}},
        {"ReadFailureKeepsOutput", {{"out", "earlier work"}}, {"/proc/self/mem", "out"}, "", banner, ioError + "tivlar: /proc/self/mem: Input/output error\n", 1, {{"out", "earlier work"}}},
        // The document is complete, but the report was lost.
        {"ReportToFullDisk", {{"a", "|aa|"}}, {"a", "b"}, "", "", ioError + "tivlar: standard output: " + noSpace, 1, {{"a", "|aa|"}, {"b", aa}}, outputTo("/dev/full")},
        // An output folder that does not exist is not made: nothing is converted.
        {"OutputFolderMissing", {{"a", "|aa|"}}, {"-d", "nowhere", "a"}, "", banner, openError + "tivlar: nowhere: No such file or directory\n", 1, {{"a", "|aa|"}}},
        // An output that is another of the files, through a hard link, would
        // replace that file before it is read.
        {"OutputFolderOutputLinkedToAnotherInput", {{"a", "|aa|"}, {"b", precious}, {"out", "<folder>"}, {"out/a", "= b"}}, {"-d", "out", "a", "b"}, "", banner + usage, twoNames + "tivlar: b and out/a are the same file\n", 1, {{"a", "|aa|"}, {"b", precious}, {"out", "<folder>"}, {"out/a", precious}}},
        // A file whose output cannot be written is named by its output.
        {"OutputFolderOutputIsAFolder", {{"a", "|aa|"}, {"b", "x"}, {"out", "<folder>"}, {"out/a", "<folder>"}}, {"-q", "-d", "out", "a", "b"}, "", "", "a: failed: out/a: Is a directory\n1 converted, 1 failed\n", 1, {{"a", "|aa|"}, {"b", "x"}, {"out", "<folder>"}, {"out/a", "<folder>"}, {"out/b", "x"}}},
        // A refused run opens no output: a FIFO that nothing reads would
        // hold it up, and a reader would see an empty document.
        {"FromFontRefusalOpensNoFifo", {{"in", "{\\rtf1{\\fonttbl{\\f0 Times;}}x}"}, {"out", "<fifo>"}}, {"--from-font", "in", "out"}, "", banner,
         "\n\aError: no font of the document can be taken for the diacritical font.\n"
         "tivlar: in: no font of the document is declared with the symbol character set (\\fcharset2); its fonts are Times (\\f0); name the diacritical font with --font\n", 1,
         {{"in", "{\\rtf1{\\fonttbl{\\f0 Times;}}x}"}, {"out", "<fifo>"}}},
        {"UnicodeFontRefusalOpensNoFifo", {{"in", "{\\rtf1{\\fonttbl{\\f0 Times;}}x}"}, {"out", "<fifo>"}}, {"-u", "--font", "Pradix", "in", "out"}, "", banner,
         "\n\aError: no font of the document can be taken for the diacritical font.\n"
         "tivlar: in: the document has no font named Pradix; its fonts are Times (\\f0); name the diacritical font with --font\n", 1,
         {{"in", "{\\rtf1{\\fonttbl{\\f0 Times;}}x}"}, {"out", "<fifo>"}}},
        {"QuietRunWritesNoReport", {{"a", "|aa|"}}, {"-q", "a", "b"}, "", "", "", 0, {{"a", "|aa|"}, {"b", aa}}, outputTo("/dev/full")},
    };
    // clang-format on
    return rows;
}

namespace {

class PosixCommandLines : public testing::TestWithParam<CommandLineCase> {};

TEST_P(PosixCommandLines, LeaveWhatTheyShould)
{
    runCommandLine(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Rows, PosixCommandLines, testing::ValuesIn(posixCommandLines()),
                         [](const auto &param) { return param.param.name; });

// Faults that need a process of their own. Each row runs the program as the
// fault needs and says how the run ended and what is left on disk.

struct Ending {
    int status = 0;   // exit status, when it exited
    int signal = 0;   // the signal that ended it, when one did
    std::string err;  // standard error, the report's time written as "T"
    std::string note; // anything else a row checks: a mode, an owner
    friend bool operator==(const Ending &, const Ending &) = default;
};

void PrintTo(const Ending &ending, std::ostream *out)
{
    *out << "status " << ending.status << ", signal " << ending.signal << ", err \"" << notation(ending.err)
         << "\", note \"" << ending.note << '"';
}

enum class StandardOutput {
    captured,   // a file, thrown away
    pipe,       // a pipe the row reads from
    brokenPipe, // a pipe whose reader has already left
    closed,     // no standard output at all
};

struct Launched {
    pid_t pid = -1;
    int input = -1;  // the write end of its standard input
    int output = -1; // the read end of its standard output, for StandardOutput::pipe
    std::string errFile;
};

// Starts the program in `folder` with `args`; `inChild` sets limits or the
// umask just before it starts. Its standard input is a pipe the row writes.
Launched launch(const std::vector<std::string> &args, const std::string &folder, const std::string &errFile,
                StandardOutput output = StandardOutput::captured, const std::function<void()> &inChild = {})
{
    signal(SIGPIPE, SIG_IGN);
    int input[2], out[2] = {-1, -1};
    if (pipe(input) != 0 || (output != StandardOutput::captured && output != StandardOutput::closed && pipe(out) != 0))
        throw std::runtime_error("cannot make a pipe");
    if (output == StandardOutput::brokenPipe) {
        close(out[0]);
        out[0] = -1;
    }
    Launched run;
    run.errFile = errFile;
    run.pid = fork();
    if (run.pid == 0) {
        signal(SIGPIPE, SIG_DFL);
        const int err = open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int captured = open("/dev/null", O_WRONLY);
        if (chdir(folder.c_str()) != 0 || err < 0 || dup2(input[0], 0) < 0 || dup2(err, 2) < 0)
            _exit(127);
        if (output == StandardOutput::closed)
            close(1);
        else if (dup2(output == StandardOutput::captured ? captured : out[1], 1) < 0)
            _exit(127);
        for (int fd = 3; fd < 64; ++fd)
            close(fd);
        if (inChild)
            inChild();
        std::vector<char *> argv{const_cast<char *>(TIVLAR_BINARY)};
        for (const std::string &arg : args)
            argv.push_back(const_cast<char *>(arg.c_str()));
        argv.push_back(nullptr);
        execv(TIVLAR_BINARY, argv.data());
        _exit(127);
    }
    close(input[0]);
    if (out[1] >= 0)
        close(out[1]);
    run.input = input[1];
    run.output = out[0];
    return run;
}

// Waits for the end of the run, at most half a minute: a run that hangs is
// killed and fails the test.
Ending finish(Launched &run)
{
    if (run.input >= 0)
        close(run.input);
    if (run.output >= 0)
        close(run.output);
    run.input = run.output = -1;
    int raw = 0;
    for (int waited = 0; waitpid(run.pid, &raw, WNOHANG) == 0; ++waited) {
        if (waited == 30000) {
            kill(run.pid, SIGKILL);
            waitpid(run.pid, &raw, 0);
            ADD_FAILURE() << "the run did not end";
            break;
        }
        usleep(1000);
    }
    Ending ending;
    if (WIFEXITED(raw))
        ending.status = WEXITSTATUS(raw);
    if (WIFSIGNALED(raw))
        ending.signal = WTERMSIG(raw);
    ending.err = withoutTime(readFile(run.errFile));
    return ending;
}

// Feeds `chunk` to the run's standard input again and again until the run
// stops reading, or `limit` bytes have gone. What went in.
std::size_t feed(Launched &run, const std::string &chunk, std::size_t limit)
{
    std::size_t fed = 0;
    while (fed < limit) {
        pollfd writable{run.input, POLLOUT, 0};
        if (poll(&writable, 1, 30000) != 1) {
            ADD_FAILURE() << "the run neither reads nor ends";
            break;
        }
        const ssize_t written = write(run.input, chunk.data(), chunk.size());
        if (written <= 0)
            break;
        fed += std::size_t(written);
    }
    return fed;
}

// Waits until the folder holds the temporary file of `name` with something
// written in it: the run is then between two reads of its input.
bool temporaryFileGrows(const std::string &folder, const std::string &name)
{
    for (int waited = 0; waited < 30000; ++waited) {
        for (const auto &[file, bytes] : contentsOf(folder))
            if (file.rfind("." + name + ".", 0) == 0 && !bytes.empty())
                return true;
        usleep(1000);
    }
    return false;
}

std::string modeOf(const std::string &path)
{
    struct stat info{};
    stat(path.c_str(), &info);
    char text[16];
    std::snprintf(text, sizeof text, "mode %04o", unsigned(info.st_mode & 07777));
    return text;
}

enum class Needs {
    nothing,
    root,    // mounting a file system, giving a file away
    notRoot, // permission bits that root passes through
    ownMemory, // a limit on the address space, which a sanitizer's shadow memory would take
};

#if defined(__SANITIZE_ADDRESS__)
#define TIVLAR_OWN_MEMORY 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(memory_sanitizer) || __has_feature(thread_sanitizer)
#define TIVLAR_OWN_MEMORY 0
#endif
#endif
#ifndef TIVLAR_OWN_MEMORY
#define TIVLAR_OWN_MEMORY 1
#endif

struct Fault {
    const char *name;
    Contents before;
    std::function<Ending(const std::string &folder, const std::string &errFile)> run;
    Ending expected;
    Contents after;
    Needs needs = Needs::nothing;
    bool tinyDisk = false; // a 64 KiB file system mounted on "disk" first
    // A folder that the run cannot write: its permission bits taken away,
    // or, for root, who passes through them, made immutable (chattr +i)
    // where the file system lets it.
    const char *lockedFolder = nullptr;
};

void PrintTo(const Fault &fault, std::ostream *out)
{
    *out << fault.name;
}

// A plain text of many buffers: it comes out as it went in.
const std::string &largePlainText()
{
    static const std::string text = [] {
        std::string made;
        for (int line = 0; made.size() < 1024 * 1024; ++line)
            made += "plain text without bars, line " + std::to_string(line) + "\n";
        return made;
    }();
    return text;
}

Ending runInterrupted(const std::string &folder, const std::string &errFile, int signalNumber)
{
    Launched run = launch({"-", "out"}, folder, errFile);
    feed(run, largePlainText(), largePlainText().size());
    EXPECT_TRUE(temporaryFileGrows(folder, "out"));
    kill(run.pid, signalNumber);
    return finish(run);
}

// Why nothing can be made in a locked folder: the system's words for it.
std::string lockedReason()
{
    return geteuid() == 0 ? "Operation not permitted" : "Permission denied";
}

bool lockFolder(const std::string &folder, bool locked)
{
    if (geteuid() != 0)
        return chmod(folder.c_str(), locked ? 0555 : 0755) == 0;
    return std::system(("chattr " + std::string(locked ? "+i" : "-i") + " '" + folder + "' 2>/dev/null").c_str()) == 0;
}

// Standard error with `from` written as `to`, for a reason or a name that
// differs from run to run.
std::string replacedIn(std::string text, const std::string &from, const std::string &to)
{
    if (const std::size_t at = text.find(from); !from.empty() && at != std::string::npos)
        text.replace(at, from.size(), to);
    return text;
}

Ending simpleRun(const std::vector<std::string> &args, const std::string &folder, const std::string &errFile,
                 StandardOutput output = StandardOutput::captured, const std::function<void()> &inChild = {})
{
    Launched run = launch(args, folder, errFile, output, inChild);
    return finish(run);
}

// A run whose address space (RLIMIT_AS), or the memory it may allocate
// (RLIMIT_DATA, which leaves the stack free to grow), is limited to `bytes`.
Ending runWithin(rlim_t bytes, const std::vector<std::string> &args, const std::string &folder,
                 const std::string &errFile, int resource = RLIMIT_AS)
{
    return simpleRun(args, folder, errFile, StandardOutput::captured, [bytes, resource] {
        const rlimit limit{bytes, bytes};
        setrlimit(resource, &limit);
    });
}

// The least memory to allocate, to 64 KiB, with which the program converts
// a small RTF document with --from-font into a new output: what the system
// and the program's buffers take.
rlim_t leastMemory(const std::string &folder)
{
    const std::string small = "{\\rtf1{\\fonttbl{\\f0\\fcharset2 Sym;}}\\f0 abc}";
    writeFile(folder + "/least.rtf", small);
    rlim_t fails = 1 << 20, works = rlim_t(256) << 20;
    while (works - fails > 65536) {
        const rlim_t middle = (fails + works) / 2;
        unlink((folder + "/least-out.rtf").c_str());
        const Ending ending = runWithin(middle, {"-q", "--from-font", "least.rtf", "least-out.rtf"}, folder,
                                        folder + "/least-err", RLIMIT_DATA);
        if (ending.status == 0 && ending.signal == 0)
            works = middle;
        else
            fails = middle;
    }
    for (const char *name : {"/least.rtf", "/least-out.rtf", "/least-err"})
        unlink((folder + name).c_str());
    return works;
}

// RTF documents beyond what --from-font and -u --font hold, built when
// their row runs: without the bounds each takes hundreds of megabytes.
std::string bracesAfterTheHeader()
{
    return "{\\rtf1" + std::string(16 << 20, '{');
}
std::string fontTableWithoutEnd()
{
    return "{\\rtf1{\\fonttbl{\\f1 " + std::string(32 << 20, 'A');
}
std::string fontTableOfManyFonts()
{
    std::string rtf = "{\\rtf1{\\fonttbl";
    for (int i = 0; i < 250000; ++i)
        rtf += "{\\f" + std::to_string(i) + " F;}";
    return rtf + "}}";
}
// A small font table, then groups nested as deep as the reader follows:
// the memory they take comes after the output is created.
std::string groupsAfterTheFontTable()
{
    return "{\\rtf1{\\fonttbl{\\f0\\fcharset2 Sym;}}" + std::string(99999, '{');
}

// Runs `run` on in.rtf holding `input`, then removes in.rtf once it is
// found as it was (the note says so).
Ending onInput(const std::string &folder, const std::string &input, const std::function<Ending()> &run)
{
    writeFile(folder + "/in.rtf", input);
    Ending ending = run();
    ending.note = readFile(folder + "/in.rtf") == input ? "input kept" : "input changed";
    unlink((folder + "/in.rtf").c_str());
    return ending;
}

const std::vector<Fault> &faults()
{
    const std::string &plain = largePlainText();
    const std::string noSpace = ioError + "tivlar: disk/out: No space left on device\n";
    const std::string brokenPipe = ioError + "tivlar: standard output: Broken pipe\n";
    const std::string earlier = "earlier work";
    const std::string damagedLate = wordDamagedLate();
    const std::string damagedLateReason = openError + "tivlar: in.docx: " + damagedLateRefusal + "\n";

    // clang-format off
    static const std::vector<Fault> rows = {
        // A disk that fills up mid-run: no half document under the name.
        {"TinyDiskFillsUpForANewOutput", {{"in", plain}, {"disk", "<folder>"}},
         [](const std::string &folder, const std::string &err) { return simpleRun({"in", "disk/out"}, folder, err); },
         {1, 0, noSpace, ""}, {{"in", plain}, {"disk", "<folder>"}}, Needs::root, true},
        {"TinyDiskFillsUpOverAnOutput", {{"in", plain}, {"disk", "<folder>"}, {"disk/out", earlier}},
         [](const std::string &folder, const std::string &err) { return simpleRun({"in", "disk/out"}, folder, err); },
         {1, 0, noSpace, ""}, {{"in", plain}, {"disk", "<folder>"}, {"disk/out", earlier}}, Needs::root, true},
        {"FileSizeLimit", {{"in", plain}, {"out", earlier}},
         [](const std::string &folder, const std::string &err) {
             return simpleRun({"in", "out"}, folder, err, StandardOutput::captured, [] {
                 const rlimit limit{64 * 1024, 64 * 1024};
                 setrlimit(RLIMIT_FSIZE, &limit);
             });
         },
         {1, 0, ioError + "tivlar: out: File too large\n", ""}, {{"in", plain}, {"out", earlier}}},

        // Interrupted mid-run: the temporary file removed, the previous
        // output kept, and the process ended by the signal itself.
        {"InterruptedBySIGINT", {{"out", earlier}},
         [](const std::string &folder, const std::string &err) { return runInterrupted(folder, err, SIGINT); },
         {0, SIGINT, "", ""}, {{"out", earlier}}},
        // Many files into a folder, interrupted in the second: the first is
        // converted, the second's temporary file removed.
        {"InterruptedInAnOutputFolder", {{"a", "|aa|"}, {"out", "<folder>"}},
         [](const std::string &folder, const std::string &err) {
             Launched run = launch({"-q", "-d", "out", "a", "/dev/stdin"}, folder, err);
             feed(run, largePlainText(), largePlainText().size());
             EXPECT_TRUE(temporaryFileGrows(folder + "/out", "stdin"));
             kill(run.pid, SIGINT);
             return finish(run);
         },
         {0, SIGINT, "", ""}, {{"a", "|aa|"}, {"out", "<folder>"}, {"out/a", "\xE0"}}},
        {"InterruptedBySIGTERM", {},
         [](const std::string &folder, const std::string &err) { return runInterrupted(folder, err, SIGTERM); },
         {0, SIGTERM, "", ""}, {}},
        {"InterruptedBySIGHUP", {{"out", earlier}},
         [](const std::string &folder, const std::string &err) { return runInterrupted(folder, err, SIGHUP); },
         {0, SIGHUP, "", ""}, {{"out", earlier}}},

        // Two runs on one name, overlapping: each output complete, the last
        // rename wins.
        {"TwoRunsAtOnce", {},
         [](const std::string &folder, const std::string &err) {
             Launched first = launch({"-", "out"}, folder, err);
             Launched second = launch({"-", "out"}, folder, err + "2");
             const std::string a(4096, 'a'), b(4096, 'b');
             for (int i = 0; i < 256; ++i) {
                 feed(first, a, a.size());
                 feed(second, b, b.size());
             }
             const Ending firstEnding = finish(first);
             Ending ending = finish(second);
             ending.status += firstEnding.status;
             ending.err = firstEnding.err + ending.err;
             return ending;
         },
         {0, 0, "", ""}, {{"out", std::string(1024 * 1024, 'b')}}},

        // An endless producer ends promptly once the output fails.
        {"EndlessProducerIntoAFullDevice", {},
         [](const std::string &folder, const std::string &err) {
             Launched run = launch({"-", "/dev/full"}, folder, err);
             const std::size_t fed = feed(run, std::string(65536, 'x'), std::size_t(1) << 30);
             Ending ending = finish(run);
             ending.note = fed < (std::size_t(16) << 20) ? "stopped" : "read on";
             return ending;
         },
         {1, 0, ioError + "tivlar: /dev/full: No space left on device\n", "stopped"}, {}},
        {"EndlessProducerIntoATinyDisk", {{"disk", "<folder>"}},
         [](const std::string &folder, const std::string &err) {
             Launched run = launch({"-", "disk/out"}, folder, err);
             const std::size_t fed = feed(run, std::string(65536, 'x'), std::size_t(1) << 30);
             Ending ending = finish(run);
             ending.note = fed < (std::size_t(16) << 20) ? "stopped" : "read on";
             return ending;
         },
         {1, 0, noSpace, "stopped"}, {{"disk", "<folder>"}}, Needs::root, true},
        {"EndlessProducerIntoAPipeWhoseReaderLeft", {},
         [](const std::string &folder, const std::string &err) {
             Launched run = launch({"-", "-"}, folder, err, StandardOutput::pipe);
             feed(run, std::string(65536, 'x'), 65536);
             char first[10];
             const bool read10 = read(run.output, first, sizeof first) == ssize_t(sizeof first);
             close(run.output); // as head -c 10 does
             run.output = -1;
             const std::size_t fed = feed(run, std::string(65536, 'x'), std::size_t(1) << 30);
             Ending ending = finish(run);
             ending.note = read10 && fed < (std::size_t(16) << 20) ? "stopped" : "read on";
             return ending;
         },
         {1, 0, banner + brokenPipe, "stopped"}, {}},
        {"FileIntoAPipeWhoseReaderLeft", {{"in", plain}},
         [](const std::string &folder, const std::string &err) {
             Launched run = launch({"in", "-"}, folder, err, StandardOutput::pipe);
             char first[10];
             const bool read10 = read(run.output, first, sizeof first) == ssize_t(sizeof first);
             Ending ending = finish(run);
             ending.note = read10 ? "read 10" : "";
             return ending;
         },
         {1, 0, banner + brokenPipe, "read 10"}, {{"in", plain}}},

        // /dev/stdout that is a pipe: the pipe carries the document alone.
        {"DevStdoutPiped", {{"in", "|aa|"}},
         [](const std::string &folder, const std::string &err) {
             Launched run = launch({"in", "/dev/stdout"}, folder, err, StandardOutput::pipe);
             std::string piped;
             char block[4096];
             for (ssize_t got; (got = read(run.output, block, sizeof block)) > 0;)
                 piped.append(block, std::size_t(got));
             Ending ending = finish(run);
             ending.note = notation(piped);
             return ending;
         },
         {0, 0, banner + report(4), "<224>"}, {{"in", "|aa|"}}},

        // The console is a pipe whose reader has left: the error message
        // still reaches standard error, and a complete document is kept, but
        // the lost banner and report make the run fail.
        {"ClosedStandardOutputAndAnError", {},
         [](const std::string &folder, const std::string &err) { return simpleRun({"missing", "out"}, folder, err, StandardOutput::brokenPipe); },
         {1, 0, openError + "tivlar: missing: No such file or directory\n", ""}, {}},
        {"ClosedStandardOutputAndASuccess", {{"in", "|aa|"}},
         [](const std::string &folder, const std::string &err) { return simpleRun({"in", "out"}, folder, err, StandardOutput::brokenPipe); },
         {1, 0, brokenPipe, ""}, {{"in", "|aa|"}, {"out", "\xE0"}}},
        {"QuietRunWithClosedStandardOutput", {{"in", "|aa|"}},
         [](const std::string &folder, const std::string &err) { return simpleRun({"-q", "in", "out"}, folder, err, StandardOutput::brokenPipe); },
         {0, 0, "", ""}, {{"in", "|aa|"}, {"out", "\xE0"}}},
        // With no standard output at all the next file opened would take its
        // number; the report must not land in the document.
        {"NoStandardOutputAtAll", {{"in", "|aa|"}},
         [](const std::string &folder, const std::string &err) { return simpleRun({"in", "out"}, folder, err, StandardOutput::closed); },
         {1, 0, ioError + "tivlar: standard output: Bad file descriptor\n", ""}, {{"in", "|aa|"}, {"out", "\xE0"}}},

        // What the replaced output keeps, and when it is written in place.
        {"ModeOfAnExistingOutputKept", {{"in", "|aa|"}, {"out", earlier}},
         [](const std::string &folder, const std::string &err) {
             chmod((folder + "/out").c_str(), 0640);
             Ending ending = simpleRun({"in", "out"}, folder, err);
             ending.note = modeOf(folder + "/out");
             return ending;
         },
         {0, 0, "", "mode 0640"}, {{"in", "|aa|"}, {"out", "\xE0"}}},
        {"NewOutputUnderUmask077", {{"in", "|aa|"}},
         [](const std::string &folder, const std::string &err) {
             Ending ending = simpleRun({"in", "out"}, folder, err, StandardOutput::captured, [] { umask(077); });
             ending.note = modeOf(folder + "/out");
             return ending;
         },
         {0, 0, "", "mode 0600"}, {{"in", "|aa|"}, {"out", "\xE0"}}},
        {"NewOutputUnderUmask022", {{"in", "|aa|"}},
         [](const std::string &folder, const std::string &err) {
             Ending ending = simpleRun({"in", "out"}, folder, err, StandardOutput::captured, [] { umask(022); });
             ending.note = modeOf(folder + "/out");
             return ending;
         },
         {0, 0, "", "mode 0644"}, {{"in", "|aa|"}, {"out", "\xE0"}}},
        // A reader that opened the old output before the run still reads
        // the old document: the new one is another file under the name.
        {"ReplacedOutputIsANewFile", {{"in", "|aa|"}, {"out", earlier}},
         [](const std::string &folder, const std::string &err) {
             const int old = open((folder + "/out").c_str(), O_RDONLY);
             Ending ending = simpleRun({"in", "out"}, folder, err);
             char seen[64] = {};
             ending.note = std::string(seen, std::size_t(std::max<ssize_t>(0, read(old, seen, sizeof seen))));
             close(old);
             return ending;
         },
         {0, 0, "", "earlier work"}, {{"in", "|aa|"}, {"out", "\xE0"}}},
        {"AnotherOwnersFileWrittenInPlace", {{"in", "|aa|"}, {"out", earlier}},
         [](const std::string &folder, const std::string &err) {
             struct stat before{}, after{};
             if (chown((folder + "/out").c_str(), 12345, 12345) != 0)
                 return Ending{-1, 0, "cannot give the file away", ""};
             stat((folder + "/out").c_str(), &before);
             Ending ending = simpleRun({"in", "out"}, folder, err);
             stat((folder + "/out").c_str(), &after);
             ending.note = after.st_ino == before.st_ino && after.st_uid == 12345 ? "in place" : "replaced";
             return ending;
         },
         {0, 0, "", "in place"}, {{"in", "|aa|"}, {"out", "\xE0"}}, Needs::root},
        // Where the output must stay the file it is, the conversion goes
        // into a temporary file (beside the output, else in the system's
        // folder for them) copied into the output once complete: a document
        // refused half-way leaves the output as it was.
        {"AnotherOwnersFileKeptWhenTheInputIsDamagedLate", {{"in.docx", damagedLate}, {"out.docx", earlier}},
         [](const std::string &folder, const std::string &err) {
             if (chown((folder + "/out.docx").c_str(), 12345, 12345) != 0)
                 return Ending{-1, 0, "cannot give the file away", ""};
             Ending ending = simpleRun({"in.docx", "out.docx"}, folder, err);
             struct stat after{};
             stat((folder + "/out.docx").c_str(), &after);
             ending.note = after.st_uid == 12345 ? "still the other owner's" : "given to the user";
             return ending;
         },
         {1, 0, damagedLateReason, "still the other owner's"}, {{"in.docx", damagedLate}, {"out.docx", earlier}}, Needs::root},
        {"FileInALockedFolderCopiedInto", {{"in", "|aa|"}, {"sub", "<folder>"}, {"sub/out", earlier}, {"sub/other", "= sub/out"}, {"tmp", "<folder>"}},
         [](const std::string &folder, const std::string &err) { return simpleRun({"in", "sub/out"}, folder, err, StandardOutput::captured, [] { setenv("TMPDIR", "tmp", 1); }); },
         {0, 0, "", ""}, {{"in", "|aa|"}, {"sub", "<folder>"}, {"sub/out", "\xE0"}, {"sub/other", "\xE0"}, {"tmp", "<folder>"}}, Needs::nothing, false, "sub"},
        {"FileInALockedFolderKeptWhenTheInputIsDamagedLate", {{"in.docx", damagedLate}, {"sub", "<folder>"}, {"sub/out", earlier}, {"tmp", "<folder>"}},
         [](const std::string &folder, const std::string &err) { return simpleRun({"in.docx", "sub/out"}, folder, err, StandardOutput::captured, [] { setenv("TMPDIR", "tmp", 1); }); },
         {1, 0, damagedLateReason, ""}, {{"in.docx", damagedLate}, {"sub", "<folder>"}, {"sub/out", earlier}, {"tmp", "<folder>"}}, Needs::nothing, false, "sub"},
        // No temporary file anywhere: refused, rather than written into as
        // it goes.
        {"FileInALockedFolderWithNoTemporaryFolder", {{"in", "|aa|"}, {"sub", "<folder>"}, {"sub/out", earlier}},
         [](const std::string &folder, const std::string &err) {
             Ending ending = simpleRun({"in", "sub/out"}, folder, err, StandardOutput::captured, [] { setenv("TMPDIR", "missing", 1); });
             ending.err = replacedIn(ending.err, lockedReason(), "LOCKED");
             return ending;
         },
         {1, 0, openError + "tivlar: sub/out: no temporary file to convert into can be made beside it (LOCKED) or in missing (No such file or directory), and it is not written into before its document is complete\n", ""},
         {{"in", "|aa|"}, {"sub", "<folder>"}, {"sub/out", earlier}}, Needs::nothing, false, "sub"},
        // The copy itself fails when the disk fills up: the output holds the
        // start of the document, and the temporary file, all of it, is kept
        // and named.
        {"TinyDiskFillsUpWhileCopyingIntoALinkedOutput", {{"in", plain.substr(0, 40000)}, {"disk", "<folder>"}, {"disk/out", earlier}, {"disk/other", "= disk/out"}},
         [](const std::string &folder, const std::string &err) {
             Ending ending = simpleRun({"in", "disk/out"}, folder, err);
             const std::string whole = largePlainText().substr(0, 40000);
             std::string kept;
             for (const auto &[name, bytes] : contentsOf(folder + "/disk"))
                 if (name.rfind(".out.", 0) == 0 && bytes == whole)
                     kept = name;
             const std::string out = readFile(folder + "/disk/out");
             ending.err = replacedIn(ending.err, kept, ".out.XXXXXX");
             ending.note = std::string(whole.compare(0, out.size(), out) == 0 && out.size() < whole.size() ? "a start" : "not a start") +
                           (readFile(folder + "/disk/other") == out ? " under both names" : " under one name");
             for (const std::string &name : {std::string("out"), std::string("other"), kept})
                 unlink((folder + "/disk/" + name).c_str());
             return ending;
         },
         {1, 0, ioError + "tivlar: disk/out: No space left on device: the output holds only the start of the document, which is kept whole in disk/.out.XXXXXX\n", "a start under both names"},
         {{"in", plain.substr(0, 40000)}, {"disk", "<folder>"}}, Needs::root, true},
        {"FileInAnUnwritableFolderWrittenInPlace", {{"in", "|aa|"}, {"sub", "<folder>"}, {"sub/out", earlier}},
         [](const std::string &folder, const std::string &err) {
             chmod((folder + "/sub").c_str(), 0555);
             Ending ending = simpleRun({"in", "sub/out"}, folder, err);
             chmod((folder + "/sub").c_str(), 0755);
             return ending;
         },
         {0, 0, "", ""}, {{"in", "|aa|"}, {"sub", "<folder>"}, {"sub/out", "\xE0"}}, Needs::notRoot},
        {"ReadOnlyOutputNotReplaced", {{"in", "|aa|"}, {"out", earlier}},
         [](const std::string &folder, const std::string &err) {
             chmod((folder + "/out").c_str(), 0444);
             Ending ending = simpleRun({"in", "out"}, folder, err);
             chmod((folder + "/out").c_str(), 0644);
             return ending;
         },
         {1, 0, openError + "tivlar: out: Permission denied\n", ""}, {{"in", "|aa|"}, {"out", earlier}}, Needs::notRoot},
        {"NewOutputInAnUnwritableFolder", {{"in", "|aa|"}, {"sub", "<folder>"}},
         [](const std::string &folder, const std::string &err) {
             chmod((folder + "/sub").c_str(), 0555);
             Ending ending = simpleRun({"in", "sub/out"}, folder, err);
             chmod((folder + "/sub").c_str(), 0755);
             return ending;
         },
         {1, 0, openError + "tivlar: sub/out: Permission denied\n", ""}, {{"in", "|aa|"}, {"sub", "<folder>"}}, Needs::notRoot},

        // RTF documents beyond what --from-font and -u --font hold, refused
        // within 64 MiB of address space before the output is touched.
        {"FromFontGroupsNestedTooDeep", {{"out.rtf", earlier}},
         [](const std::string &folder, const std::string &err) {
             return onInput(folder, bracesAfterTheHeader(), [&] {
                 return runWithin(64 << 20, {"--from-font", "in.rtf", "out.rtf"}, folder, err);
             });
         },
         {1, 0, openError + "tivlar: in.rtf: holds groups nested deeper than 100000\n", "input kept"},
         {{"out.rtf", earlier}}, Needs::ownMemory},
        {"UnicodeFontTableWithoutEnd", {{"out.rtf", earlier}},
         [](const std::string &folder, const std::string &err) {
             return onInput(folder, fontTableWithoutEnd(), [&] {
                 return runWithin(64 << 20, {"-u", "--font", "A", "in.rtf", "out.rtf"}, folder, err);
             });
         },
         {1, 0, openError + "tivlar: in.rtf: holds more than 4 MiB before the end of its font table\n", "input kept"},
         {{"out.rtf", earlier}}, Needs::ownMemory},
        {"FromFontTableOfTooManyFonts", {},
         [](const std::string &folder, const std::string &err) {
             return onInput(folder, fontTableOfManyFonts(), [&] {
                 return runWithin(64 << 20, {"--from-font", "--font", "F", "in.rtf", "out.rtf"}, folder, err);
             });
         },
         {1, 0, openError + "tivlar: in.rtf: declares more than 200000 fonts, more than a document is taken with\n",
          "input kept"},
         {}, Needs::ownMemory},
        // Memory that runs out once the output is being written: the run
        // fails, and the temporary file goes.
        {"OutOfMemoryWhileWriting", {{"out.rtf", earlier}},
         [](const std::string &folder, const std::string &err) {
             const rlim_t least = leastMemory(folder);
             return onInput(folder, groupsAfterTheFontTable(), [&] {
                 return runWithin(least + (2 << 20), {"--from-font", "in.rtf", "out.rtf"}, folder, err, RLIMIT_DATA);
             });
         },
         {1, 0, ioError + "tivlar: in.rtf: out of memory\n", "input kept"}, {{"out.rtf", earlier}}, Needs::ownMemory},
    };
    // clang-format on
    return rows;
}

class Faults : public testing::TestWithParam<Fault> {};

// A tmpfs of 64 KiB on `folder`/disk for as long as the row runs.
class TinyDisk {
public:
    explicit TinyDisk(const std::string &folder) : disk_(folder + "/disk")
    {
        mkdir(disk_.c_str(), 0755);
        mounted_ = std::system(("mount -t tmpfs -o size=64k tmpfs '" + disk_ + "' 2>/dev/null").c_str()) == 0;
    }
    ~TinyDisk()
    {
        if (mounted_)
            std::system(("umount '" + disk_ + "'").c_str());
    }
    TinyDisk(const TinyDisk &) = delete;
    TinyDisk &operator=(const TinyDisk &) = delete;
    bool mounted() const { return mounted_; }

private:
    std::string disk_;
    bool mounted_ = false;
};

TEST_P(Faults, LeaveWhatTheyShould)
{
    const Fault &fault = GetParam();
    if (fault.needs == Needs::root && geteuid() != 0)
        GTEST_SKIP() << "needs root";
    if (fault.needs == Needs::notRoot && geteuid() == 0)
        GTEST_SKIP() << "root passes through permission bits";
    if (fault.needs == Needs::ownMemory && !TIVLAR_OWN_MEMORY)
        GTEST_SKIP() << "a sanitizer's shadow memory takes any limit on the address space";
    ScratchFolder folder, captures;
    std::optional<TinyDisk> disk;
    if (fault.tinyDisk) {
        disk.emplace(folder.path());
        if (!disk->mounted())
            GTEST_SKIP() << "cannot mount a tmpfs here";
    }
    makeContents(folder.path(), fault.before);
    const std::string locked = fault.lockedFolder != nullptr ? folder / fault.lockedFolder : "";
    if (!locked.empty() && !lockFolder(locked, true))
        GTEST_SKIP() << "cannot make a folder that root cannot write here";
    const Ending ending = fault.run(folder.path(), captures / "stderr");
    if (!locked.empty())
        lockFolder(locked, false);
    EXPECT_EQ(ending, fault.expected);
    const Contents after = contentsOf(folder.path());
    for (const auto &[name, bytes] : fault.after) {
        const auto found = after.find(name);
        if (found == after.end())
            ADD_FAILURE() << name << " is missing";
        else if (found->second != bytes)
            ADD_FAILURE() << name << " holds " << found->second.size() << " bytes: "
                          << notation(found->second.substr(0, 80));
    }
    for (const auto &[name, bytes] : after)
        if (!fault.after.contains(name))
            ADD_FAILURE() << name << " should not be there (" << bytes.size() << " bytes)";
}

INSTANTIATE_TEST_SUITE_P(Rows, Faults, testing::ValuesIn(faults()),
                         [](const auto &param) { return param.param.name; });

// Every message the manual explains is one that a row of the two tables shows.
TEST(Manual, EveryMessageInTheManualIsShownByARow)
{
    const ManualTables manual = readManualTables();
    ASSERT_GE(manual.messages.size(), 6u) << "the table of messages was not found";
    for (const std::string &message : manual.messages) {
        bool shown = false;
        for (const auto *table : {&commandLines(), &posixCommandLines()})
            for (const CommandLineCase &row : *table)
                shown = shown || row.err.find(message + "\n") != std::string::npos;
        EXPECT_TRUE(shown) << message;
    }
}

TEST(Permissions, UnreadableInputLeavesOutputAlone)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "root reads every file";
    ScratchFolder folder;
    writeFile(folder / "in", "x");
    chmod((folder / "in").c_str(), 0);
    const RunResult run = runTivlar({"in", "out"}, folder.path());
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, openError + "tivlar: in: Permission denied\n");
    EXPECT_FALSE(fileExists(folder / "out"));
}

// The count is exact past 2 and 4 GiB. A sparse file costs no disk.
// The Unicode output read from a pipe that hands over one byte at a time:
// the look at the first five bytes, which chooses RTF or text, waits for
// them and takes nothing from the scan.
TEST(CommandLine, UnicodeOutputFromAPipe)
{
    for (const auto &[input, output] : {std::pair<std::string, std::string>{"{\\rtf1 |.r|}", "{\\rtf1 {\\uc1\\u7771?}}"},
                                        {"{\\rt|.r| caf\xE9", "{\\rt\xE1\xB9\x9B caf\xC3\xA9"}}) {
        ScratchFolder folder;
        ASSERT_EQ(mkfifo((folder / "pipe").c_str(), 0600), 0);
        std::thread writer([&folder, &input = input] {
            const int fd = open((folder / "pipe").c_str(), O_WRONLY);
            for (const char byte : input) {
                if (write(fd, &byte, 1) != 1)
                    break;
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
            close(fd);
        });
        const RunResult run = runTivlar({"-u", "pipe", "out"}, folder.path());
        // A program that never opened the pipe would leave the writer waiting
        // for a reader for ever: this one lets it finish.
        const int reader = open((folder / "pipe").c_str(), O_RDONLY | O_NONBLOCK);
        writer.join();
        close(reader);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(readFile(folder / "out"), output);
        EXPECT_NE(run.out.find("Number of processed characters: " + std::to_string(input.size()) + "\n"), std::string::npos);
    }
}

TEST(CommandLine, CountsInputsLargerThan4GiB)
{
    if (inputBufferSize < 4096)
        GTEST_SKIP() << "too slow with the tiny buffers of this build";
    ScratchFolder folder;
    const off_t size = (off_t(1) << 32) + 3;
    const int fd = open((folder / "in").c_str(), O_WRONLY | O_CREAT, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(ftruncate(fd, size), 0);
    close(fd);
    const RunResult run = runTivlar({"in", "/dev/null"}, folder.path());
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.out.find("Number of processed characters: 4294967299\n"), std::string::npos) << run.out;
}

TEST(FullPath, ResolvedAsText)
{
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    const std::string here = cwd;
    const std::string parent = here.substr(0, here.rfind('/')).empty() ? "/" : here.substr(0, here.rfind('/'));
    const struct {
        const char *name;
        std::string full;
    } rows[] = {
        {"", here},
        {".", here},
        {"a", here + "/a"},
        {"./a/./b", here + "/a/b"},
        {"a//b/", here + "/a/b"},
        {"..", parent},
        {"/x/../y", "/y"},
        {"/..", "/"},
        {"/../../a", "/a"},
        {"/", "/"},
    };
    for (const auto &row : rows) {
        char full[maxFullPath + 1];
        ASSERT_TRUE(resolveFullPath(row.name, full)) << row.name;
        EXPECT_EQ(std::string(full), row.full) << row.name;
    }
}

} // namespace
