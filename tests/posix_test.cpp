// What only a POSIX system can show: links, devices, /proc, permission
// bits, limits, signals, pipes and FIFOs, and a disk that fills up. The
// command-line rows use the table of command_lines.h; the faults that need a
// process of their own (a signal mid-run, two runs at once, a pipe whose
// reader leaves) are a table of their own below.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "command_lines.h"
#include "engine/state.h"
#include "frontend/distinct_files.h"
#include "run_tivlar.h"

namespace {

const std::vector<CommandLineCase> &posixCommandLines()
{
    const std::string aa = "\xE0";
    const std::string precious = "|aa|";
    const std::string noSpace = "No space left on device\n";
    const std::string plain(200000, 'x'); // many buffers, and no byte that changes

    // clang-format off
    static const std::vector<CommandLineCase> rows = {
        // Two names for one file through a link: opening the output would
        // empty the input before it is read.
        {"SymbolicLinkToInputRefused", {{"a", precious}, {"b", "-> a"}}, {"a", "b"}, "", banner + usage, twoNames + "tivlar: a and b are the same file\n", 1, {{"a", precious}, {"b", "-> a"}}},
        {"HardLinkToInputRefused", {{"a", precious}, {"b", "= a"}}, {"b", "a"}, "", banner + usage, twoNames + "tivlar: b and a are the same file\n", 1, {{"a", precious}, {"b", precious}}},
        {"LinkToFolderThenBackToInputRefused", {{"a", precious}, {"sub", "<folder>"}, {"link", "-> sub"}}, {"a", "link/../a"}, "", banner + usage, twoNames + "tivlar: a and link/../a are the same file\n", 1, {{"a", precious}, {"sub", "<folder>"}, {"link", "-> sub"}}},
        // ".." after a link leads out of where the link points: another file.
        {"DotDotAfterLinkIsAnotherFile", {{"in.txt", "|aa|"}, {"deep", "<folder>"}, {"deep/inner", "<folder>"}, {"link", "-> deep/inner"}}, {"in.txt", "link/../in.txt"}, "", banner + report(4), "", 0, {{"in.txt", "|aa|"}, {"deep", "<folder>"}, {"deep/inner", "<folder>"}, {"deep/in.txt", aa}, {"link", "-> deep/inner"}}},
        {"DotDotAfterLinkToAnExistingFile", {{"in.txt", "|aa|"}, {"deep", "<folder>"}, {"deep/inner", "<folder>"}, {"deep/in.txt", "old"}, {"link", "-> deep/inner"}}, {"link/../in.txt", "in.txt"}, "", banner + report(3), "", 0, {{"in.txt", "old"}, {"deep", "<folder>"}, {"deep/inner", "<folder>"}, {"deep/in.txt", "old"}, {"link", "-> deep/inner"}}},

        // The output name is a link: the file it points to is replaced, the
        // link stays. A file with several names is written in place, so every
        // name sees the new document.
        {"SymbolicLinkedOutput", {{"in", "|aa|"}, {"out", "-> target"}, {"target", "old"}}, {"in", "out"}, "", banner + report(4), "", 0, {{"in", "|aa|"}, {"out", "-> target"}, {"target", aa}}},
        {"DanglingLinkAsOutput", {{"in", "|aa|"}, {"out", "-> sub/new"}, {"sub", "<folder>"}}, {"in", "out"}, "", banner + report(4), "", 0, {{"in", "|aa|"}, {"out", "-> sub/new"}, {"sub", "<folder>"}, {"sub/new", aa}}},
        {"HardLinkedOutputWrittenInPlace", {{"in", "|aa|"}, {"out", "old content"}, {"other", "= out"}}, {"in", "out"}, "", banner + report(4), "", 0, {{"in", "|aa|"}, {"out", aa}, {"other", aa}}},
        {"DeviceAsOutput", {{"in", "|aa|"}}, {"in", "/dev/null"}, "", banner + report(4), "", 0, {{"in", "|aa|"}}},

        // The document through standard output itself where the output name
        // is standard output: the console texts go to standard error, and
        // the document lands where the shell left the stream.
        {"DevStdoutRedirected", {{"in", "|aa|"}, {"doc", "old"}}, {"in", "/dev/stdout"}, "", "", banner + report(4), 0, {{"in", "|aa|"}, {"doc", aa}}, outputTo("doc")},
        {"DevStdoutAppended", {{"in", "|aa|"}, {"doc", "old "}}, {"in", "/dev/stdout"}, "", "", banner + report(4), 0, {{"in", "|aa|"}, {"doc", "old " + aa}}, appendTo("doc")},
        {"ProcSelfFd1Appended", {{"in", "|aa|"}, {"doc", "old "}}, {"in", "/proc/self/fd/1"}, "", "", banner + report(4), 0, {{"in", "|aa|"}, {"doc", "old " + aa}}, appendTo("doc")},
        {"RedirectedFileByName", {{"in", "|aa|"}, {"doc", "old "}}, {"in", "doc"}, "", "", banner + report(4), 0, {{"in", "|aa|"}, {"doc", "old " + aa}}, appendTo("doc")},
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
        {"QuietRunWritesNoReport", {{"a", "|aa|"}}, {"-q", "a", "b"}, "", "", "", 0, {{"a", "|aa|"}, {"b", aa}}, outputTo("/dev/full")},
    };
    // clang-format on
    return rows;
}

class PosixCommandLines : public testing::TestWithParam<CommandLineCase> {};

TEST_P(PosixCommandLines, LeaveWhatTheyShould)
{
    runCommandLine(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Rows, PosixCommandLines, testing::ValuesIn(posixCommandLines()),
                         [](const auto &param) { return param.param.name; });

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
