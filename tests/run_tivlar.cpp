#include "run_tivlar.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <ftw.h>
#include <sstream>
#include <stdexcept>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

const std::string banner = "\ntivlar, the diacritical text converter, by the tivlar developers\n"
                           "Version 1.0.0\n\n";
const std::string usage = "Converts a specially coded text into a text with appropriate\n"
                          "ASCII codes for use with a Pradix-coded diacritical font.\n\n"
                          "Usage:\n   tivlar <input_file_name> <output_file_name>\n\n"
                          "Please see the accompanying manual for details about data entry.\n"
                          "\n";

ScratchFolder::ScratchFolder()
{
    const char *tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/tivlar-test-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("cannot make a scratch folder");
    path_ = pattern;
}

ScratchFolder::~ScratchFolder()
{
    nftw(
        path_.c_str(),
        [](const char *file, const struct stat *, int, struct FTW *) { return remove(file); }, 16,
        FTW_DEPTH | FTW_PHYS);
}

RunResult runTivlar(const std::vector<std::string> &args, const std::string &folder,
                    const std::string &stdinBytes, const Redirections &redirect)
{
    // A run that does not read all of its input must not end the test.
    signal(SIGPIPE, SIG_IGN);
    const ScratchFolder captures;
    const std::string outFile = captures / "stdout", errFile = captures / "stderr";
    int input[2];
    if (pipe(input) != 0)
        throw std::runtime_error("cannot make a pipe");
    const pid_t child = fork();
    if (child == 0) {
        signal(SIGPIPE, SIG_DFL);
        if (chdir(folder.c_str()) != 0)
            _exit(127);
        const int in = redirect.inputFrom.empty() ? input[0] : open(redirect.inputFrom.c_str(), O_RDONLY);
        const int out = !redirect.appendTo.empty() ? open(redirect.appendTo.c_str(), O_WRONLY | O_APPEND)
                        : !redirect.outputTo.empty()
                            ? open(redirect.outputTo.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666)
                            : open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (in < 0 || out < 0 || err < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0)
            _exit(127);
        close(input[1]);
        std::vector<char *> argv{const_cast<char *>(TIVLAR_BINARY)};
        for (const std::string &arg : args)
            argv.push_back(const_cast<char *>(arg.c_str()));
        argv.push_back(nullptr);
        execv(TIVLAR_BINARY, argv.data());
        _exit(127);
    }
    close(input[0]);
    for (std::size_t done = 0; done < stdinBytes.size();) {
        const ssize_t written = write(input[1], stdinBytes.data() + done, stdinBytes.size() - done);
        if (written <= 0)
            break; // the program stopped reading
        done += std::size_t(written);
    }
    close(input[1]);
    int raw = 0;
    waitpid(child, &raw, 0);
    RunResult result;
    result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    result.out = readFile(outFile);
    result.err = readFile(errFile);
    return result;
}

namespace {

void listInto(Contents &contents, const std::string &folder, const std::string &prefix)
{
    DIR *listing = opendir(folder.c_str());
    if (listing == nullptr)
        return;
    while (const dirent *entry = readdir(listing)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        const std::string path = folder + "/" + name;
        struct stat info{};
        lstat(path.c_str(), &info);
        if (S_ISLNK(info.st_mode)) {
            char target[4096];
            const ssize_t got = readlink(path.c_str(), target, sizeof target);
            contents[prefix + name] = "-> " + std::string(target, std::size_t(got < 0 ? 0 : got));
        } else if (S_ISDIR(info.st_mode)) {
            contents[prefix + name] = "<folder>";
            listInto(contents, path, prefix + name + "/");
        } else {
            contents[prefix + name] = readFile(path);
        }
    }
    closedir(listing);
}

} // namespace

Contents contentsOf(const std::string &folder)
{
    Contents contents;
    listInto(contents, folder, "");
    return contents;
}

void makeContents(const std::string &folder, const Contents &contents)
{
    // Files first, so that a link may name any of them.
    for (const auto &[name, what] : contents) {
        const std::string path = folder + "/" + name;
        if (what == "<folder>")
            mkdir(path.c_str(), 0700);
        else if (what.rfind("-> ", 0) != 0 && what.rfind("= ", 0) != 0)
            writeFile(path, what);
    }
    for (const auto &[name, what] : contents) {
        const std::string path = folder + "/" + name;
        if (what.rfind("-> ", 0) == 0 && symlink(what.substr(3).c_str(), path.c_str()) != 0)
            throw std::runtime_error("cannot link " + name);
        if (what.rfind("= ", 0) == 0 && link((folder + "/" + what.substr(2)).c_str(), path.c_str()) != 0)
            throw std::runtime_error("cannot link " + name);
    }
}

std::vector<std::string> convertEach(const std::vector<std::string> &inputs, const std::string &open,
                                     const std::string &close)
{
    std::string document;
    for (const std::string &input : inputs)
        document += open + input + close + "\n";
    ScratchFolder folder;
    writeFile(folder / "in", document);
    EXPECT_EQ(runTivlar({"in", "out"}, folder.path()).status, 0);
    std::vector<std::string> outputs;
    std::istringstream converted(readFile(folder / "out"));
    for (std::string line; std::getline(converted, line);)
        outputs.push_back(line);
    EXPECT_EQ(outputs.size(), inputs.size());
    outputs.resize(inputs.size());
    return outputs;
}

std::string readFile(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

void writeFile(const std::string &path, const std::string &bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

bool fileExists(const std::string &path)
{
    struct stat info{};
    return lstat(path.c_str(), &info) == 0;
}

std::string bytes(const std::string &notation)
{
    std::string result;
    for (std::size_t i = 0; i < notation.size(); ++i) {
        const std::size_t close = notation[i] == '<' ? notation.find('>', i) : std::string::npos;
        if (close == std::string::npos) {
            result += notation[i];
            continue;
        }
        result += static_cast<char>(std::stoi(notation.substr(i + 1, close - i - 1)));
        i = close;
    }
    return result;
}

std::string notation(const std::string &bytes)
{
    std::string result;
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 32 && byte < 127 && byte != '<')
            result += c;
        else {
            result += '<';
            result += std::to_string(byte);
            result += '>';
        }
    }
    return result;
}
