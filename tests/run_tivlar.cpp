/*
 * Gives the tests a disposable folder, runs the program in it and turns folders and bytes into
 * text that can be compared. A test fills a ScratchFolder with writeFile or makeContents, calls
 * runTivlar, then looks at what is left through readFile or contentsOf; convertEach takes that
 * whole path for a batch of inputs. Files are read and written in binary, so bytes come back
 * unaltered.
 */
#include "run_tivlar.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <system_error>

#include "run_process.h"

#ifndef _WIN32
#include <sys/stat.h>
#endif

const std::string banner = "\ntivlar, the diacritical text converter, by the tivlar developers\n"
                           "Version " TIVLAR_VERSION "\n\n";
const std::string usage = "Converts a specially coded text into a text with appropriate\n"
                          "ASCII codes for use with a Pradix-coded diacritical font.\n\n"
                          "Usage:\n   tivlar <input_file_name> <output_file_name>\n\n"
                          "Please see the accompanying manual for details about data entry.\n"
                          "\n";

namespace {

// Names are UTF-8 text in the tests; the file system calls take them as such
// on every system.
std::filesystem::path pathOf(const std::string &name)
{
    // A plain std::string would be read in the ANSI code page on Windows; char8_t marks it as
    // UTF-8.
    return std::filesystem::path(std::u8string(name.begin(), name.end()));
}

std::string nameOf(const std::filesystem::path &path)
{
    const std::u8string name = path.u8string();
    return std::string(name.begin(), name.end());
}

} // namespace

ScratchFolder::ScratchFolder()
{
    const std::filesystem::path base = std::filesystem::temp_directory_path();
    std::random_device seed;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::filesystem::path candidate = base / ("tivlar-test-" + std::to_string(seed()));
        std::error_code error;
        // False for a folder that is already there, even without an error, so two objects never
        // share one: the next number is tried.
        if (std::filesystem::create_directory(candidate, error)) {
            std::filesystem::permissions(candidate, std::filesystem::perms::owner_all, error);
            path_ = nameOf(candidate);
            return;
        }
    }
    throw std::runtime_error("cannot make a scratch folder");
}

ScratchFolder::~ScratchFolder()
{
    // Errors go into a code, since an exception leaving a destructor ends the process.
    std::error_code error;
    std::filesystem::remove_all(pathOf(path_), error);
}

RunResult runTivlar(const std::vector<std::string> &args, const std::string &folder,
                    const std::optional<std::string> &input, const Redirections &redirect)
{
    RunResult result = runProcess(TIVLAR_BINARY, args, folder, input, redirect);
    result.out = consoleText(result.out);
    result.err = consoleText(result.err);
    return result;
}

namespace {

void listInto(Contents &contents, const std::filesystem::path &folder, const std::string &prefix)
{
    std::error_code error;
    for (const std::filesystem::directory_entry &entry : std::filesystem::directory_iterator(folder, error)) {
        const std::string name = prefix + nameOf(entry.path().filename());
        // Tested before is_directory, which follows links: a link to a parent folder would
        // otherwise recurse again and again. A FIFO must not reach readFile, which would block
        // until something opened it for writing.
        if (entry.is_symlink())
            contents[name] = "-> " + nameOf(std::filesystem::read_symlink(entry.path()));
        else if (entry.is_fifo())
            contents[name] = "<fifo>";
        else if (entry.is_directory()) {
            contents[name] = "<folder>";
            listInto(contents, entry.path(), name + "/");
        } else
            contents[name] = readFile(nameOf(entry.path()));
    }
}

void makeFifo([[maybe_unused]] const std::string &path)
{
#ifdef _WIN32
    ADD_FAILURE() << "no FIFO on this system: " << path;
#else
    if (mkfifo(path.c_str(), 0600) != 0)
        ADD_FAILURE() << "cannot make the FIFO " << path;
#endif
}

} // namespace

Contents contentsOf(const std::string &folder)
{
    Contents contents;
    listInto(contents, pathOf(folder), "");
    return contents;
}

void makeContents(const std::string &folder, const Contents &contents)
{
    // Files first, so that a link may name any of them.
    for (const auto &[name, what] : contents) {
        // The map is sorted, so "sub" comes before "sub/a" and the folder exists when its files
        // are written.
        const std::string path = folder + "/" + name;
        if (what == "<folder>")
            std::filesystem::create_directory(pathOf(path));
        else if (what == "<fifo>")
            makeFifo(path);
        else if (what.rfind("-> ", 0) != 0 && what.rfind("= ", 0) != 0)
            writeFile(path, what);
    }
    for (const auto &[name, what] : contents) {
        const std::filesystem::path path = pathOf(folder + "/" + name);
        // The target is stored as written, so a relative one counts from the link's own folder; a
        // hard link's name counts from `folder`.
        if (what.rfind("-> ", 0) == 0)
            std::filesystem::create_symlink(pathOf(what.substr(3)), path);
        if (what.rfind("= ", 0) == 0)
            std::filesystem::create_hard_link(pathOf(folder + "/" + what.substr(2)), path);
    }
}

std::vector<std::string> convertEach(const std::vector<std::string> &inputs, const std::string &open,
                                     const std::string &close, const std::vector<std::string> &options,
                                     const std::string &start)
{
    std::string document = start.empty() ? "" : start + "\n";
    // With `open` and `close` both "|", the input ".D" becomes the line "|.D|". An input holding a
    // line end would upset the count below.
    for (const std::string &input : inputs)
        document += open + input + close + "\n";
    ScratchFolder folder;
    writeFile(folder / "in", document);
    std::vector<std::string> args = options;
    args.insert(args.end(), {"in", "out"});
    EXPECT_EQ(runTivlar(args, folder.path()).status, 0);
    std::vector<std::string> outputs;
    std::istringstream converted(readFile(folder / "out"));
    std::string line;
    if (!start.empty())
        std::getline(converted, line);
    while (std::getline(converted, line))
        outputs.push_back(line);
    EXPECT_EQ(outputs.size(), inputs.size());
    // Callers index by input, so the list is made to fit even after a mismatch: missing lines
    // become empty, extra ones are dropped.
    outputs.resize(inputs.size());
    return outputs;
}

std::string readFile(const std::string &path)
{
    // A file that cannot be opened reads as "", just like an empty one; fileExists tells them
    // apart.
    std::ifstream in(pathOf(path), std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

void writeFile(const std::string &path, const std::string &bytes)
{
    // The temporary stream closes at the end of the statement, so the bytes are in the file before
    // a run starts.
    std::ofstream(pathOf(path), std::ios::binary) << bytes;
}

bool fileExists(const std::string &path)
{
    std::error_code error;
    // symlink_status does not follow the link, so a dangling one counts as existing.
    return std::filesystem::exists(std::filesystem::symlink_status(pathOf(path), error));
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
        // For "a<13>", i is 1 and close is 4, so "13" is cut out. Text that does not begin with a
        // number makes stoi throw.
        result += static_cast<char>(std::stoi(notation.substr(i + 1, close - i - 1)));
        i = close;
    }
    return result;
}

std::string notation(const std::string &bytes)
{
    std::string result;
    for (const char c : bytes) {
        // Where char is signed, byte 224 would otherwise print as <-32>.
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
