#include "run_process.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <stdexcept>

namespace {

std::wstring wide(const std::string &utf8)
{
    const int length = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), nullptr, 0);
    std::wstring result(std::size_t(length > 0 ? length : 0), L'\0');
    if (length > 0)
        MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), result.data(), length);
    return result;
}

// One argument as the C runtime's start-up code splits the command line:
// quotes around it when it holds a blank or a quote or is empty; a quote
// inside is \", and backslashes are doubled only where a quote follows them.
void appendQuoted(std::wstring &commandLine, const std::wstring &argument)
{
    if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
        commandLine += argument;
        return;
    }
    commandLine += L'"';
    std::size_t backslashes = 0;
    for (const wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        commandLine.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
        backslashes = 0;
        commandLine += c;
    }
    commandLine.append(2 * backslashes, L'\\');
    commandLine += L'"';
}

// A file handle the child inherits as one of its standard streams.
HANDLE inheritedFile(const std::wstring &name, DWORD access, DWORD disposition)
{
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    const HANDLE handle = CreateFileW(name.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                                      disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        throw std::runtime_error("cannot open a standard stream for the program");
    return handle;
}

} // namespace

RunResult runProcess(const std::string &program, const std::vector<std::string> &args, const std::string &folder,
                     const std::optional<std::string> &input, const Redirections &redirect)
{
    // The captures live apart from the folder, whose contents tests look at.
    const ScratchFolder captures;
    const std::string outFile = captures / "stdout", errFile = captures / "stderr", inFile = captures / "stdin";
    const std::string inputName = redirect.inputFrom.empty() ? std::string() : folder + "\\" + redirect.inputFrom;
    if (input)
        writeFile(inFile, *input);

    std::wstring commandLine;
    appendQuoted(commandLine, wide(program));
    for (const std::string &arg : args) {
        commandLine += L' ';
        appendQuoted(commandLine, wide(arg));
    }

    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = inheritedFile(!inputName.empty() ? wide(inputName) : input ? wide(inFile) : L"NUL",
                                      GENERIC_READ, OPEN_EXISTING);
    startup.hStdOutput = !redirect.appendTo.empty()
                             ? inheritedFile(wide(folder + "\\" + redirect.appendTo), FILE_APPEND_DATA, OPEN_EXISTING)
                         : !redirect.outputTo.empty()
                             ? inheritedFile(wide(folder + "\\" + redirect.outputTo), GENERIC_WRITE, CREATE_ALWAYS)
                             : inheritedFile(wide(outFile), GENERIC_WRITE, CREATE_ALWAYS);
    startup.hStdError = inheritedFile(wide(errFile), GENERIC_WRITE, CREATE_ALWAYS);
    PROCESS_INFORMATION process{};
    const BOOL started = CreateProcessW(wide(program).c_str(), commandLine.data(), nullptr, nullptr, TRUE, 0,
                                        nullptr, wide(folder).c_str(), &startup, &process);
    CloseHandle(startup.hStdInput);
    CloseHandle(startup.hStdOutput);
    CloseHandle(startup.hStdError);

    RunResult result;
    if (started) {
        WaitForSingleObject(process.hProcess, INFINITE);
        DWORD status = 0;
        GetExitCodeProcess(process.hProcess, &status);
        // An exception or Ctrl-C ends a process with a status code of 0xC0000000 and above.
        result.status = status >= 0xC0000000 ? -1 : int(status);
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
    } else {
        result.status = 127;
    }
    result.out = redirect.appendTo.empty() && redirect.outputTo.empty() ? readFile(outFile) : std::string();
    result.err = readFile(errFile);
    return result;
}

std::string consoleText(const std::string &written)
{
    std::string text;
    text.reserve(written.size());
    for (std::size_t i = 0; i < written.size(); ++i)
        if (written[i] != '\r' || i + 1 == written.size() || written[i + 1] != '\n')
            text += written[i];
    return text;
}

const std::string nullDevice = "NUL";

// The system's message, as the program shows a reason: without the period
// and line end that close it. Wine's texts differ from Windows', so it is
// asked for, not written here.
std::string missingFolderReason()
{
    char *text = nullptr;
    const DWORD length =
        FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, ERROR_PATH_NOT_FOUND, 0, reinterpret_cast<char *>(&text), 0, nullptr);
    std::string reason(text != nullptr ? text : "", length);
    LocalFree(text);
    while (!reason.empty() && std::string("\r\n .").find(reason.back()) != std::string::npos)
        reason.pop_back();
    return reason;
}

