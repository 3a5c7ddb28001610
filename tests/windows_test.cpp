// What differs on Windows: names resolved as the system resolves them, letter
// case ignored, devices, the bytes a text-mode file would alter, names in any
// script, and how the platform layer prepares an output to be replaced.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <set>
#include <thread>

#include "frontend/distinct_files.h"
#include "platform/platform.h"
#include "run_process.h"
#include "run_tivlar.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

namespace {

const std::string twoNames = "\n\aError: two different file names should be given.\n";

std::filesystem::path pathOf(const std::string &name)
{
    return std::filesystem::path(std::u8string(name.begin(), name.end()));
}

std::string nameOf(const std::filesystem::path &path)
{
    const std::u8string name = path.u8string();
    return std::string(name.begin(), name.end());
}

std::set<std::string> namesIn(const ScratchFolder &folder)
{
    std::set<std::string> names;
    for (const auto &entry : std::filesystem::directory_iterator(pathOf(folder.path())))
        names.insert(nameOf(entry.path().filename()));
    return names;
}

std::string reportCount(const RunResult &run)
{
    const std::string label = "Number of processed characters: ";
    const std::size_t at = run.out.find(label);
    return at == std::string::npos ? "no report" : run.out.substr(at + label.size());
}

TEST(WindowsFullPath, ResolvedAsTheSystemDoes)
{
    const std::string here = nameOf(std::filesystem::current_path());
    const struct {
        const char *name;
        std::string full;
    } rows[] = {
        {"C:\\x\\..\\y", "C:\\y"},
        {"C:/x/./../y", "C:\\y"},
        {"c:\\x\\\\y\\", "c:\\x\\y\\"},
        {"\\\\server\\share\\x\\..\\y", "\\\\server\\share\\y"},
        {"", here},
        {".", here},
        {"a.txt", here + "\\a.txt"},
        {"a.txt.", here + "\\a.txt"},
        {"a.txt ", here + "\\a.txt"},
        {"a.txt. .", here + "\\a.txt"},
        {"NUL", "\\\\.\\NUL"},
    };
    for (const auto &row : rows) {
        char full[maxFullPath + 1];
        ASSERT_TRUE(resolveFullPath(row.name, full)) << row.name;
        EXPECT_EQ(std::string(full), row.full) << row.name;
    }
}

TEST(WindowsFullPath, ComparedIgnoringCase)
{
    EXPECT_TRUE(sameFullPath("C:\\Dir\\a.txt", "c:\\DIR\\A.TXT"));
    EXPECT_TRUE(sameFullPath("C:\\\xC3\xA9t\xC3\xA9.txt", "C:\\\xC3\x89T\xC3\x89.TXT")); // été, ÉTÉ
    EXPECT_TRUE(sameFullPath("C:\\\xC5\x9B", "C:\\\xC5\x9A"));                             // ś, Ś
    EXPECT_FALSE(sameFullPath("C:\\a.txt", "C:\\b.txt"));
    EXPECT_FALSE(sameFullPath("C:\\e.txt", "C:\\\xC3\xA9.txt")); // e is not é
    EXPECT_FALSE(sameFullPath("C:\\a.txt", "C:\\a.txt2"));
}

// Two names for one file are refused before anything is opened: the input
// keeps its content and nothing new appears in the folder.
struct SameFile {
    const char *name;
    const char *input;
    const char *output;
};

void PrintTo(const SameFile &names, std::ostream *out)
{
    *out << '"' << names.input << "\" \"" << names.output << '"';
}

class OneFileTwoWindowsNames : public testing::TestWithParam<SameFile> {};

TEST_P(OneFileTwoWindowsNames, IsRefused)
{
    ScratchFolder folder;
    std::filesystem::create_directory(pathOf(folder / "sub"));
    writeFile(folder / "a.txt", "|aa|");
    writeFile(folder / "\xC3\xA9.txt", "|ii|"); // é.txt
    const std::set<std::string> before = namesIn(folder);
    const RunResult run = runTivlar({GetParam().input, GetParam().output}, folder.path());
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, banner + usage);
    EXPECT_EQ(run.err, twoNames + "tivlar: " + GetParam().input + " and " + GetParam().output + " are the same file\n");
    EXPECT_EQ(readFile(folder / "a.txt"), "|aa|");
    EXPECT_EQ(readFile(folder / "\xC3\xA9.txt"), "|ii|");
    EXPECT_EQ(namesIn(folder), before);
}

const SameFile sameWindowsFiles[] = {
    {"CaseBothExisting", "a.txt", "A.TXT"},
    {"CaseNotYetExisting", "new.txt", "NEW.txt"},
    {"CaseOfALetterWithAccent", "\xC3\xA9.txt", "\xC3\x89.TXT"}, // é.txt, É.TXT
    {"TrailingDot", "a.txt", "a.txt."},
    {"TrailingSpace", "a.txt", "a.txt "},
    {"BothSeparators", "sub/../a.txt", "sub\\..\\A.txt"},
    {"DotDotAfterDrive", "C:\\tivlar-nowhere\\..\\tivlar-y", "c:\\TIVLAR-Y"},
    {"AbsoluteWithoutDrive", "\\tivlar-x\\..\\tivlar-y", "\\tivlar-y"},
    {"NulTwice", "NUL", "nul"},
};

INSTANTIATE_TEST_SUITE_P(Names, OneFileTwoWindowsNames, testing::ValuesIn(sameWindowsFiles),
                         [](const auto &param) { return param.param.name; });

TEST(WindowsNames, IdentityTellsFilesApart)
{
    ScratchFolder folder;
    writeFile(folder / "a.txt", "one");
    writeFile(folder / "b.txt", "two");
    FileIdentity a, upperA, b, opened;
    ASSERT_TRUE(identityOfName((folder / "a.txt").c_str(), a));
    ASSERT_TRUE(identityOfName((folder / "A.TXT").c_str(), upperA));
    ASSERT_TRUE(identityOfName((folder / "b.txt").c_str(), b));
    EXPECT_EQ(a, upperA);
    EXPECT_NE(a, b);
    const FileHandle file = openForReading((folder / "a.txt").c_str());
    ASSERT_NE(file, noFile);
    ASSERT_TRUE(identityOfFile(file, opened));
    EXPECT_EQ(opened, a);
    EXPECT_TRUE(closeFile(file));
    EXPECT_FALSE(identityOfName((folder / "missing").c_str(), opened));
    EXPECT_FALSE(identityOfName("NUL", opened)); // a device is no file on a volume
}

// Two existing files are two files: converting over an earlier output is
// not refused.
TEST(WindowsFiles, ExistingOutputIsReplaced)
{
    ScratchFolder folder;
    writeFile(folder / "in.txt", "|aa|");
    writeFile(folder / "out.txt", "a much longer old content");
    const RunResult run = runTivlar({"in.txt", "out.txt"}, folder.path());
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(readFile(folder / "out.txt"), "\xE0");
    EXPECT_EQ(reportCount(run), "4\n");
}

// The new document is another file put in the old one's place in one step
// (MoveFileEx): the name gets a new file index, and nothing else is left in
// the folder.
TEST(WindowsFiles, ExistingOutputReplacedByRename)
{
    ScratchFolder folder;
    writeFile(folder / "in.txt", "|aa|");
    writeFile(folder / "out.txt", "earlier work");
    FileIdentity before, after;
    ASSERT_TRUE(identityOfName((folder / "out.txt").c_str(), before));
    const RunResult run = runTivlar({"in.txt", "out.txt"}, folder.path());
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(readFile(folder / "out.txt"), "\xE0");
    ASSERT_TRUE(identityOfName((folder / "out.txt").c_str(), after));
    EXPECT_NE(after, before);
    EXPECT_EQ(namesIn(folder), (std::set<std::string>{"in.txt", "out.txt"}));
}

// An output another program holds open, as an editor holds a document,
// cannot be replaced (unlike POSIX, Windows replaces no open file): the run
// fails with the system's reason once the new document is complete, the old
// one stays, and the temporary file is gone.
TEST(WindowsFiles, OutputHeldOpenIsKept)
{
    ScratchFolder folder;
    writeFile(folder / "in.txt", "|aa|");
    writeFile(folder / "out.txt", "earlier work");
    const HANDLE held = CreateFileA((folder / "out.txt").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    const RunResult run = runTivlar({"in.txt", "out.txt"}, folder.path());
    CloseHandle(held);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, banner);
    const std::string told = "\n\nError while opening or closing a file.\ntivlar: out.txt: ";
    EXPECT_EQ(run.err.substr(0, told.size()), told);
    EXPECT_GT(run.err.size(), told.size() + 1) << "no reason given";
    EXPECT_EQ(readFile(folder / "out.txt"), "earlier work");
    EXPECT_EQ(namesIn(folder), (std::set<std::string>{"in.txt", "out.txt"}));
}

// A trailing dot or blank is dropped by the system: the names are a.txt and b.txt.
TEST(WindowsFiles, TrailingDotAndBlankNameTheFile)
{
    ScratchFolder folder;
    writeFile(folder / "a.txt", "|aa|");
    RunResult run = runTivlar({"a.txt ", "b.txt."}, folder.path());
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(readFile(folder / "b.txt"), "\xE0");
    run = runTivlar({"a.txt.", "c.txt "}, folder.path());
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(readFile(folder / "c.txt"), "\xE0");
    EXPECT_EQ(namesIn(folder), (std::set<std::string>{"a.txt", "b.txt", "c.txt"}));
}

TEST(WindowsFiles, NulAsOutput)
{
    for (const char *nul : {"NUL", "nul", "\\\\.\\NUL"}) {
        ScratchFolder folder;
        writeFile(folder / "in.txt", "|k.r.s.naa| and more");
        const RunResult run = runTivlar({"in.txt", nul}, folder.path());
        EXPECT_EQ(run.status, 0) << nul;
        EXPECT_EQ(run.err, "") << nul;
        EXPECT_EQ(reportCount(run), "20\n") << nul;
        EXPECT_EQ(namesIn(folder), std::set<std::string>{"in.txt"}) << nul;
    }
}

// Text mode would turn CR LF into LF, end the input at 0x1A and write LF as
// CR LF. Every byte is read, counted and written as it is.
TEST(WindowsFiles, LineEndsAndEndOfFileMarkKept)
{
    ScratchFolder folder;
    const std::string input = bytes("a<13><10>b<26> c<13><13><10>|aa|<10><26><13>");
    writeFile(folder / "in.rtf", input);
    const RunResult run = runTivlar({"in.rtf", "out.rtf"}, folder.path());
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(notation(readFile(folder / "out.rtf")), "a<13><10>b<26> c<13><13><10><224><10><26><13>");
    EXPECT_EQ(reportCount(run), std::to_string(input.size()) + "\n");
}

// The sample document: every byte counted, as on every other system.
TEST(WindowsFiles, SampleCountsEveryByte)
{
    ScratchFolder folder;
    const std::string sample = readFile(std::string(TIVLAR_SOURCE_DIR) + "/samples/sample.rtf");
    ASSERT_FALSE(sample.empty());
    writeFile(folder / "sample.rtf", sample);
    const RunResult run = runTivlar({"sample.rtf", "out.rtf"}, folder.path());
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(reportCount(run), std::to_string(sample.size()) + "\n");
}

// No shell expands "*.rtf" on Windows: with an output folder the program
// does, in order, files only, and a pattern that matches nothing fails as a
// name. The two names of a single conversion are never expanded, so that
// "tivlar *.rtf" cannot replace a document by another.
TEST(WindowsFiles, OutputFolderExpandsWildcards)
{
    ScratchFolder folder;
    writeFile(folder / "b.rtf", "|ii|");
    writeFile(folder / "a.rtf", "|aa|");
    writeFile(folder / "c.txt", "x");
    std::filesystem::create_directory(std::filesystem::u8path(folder / "out"));
    std::filesystem::create_directory(std::filesystem::u8path(folder / "d.rtf"));
    const RunResult run = runTivlar({"-q", "-d", "out", "*.rtf", "sub\\*.rtf"}, folder.path());
    EXPECT_EQ(run.err, "sub\\*.rtf: failed: Invalid argument\n2 converted, 1 failed\n");
    EXPECT_EQ(readFile(folder / "out/a.rtf"), "\xE0");
    EXPECT_EQ(readFile(folder / "out/b.rtf"), "\xE3");
    EXPECT_FALSE(fileExists(folder / "out/c.txt"));

    const RunResult single = runTivlar({"-q", "*.rtf"}, folder.path());
    EXPECT_EQ(single.status, 1);
    EXPECT_EQ(readFile(folder / "b.rtf"), "|ii|");
}

// File names in any script open as themselves, never as a look-alike in the
// ANSI code page (ś as s).
TEST(WindowsFiles, NamesInAnyScript)
{
    const struct {
        const char *input;
        const char *output;
    } rows[] = {
        {"\xE1\xB9\x9B.txt", "\xC5\x9B-out.txt"},             // ṛ.txt, ś-out.txt
        {"caf\xC3\xA9.rtf", "\xE6\xBC\xA2\xE5\xAD\x97.rtf"},  // café.rtf, 漢字.rtf
        {"\xE3\x81\x8B\xE3\x81\xAA.txt", "\xC3\xA9\xC5\x9B\xE1\xB9\x9B.txt"}, // かな.txt, éśṛ.txt
    };
    for (const auto &row : rows) {
        ScratchFolder folder;
        writeFile(folder / row.input, bytes("|aa|<13><10>"));
        const RunResult run = runTivlar({row.input, row.output}, folder.path());
        EXPECT_EQ(run.status, 0) << row.output;
        EXPECT_EQ(run.err, "") << row.output;
        EXPECT_EQ(notation(readFile(folder / row.output)), "<224><13><10>") << row.output;
        EXPECT_EQ(namesIn(folder), (std::set<std::string>{row.input, row.output})) << row.output;
    }
}

// Console lines end with CR LF, as Windows programs write them; the harness
// reads them as text for the tables shared with other systems.
TEST(WindowsConsole, LinesEndWithCrLf)
{
    ScratchFolder folder;
    const RunResult run = runProcess(TIVLAR_BINARY, {}, folder.path(), std::nullopt, {});
    EXPECT_EQ(run.status, 1);
    const std::string firstLines = "\r\ntivlar, the diacritical text converter, by the tivlar developers\r\n";
    EXPECT_EQ(run.out.substr(0, firstLines.size()), firstLines);
    EXPECT_EQ(consoleText(run.out), banner + usage);

    // The report too, after the streams were asked who they are.
    writeFile(folder / "in.txt", "|aa|");
    const RunResult converted = runProcess(TIVLAR_BINARY, {"in.txt", "out.txt"}, folder.path(), std::nullopt, {});
    EXPECT_EQ(converted.status, 0);
    EXPECT_NE(converted.out.find("Number of processed characters: 4\r\n"), std::string::npos) << converted.out;
    for (std::size_t at = converted.out.find('\n'); at != std::string::npos; at = converted.out.find('\n', at + 1))
        EXPECT_TRUE(at > 0 && converted.out[at - 1] == '\r') << "a line ends in LF alone at " << at;
}

// How an output is written: through a temporary file renamed over it where
// that keeps everything, in place where it would not.
TEST(WindowsOutput, PlanForEachKindOfName)
{
    ScratchFolder folder;
    writeFile(folder / "plain.txt", "x");
    writeFile(folder / "linked.txt", "x");
    ASSERT_TRUE(CreateHardLinkA((folder / "link.txt").c_str(), (folder / "linked.txt").c_str(), nullptr));
    writeFile(folder / "readonly.txt", "x");
    SetFileAttributesA((folder / "readonly.txt").c_str(), FILE_ATTRIBUTE_READONLY);
    writeFile(folder / "hidden.txt", "x");
    SetFileAttributesA((folder / "hidden.txt").c_str(), FILE_ATTRIBUTE_HIDDEN);
    std::filesystem::create_directory(pathOf(folder / "sub"));

    constexpr OutputWay replace = OutputWay::replace, copyInto = OutputWay::copyInto, asItGoes = OutputWay::asItGoes;
    const struct {
        std::string name;
        OutputWay way;
    } rows[] = {
        {folder / "new.txt", replace},       {folder / "plain.txt", replace},     {folder / "PLAIN.TXT", replace},
        {folder / "linked.txt", copyInto},   {folder / "readonly.txt", copyInto}, {folder / "hidden.txt", copyInto},
        {folder / "sub", asItGoes},          {"NUL", asItGoes},                   {"nul", asItGoes},
        {"\\\\.\\NUL", asItGoes},
    };
    for (const auto &row : rows) {
        const OutputPlan plan = planOutput(row.name.c_str());
        EXPECT_EQ(plan.way, row.way) << row.name;
        EXPECT_EQ(plan.target, row.name) << row.name;
    }
    SetFileAttributesA((folder / "readonly.txt").c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST(WindowsOutput, SymbolicLinkReplacesWhatItPointsTo)
{
    ScratchFolder folder;
    writeFile(folder / "real.txt", "x");
    constexpr DWORD allowUnprivileged = 0x2; // developer mode lets anyone make one
    const bool made = CreateSymbolicLinkA((folder / "link.txt").c_str(), (folder / "real.txt").c_str(),
                                          allowUnprivileged) &&
                      GetFileAttributesA((folder / "link.txt").c_str()) != INVALID_FILE_ATTRIBUTES;
    if (!made)
        GTEST_SKIP() << "no symbolic link can be made here: Wine reports one made and makes none, and Windows "
                        "asks for a privilege or developer mode";
    const OutputPlan plan = planOutput((folder / "link.txt").c_str());
    EXPECT_EQ(plan.way, OutputWay::replace);
    FileIdentity target, real;
    ASSERT_TRUE(identityOfName(plan.target.c_str(), target)) << plan.target;
    ASSERT_TRUE(identityOfName((folder / "real.txt").c_str(), real));
    EXPECT_EQ(target, real);
}

TEST(WindowsOutput, TemporaryRenamedOverTheTarget)
{
    ScratchFolder folder;
    const std::string target = folder / "out.txt";
    writeFile(target, "old content");
    std::string first, second;
    const FileHandle file = createTemporaryBeside(target, 0666, first);
    ASSERT_NE(file, noFile) << lastError();
    const FileHandle other = createTemporaryBeside(target, 0666, second);
    ASSERT_NE(other, noFile) << lastError();
    EXPECT_NE(first, second);
    EXPECT_EQ(pathOf(first).parent_path(), pathOf(target).parent_path());
    EXPECT_EQ(writeBlock(file, "new\r\n\x1a", 6), 6);

    // Renamed while still open, as the interruption handler may find it.
    EXPECT_TRUE(renameOver(first, target)) << lastError();
    EXPECT_TRUE(closeFile(file));
    EXPECT_EQ(readFile(target), "new\r\n\x1a");
    EXPECT_FALSE(fileExists(first));

    EXPECT_TRUE(closeFile(other));
    EXPECT_TRUE(removeFile(second.c_str()));
    EXPECT_EQ(namesIn(folder), std::set<std::string>{"out.txt"});
}

TEST(WindowsOutput, FailuresGiveTheirReason)
{
    ScratchFolder folder;
    std::filesystem::create_directory(pathOf(folder / "sub"));
    EXPECT_EQ(openForReading((folder / "missing").c_str()), noFile);
    EXPECT_EQ(lastError(), "No such file or directory");
    EXPECT_EQ(openForReading((folder / "sub").c_str()), noFile);
    EXPECT_EQ(lastError(), "Is a directory");

    EXPECT_FALSE(removeFile((folder / "missing").c_str()));
    const std::string reason = lastError();
    EXPECT_FALSE(reason.empty());
    EXPECT_NE(reason.back(), '\n');
    EXPECT_NE(reason.back(), '.');

    std::string name;
    EXPECT_EQ(createTemporaryBeside(folder / "nowhere/out.txt", 0666, name), noFile);
    EXPECT_FALSE(lastError().empty());
    EXPECT_FALSE(renameOver(folder / "missing", folder / "out.txt"));
    EXPECT_FALSE(fileExists(folder / "out.txt"));
}

// Ctrl-Break mid-run (Ctrl-C is ignored in a process group of its own, as
// Windows starts it): the temporary file is removed, the earlier output
// kept, and the process ends with the status Ctrl-C gives.
TEST(WindowsInterruption, CtrlBreakRemovesTheTemporaryFile)
{
    // The event reaches the processes of one console: this one needs a
    // console of its own first, without giving up the streams CTest reads.
    const HANDLE streams[] = {GetStdHandle(STD_INPUT_HANDLE), GetStdHandle(STD_OUTPUT_HANDLE),
                              GetStdHandle(STD_ERROR_HANDLE)};
    const bool madeConsole = AllocConsole();
    if (!madeConsole && GetLastError() != ERROR_ACCESS_DENIED) // denied: this process has one already
        GTEST_SKIP() << "no console can be made here (error " << GetLastError()
                     << "), and Ctrl-Break reaches only a console's processes";
    SetStdHandle(STD_INPUT_HANDLE, streams[0]);
    SetStdHandle(STD_OUTPUT_HANDLE, streams[1]);
    SetStdHandle(STD_ERROR_HANDLE, streams[2]);

    ScratchFolder folder, captures;
    writeFile(folder / "out", "earlier work");
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE readEnd = nullptr, writeEnd = nullptr;
    ASSERT_TRUE(CreatePipe(&readEnd, &writeEnd, &inherit, 0));
    SetHandleInformation(writeEnd, HANDLE_FLAG_INHERIT, 0);
    const std::wstring errName = pathOf(captures / "err").wstring(), outName = pathOf(captures / "console").wstring();
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = readEnd;
    startup.hStdOutput = CreateFileW(outName.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS,
                                     FILE_ATTRIBUTE_NORMAL, nullptr);
    startup.hStdError = CreateFileW(errName.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    std::wstring commandLine = L"tivlar - out";
    PROCESS_INFORMATION process{};
    const std::wstring program = pathOf(TIVLAR_BINARY).wstring(), where = pathOf(folder.path()).wstring();
    ASSERT_TRUE(CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, TRUE,
                               CREATE_NEW_PROCESS_GROUP, nullptr, where.c_str(), &startup, &process));
    CloseHandle(readEnd);
    CloseHandle(startup.hStdOutput);
    CloseHandle(startup.hStdError);

    // More than a buffer, so that the temporary file has been written to;
    // the pipe stays open, so the run waits for more.
    const std::string block(64 * 1024, 'x');
    for (int i = 0; i < 32; ++i) {
        DWORD written = 0;
        ASSERT_TRUE(WriteFile(writeEnd, block.data(), DWORD(block.size()), &written, nullptr));
    }
    bool temporaryWritten = false;
    for (int wait = 0; wait < 200 && !temporaryWritten; ++wait) {
        for (const auto &entry : std::filesystem::directory_iterator(pathOf(folder.path())))
            temporaryWritten |= entry.path().filename() != "out" && entry.file_size() > 0;
        if (!temporaryWritten)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(temporaryWritten) << "no temporary file grew beside the output";
    const bool sent = GenerateConsoleCtrlEvent(CTRL_BREAK_EVENT, process.dwProcessId);
    const DWORD sendError = GetLastError();
    const bool ended = sent && WaitForSingleObject(process.hProcess, 10000) == WAIT_OBJECT_0;
    if (!ended)
        TerminateProcess(process.hProcess, 1);
    DWORD status = 0;
    GetExitCodeProcess(process.hProcess, &status);
    CloseHandle(writeEnd);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    if (madeConsole)
        FreeConsole();
    if (!sent)
        GTEST_SKIP() << "no console control event can be sent here (error " << sendError
                     << "; Wine sends none, with or without a terminal): the interruption is not tested";
    ASSERT_TRUE(ended) << "the run went on after Ctrl-Break";
    EXPECT_EQ(status, 0xC000013Au);
    EXPECT_EQ(namesIn(folder), std::set<std::string>{"out"});
    EXPECT_EQ(readFile(folder / "out"), "earlier work");
    EXPECT_EQ(readFile(captures / "err"), "");
}

} // namespace
