// The command line: refusals, errors, and what each leaves of the files.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <thread>
#include <utility>

#include "frontend/distinct_files.h"
#include "frontend/report.h"
#include "engine/state.h"
#include "run_tivlar.h"

namespace {

const std::string twoNames = "\n\aError: two different file names should be given.\n";
const std::string openError = "\n\nError while opening or closing a file.\n";
const std::string ioError = "\n\nError while reading or writing a file.\n";

bool hasReport(const RunResult &run)
{
    return run.out.find("Number of processed characters: ") != std::string::npos;
}

TEST(CommandLine, NoArgumentPrintsUsageOnly)
{
    ScratchFolder folder;
    const RunResult run = runTivlar({}, folder.path());
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, banner + usage);
    EXPECT_EQ(run.err, "");
}

TEST(CommandLine, OneArgumentIsTooFew)
{
    ScratchFolder folder;
    writeFile(folder / "in", "x");
    const RunResult run = runTivlar({"in"}, folder.path());
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, banner + usage);
    EXPECT_EQ(run.err, "\n\aError: insufficient number of parameters.\n");
}

TEST(CommandLine, ArgumentsAfterTheSecondAreIgnored)
{
    ScratchFolder folder;
    writeFile(folder / "in", "|aa|");
    const RunResult run = runTivlar({"in", "out", "in", "more"}, folder.path());
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(readFile(folder / "out"), "\xE0");
    EXPECT_TRUE(hasReport(run));
}

// -u stands before the names and is not one of them: without two names
// after it the run is refused as without it.
TEST(CommandLine, UnicodeOptionNeedsTwoNamesAfterIt)
{
    ScratchFolder folder;
    writeFile(folder / "in", "|aa|");
    const RunResult alone = runTivlar({"-u"}, folder.path());
    EXPECT_EQ(alone.status, 1);
    EXPECT_EQ(alone.out, banner + usage);
    EXPECT_EQ(alone.err, "");
    const RunResult one = runTivlar({"--unicode", "in"}, folder.path());
    EXPECT_EQ(one.status, 1);
    EXPECT_EQ(one.err, "\n\aError: insufficient number of parameters.\n");
    const RunResult same = runTivlar({"-u", "in", "./in"}, folder.path());
    EXPECT_EQ(same.status, 1);
    EXPECT_EQ(same.err, twoNames);
    EXPECT_EQ(readFile(folder / "in"), "|aa|");
    // After the first name it is a name: the output file "-u".
    const RunResult late = runTivlar({"in", "-u"}, folder.path());
    EXPECT_EQ(late.status, 0);
    EXPECT_EQ(readFile(folder / "-u"), "\xE0");
}

// The Unicode output read from a pipe that hands over one byte at a time:
// the look at the first five bytes, which chooses RTF or text, waits for
// them and takes nothing from the scan.
TEST(CommandLine, UnicodeOutputFromAPipe)
{
    for (const auto &inputAndOutput : {std::pair<std::string, std::string>{"{\\rtf1 |.r|}", "{\\rtf1 {\\uc1\\u7771?}}"},
                                       {"{\\rt|.r| caf\xE9", "{\\rtṛ café"}}) {
        const std::string &input = inputAndOutput.first, &output = inputAndOutput.second;
        ScratchFolder folder;
        ASSERT_EQ(mkfifo((folder / "pipe").c_str(), 0600), 0);
        std::thread writer([&folder, &input] {
            const int fd = open((folder / "pipe").c_str(), O_WRONLY);
            for (const char byte : input) {
                if (write(fd, &byte, 1) != 1)
                    break;
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
            close(fd);
        });
        const RunResult run = runTivlar({"-u", "pipe", "out"}, folder.path());
        writer.join();
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(readFile(folder / "out"), output);
        EXPECT_TRUE(hasReport(run));
    }
}

// Two names for one file are refused before anything is opened: the input
// keeps its content and no output name is created.
struct SameFile {
    const char *name;
    const char *input;
    const char *output;
};

void PrintTo(const SameFile &names, std::ostream *out)
{
    *out << '"' << names.input << "\" \"" << names.output << '"';
}

class OneFileTwoNames : public testing::TestWithParam<SameFile> {};

TEST_P(OneFileTwoNames, IsRefused)
{
    ScratchFolder folder;
    mkdir((folder / "sub").c_str(), 0700);
    writeFile(folder / "a", "|aa|");
    const RunResult run = runTivlar({GetParam().input, GetParam().output}, folder.path());
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, banner + usage);
    EXPECT_EQ(run.err, twoNames);
    EXPECT_EQ(readFile(folder / "a"), "|aa|");
    EXPECT_FALSE(fileExists(folder / "b"));
}

const SameFile sameFiles[] = {
    {"SameName", "a", "a"},
    {"DotComponent", "a", "./a"},
    {"DotDotComponent", "sub/../a", "a"},
    {"RepeatedSeparators", "a", "sub//..//a"},
    {"NotYetExisting", "b", "./b"},
    {"BothEmpty", "", ""},
    {"EmptyAndDot", "", "."},
};

INSTANTIATE_TEST_SUITE_P(Names, OneFileTwoNames, testing::ValuesIn(sameFiles),
                         [](const auto &param) { return param.param.name; });

TEST(CommandLine, AbsoluteAndRelativeNameForOneFileRefused)
{
    ScratchFolder folder;
    writeFile(folder / "a", "x");
    const RunResult run = runTivlar({folder / "a", "a"}, folder.path());
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, twoNames);
    EXPECT_EQ(readFile(folder / "a"), "x");
}

TEST(CommandLine, NamesDifferingInCaseAreTwoFiles)
{
    ScratchFolder folder;
    writeFile(folder / "a", "|oo|");
    const RunResult run = runTivlar({"a", "A"}, folder.path());
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(readFile(folder / "A"), "\xBA");
    EXPECT_EQ(readFile(folder / "a"), "|oo|");
}

// A link makes two different texts name one file; opening the output would
// empty the input before it is read.
TEST(CommandLine, SymbolicLinkToInputRefused)
{
    ScratchFolder folder;
    writeFile(folder / "a", "precious");
    ASSERT_EQ(symlink("a", (folder / "b").c_str()), 0);
    const RunResult run = runTivlar({"a", "b"}, folder.path());
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, banner + usage);
    EXPECT_EQ(run.err, twoNames);
    EXPECT_EQ(readFile(folder / "a"), "precious");
}

TEST(CommandLine, HardLinkToInputRefused)
{
    ScratchFolder folder;
    writeFile(folder / "a", "precious");
    ASSERT_EQ(link((folder / "a").c_str(), (folder / "b").c_str()), 0);
    const RunResult run = runTivlar({"b", "a"}, folder.path());
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, twoNames);
    EXPECT_EQ(readFile(folder / "a"), "precious");
}

// The full path of a name may have 254 characters, not one more.
TEST(CommandLine, FullPathLengthLimit)
{
    ScratchFolder folder;
    writeFile(folder / "in", "x");
    const std::size_t room = maxFullPath - folder.path().size() - 1;
    const std::string longest(room, 'n'), tooLong(room + 1, 'n');

    const RunResult accepted = runTivlar({"in", longest}, folder.path());
    EXPECT_EQ(accepted.status, 0);
    EXPECT_EQ(readFile(folder / longest), "x");

    const RunResult refused = runTivlar({"in", tooLong}, folder.path());
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.out, banner);
    EXPECT_EQ(refused.err, "System error.\n");
    EXPECT_FALSE(fileExists(folder / tooLong));

    const RunResult inputRefused = runTivlar({tooLong, "out"}, folder.path());
    EXPECT_EQ(inputRefused.status, 1);
    EXPECT_EQ(inputRefused.err, "System error.\n");
    EXPECT_FALSE(fileExists(folder / "out"));
}

// A run that cannot read its input leaves the output name as it was.
TEST(CommandLine, MissingInputLeavesOutputAlone)
{
    ScratchFolder folder;
    RunResult run = runTivlar({"missing", "out"}, folder.path());
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, banner);
    EXPECT_EQ(run.err, openError);
    EXPECT_FALSE(fileExists(folder / "out"));

    writeFile(folder / "out", "earlier work");
    run = runTivlar({"missing", "out"}, folder.path());
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(readFile(folder / "out"), "earlier work");
}

TEST(CommandLine, FolderAsInputLeavesOutputAlone)
{
    ScratchFolder folder;
    mkdir((folder / "sub").c_str(), 0700);
    writeFile(folder / "out", "earlier work");
    const RunResult run = runTivlar({"sub", "out"}, folder.path());
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, openError);
    EXPECT_EQ(readFile(folder / "out"), "earlier work");
}

TEST(CommandLine, UnreadableInputLeavesOutputAlone)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "root reads every file";
    ScratchFolder folder;
    writeFile(folder / "in", "x");
    chmod((folder / "in").c_str(), 0);
    const RunResult run = runTivlar({"in", "out"}, folder.path());
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, openError);
    EXPECT_FALSE(fileExists(folder / "out"));
}

TEST(CommandLine, OutputThatCannotBeOpened)
{
    ScratchFolder folder;
    writeFile(folder / "in", "x");
    mkdir((folder / "sub").c_str(), 0700);
    const RunResult run = runTivlar({"in", "sub"}, folder.path());
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, banner);
    EXPECT_EQ(run.err, openError);
    EXPECT_EQ(readFile(folder / "in"), "x");
}

TEST(CommandLine, ExistingOutputIsReplaced)
{
    ScratchFolder folder;
    writeFile(folder / "in", "new");
    writeFile(folder / "out", "a much longer old content");
    const RunResult run = runTivlar({"in", "out"}, folder.path());
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(readFile(folder / "out"), "new");
}

// A full disk is never reported as success, on the normal path or on the
// early end after a vowel.
TEST(CommandLine, WriteFailureIsAnError)
{
    for (const std::string &input : {std::string("plain text"), std::string("|a"), std::string(1 << 20, 'x')}) {
        ScratchFolder folder;
        writeFile(folder / "in", input);
        const RunResult run = runTivlar({"in", "/dev/full"}, folder.path());
        EXPECT_EQ(run.status, 1) << input.size();
        EXPECT_EQ(run.out, banner);
        EXPECT_EQ(run.err, ioError);
    }
}

// Reading a process's own memory from address 0 fails with an I/O error.
TEST(CommandLine, ReadFailureIsAnError)
{
    ScratchFolder folder;
    const RunResult run = runTivlar({"/proc/self/mem", "out"}, folder.path());
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, banner);
    EXPECT_EQ(run.err, ioError);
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
    EXPECT_NE(run.out.find("Number of processed characters: 4294967299\n"), std::string::npos)
        << run.out;
}

// The report's time is whole seconds and two truncated decimals after a comma.
TEST(Report, Arithmetic)
{
    const struct {
        std::int64_t ms;
        const char *shown;
    } rows[] = {
        {1234, "1,23"}, {5, "0,00"}, {999, "0,99"}, {10000, "10,00"}, {0, "0,00"}, {3000000000, "3000000,00"},
    };
    for (const auto &row : rows) {
        charCount = 5000000000;
        testing::internal::CaptureStdout();
        printReport(row.ms);
        std::fflush(stdout);
        EXPECT_EQ(testing::internal::GetCapturedStdout(),
                  std::string("Time used:                      ") + row.shown + " sec\n" +
                      "Number of processed characters: 5000000000\n");
    }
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
