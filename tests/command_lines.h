// Command lines run against the built program, a row each: the folder's
// files before, the arguments, standard input, and everything the run
// leaves: standard output, standard error, exit status, the folder's files.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <ostream>
#include <regex>
#include <string>
#include <vector>

#include "run_tivlar.h"

// Replays table rows as real runs of the program and compares the outcome with what each row
// states, and reads the manual's tables into lists of words. For a row, runCommandLine builds a
// folder, substitutes its path into the arguments, runs the program there, then compares both
// outputs, the status and the folder. Since the running time varies, report builds the expected
// text with a placeholder and withoutTime puts the same placeholder into the actual text, so the
// two must keep identical spacing. readManualTables works separately from the rows, with quoted
// splitting the cells it finds.
struct CommandLineCase {
    const char *name;
    Contents before;               // the folder before the run (run_tivlar.h's notation)
    std::vector<std::string> args; // "{}" stands for the folder's full path
    std::string stdinBytes;
    std::string out; // standard output, the report's time written as "T"
    std::string err; // standard error, the same
    int status;
    Contents after; // everything the folder holds afterwards
    Redirections redirect = {};
};

// GoogleTest finds this overload through the row's type and prints the name in its messages in
// place of its default rendering of the whole struct.
inline void PrintTo(const CommandLineCase &row, std::ostream *out)
{
    *out << row.name;
}

// The report of a run that read `count` bytes, its time shown as "T".
inline std::string report(long long count)
{
    // The line up to "sec" must match the replacement in withoutTime character for character, or
    // every row expecting a report fails.
    return "Time used:                      T sec\nNumber of processed characters: " + std::to_string(count) + "\n";
}

// Text without a matching time line comes back unchanged, so it can be applied to either stream
// whether or not a report was written there.
inline std::string withoutTime(const std::string &console)
{
    // The pattern is strict on purpose of comparison: exactly 22 spaces, a decimal comma and two
    // decimals. "0,03 sec" after those spaces becomes "T sec", while "0.03 sec" or another column
    // width stays as it is and shows up as a difference.
    static const std::regex time("Time used: {22}[0-9]+,[0-9]{2} sec");
    return std::regex_replace(console, time, "Time used:                      T sec");
}

inline void runCommandLine(const CommandLineCase &row)
{
    ScratchFolder folder;
    makeContents(folder.path(), row.before);
    const auto inFolder = [&folder](std::string text) {
        // Only the first "{}" in a text is replaced; a second one would stay literally. The
        // expected outputs pass through here too, so a row can expect a message that names the
        // folder.
        if (const std::size_t at = text.find("{}"); at != std::string::npos)
            text.replace(at, 2, folder.path());
        return text;
    };
    std::vector<std::string> args;
    for (const std::string &arg : row.args)
        args.push_back(inFolder(arg));
    // The folder must be filled before this call and read after it, as the comparison below is of
    // what the run left behind.
    const RunResult run = runTivlar(args, folder.path(), row.stdinBytes, row.redirect);
    // The checks from here on are non-fatal, so one run of a row reports every difference in
    // output, status and files together.
    EXPECT_EQ(notation(withoutTime(run.out)), notation(inFolder(row.out)));
    EXPECT_EQ(notation(withoutTime(run.err)), notation(inFolder(row.err)));
    EXPECT_EQ(run.status, row.status);
    const Contents after = contentsOf(folder.path());
    // The folder is compared in both directions: this loop finds files that are missing or differ,
    // the next one finds extra files. A row must therefore also list in `after` the input files
    // that remain.
    for (const auto &[name, bytes] : row.after) {
        const auto found = after.find(name);
        if (found == after.end())
            ADD_FAILURE() << name << " is missing";
        else
            EXPECT_EQ(notation(found->second), notation(bytes)) << name;
    }
    for (const auto &[name, bytes] : after)
        if (!row.after.contains(name))
            ADD_FAILURE() << name << " should not be there: " << notation(bytes);
}

// The texts the program writes.
inline const std::string twoNames = "\n\aError: two different file names should be given.\n";
// Opening and closing share this text, so a row expecting it cannot tell the two failures apart by
// the message alone.
inline const std::string openError = "\n\nError while opening or closing a file.\n";
inline const std::string ioError = "\n\nError while reading or writing a file.\n";
// The help text: the usage text with the options after its first lines.
inline const std::string help = "Converts a specially coded text into a text with appropriate\n"
                                "ASCII codes for use with a Pradix-coded diacritical font.\n\n"
                                "Usage:\n   tivlar <input_file_name> <output_file_name>\n\n"
                                "   tivlar [option]... <input_file_name> <output_file_name>\n"
                                "   tivlar [option]... -d <output_folder> <input_file_name>...\n\n"
                                "A file name - stands for standard input or standard output.\n"
                                "Options:\n"
                                "   -u, --unicode   write the converted letters in Unicode: UTF-8 text, or\n"
                                "                   RTF Unicode escapes where the input is RTF, or the\n"
                                "                   letters themselves in a Word or LibreOffice document\n"
                                "   --devanagari, --devanagari=marked\n"
                                "                   write every coded region in Devanagari, or only those\n"
                                "                   that begin with = (a text written as with -u)\n"
                                "   --devanagari-font NAME\n"
                                "                   the font of the Devanagari in RTF, .docx and .odt\n"
                                "                   (default: Mangal)\n"
                                "   -d, --output-dir FOLDER\n"
                                "                   convert every file named into FOLDER, each under its own\n"
                                "                   name; a line on each, and the count at the end\n"
                                "   --from-font     decode a document in the diacritical font's codes back to\n"
                                "                   Unicode: a text to UTF-8; in RTF, .docx and .odt the text\n"
                                "                   set in that font\n"
                                "   --font NAME     the diacritical font, as the font table names it (may be\n"
                                "                   given more than once; default: the one symbol-charset font);\n"
                                "                   with -u, the font whose entries become the Unicode font\n"
                                "   --unicode-font NAME\n"
                                "                   the font that replaces it (default: the document's default\n"
                                "                   font, or Times New Roman)\n"
                                "   -q, --quiet     no banner and no report\n"
                                "   -h, --help      this text\n"
                                "   -V, --version   the program's name and version\n"
                                "   --              the end of the options: a name after it may begin with -\n\n"
                                "Please see the accompanying manual for details about data entry.\n"
                                "\n";

// The rows of frontend_test.cpp, and those only a POSIX system can run.
const std::vector<CommandLineCase> &commandLines();
const std::vector<CommandLineCase> &posixCommandLines();

// The manual's tables of options and of messages, read from the manual.
struct ManualTables {
    // Both lists keep the manual's order and any repeats, and a cell with two quoted words adds
    // two entries.
    std::vector<std::string> options;  // each option as written: -q, --quiet, ...
    std::vector<std::string> messages; // each message the table names
};

// The words between backticks in a Markdown table cell.
inline std::vector<std::string> quoted(const std::string &cell)
{
    std::vector<std::string> words;
    // For a cell holding `-q`, `--quiet` the first pair is at 0 and 3 and gives -q; the search
    // resumes at 4, finds the pair at 6 and 14 and gives --quiet.
    for (std::size_t open = cell.find('`'); open != std::string::npos; open = cell.find('`', open)) {
        const std::size_t close = cell.find('`', open + 1);
        // A backtick without a partner ends the search, and the words found before it are kept.
        if (close == std::string::npos)
            break;
        words.push_back(cell.substr(open + 1, close - open - 1));
        open = close + 1;
    }
    return words;
}

inline ManualTables readManualTables()
{
    std::ifstream file(std::string(TIVLAR_SOURCE_DIR) + "/docs/manual.md");
    // This does not stop the function: with no file the loop reads nothing and both lists come
    // back empty.
    EXPECT_TRUE(file.good()) << "docs/manual.md is missing";
    ManualTables tables;
    std::string header;
    for (std::string line; std::getline(file, line);) {
        // Any line not starting with a bar ends the current table, so the next line that does is
        // taken as a new header. Two tables need such a line between them.
        if (line.empty() || line[0] != '|') {
            header.clear();
        } else if (header.empty()) {
            // An empty header means no table is open; the first bar line is stored here and
            // decides below which list the rows feed.
            header = line;
        } else if (line.rfind("|---", 0) != 0) {
            // Takes the first cell without its padding: in "| `-q` | quiet |" the next " |" is at
            // 6, so 4 characters from 2 give `-q` with its backticks. The row must begin with a
            // bar and one space, and the cell cannot itself contain " |".
            const std::string first = line.substr(2, line.find(" |", 2) - 2);
            if (header.rfind("| Option |", 0) == 0)
                for (const std::string &option : quoted(first))
                    tables.options.push_back(option);
            // The header's first column must read exactly like this; rows of tables with other
            // headers are passed over.
            if (header.rfind("| Message |", 0) == 0)
                for (const std::string &message : quoted(first))
                    tables.messages.push_back(message);
        }
    }
    return tables;
}

