/*
 * Converts many files into one folder, and settles every reason to refuse the run before the first
 * file is written. The words of the command line are expanded into names, each name gets its
 * output path in the folder, and files[i] and outputs[i] stay paired from there on. Both lists are
 * checked for clashes on disk and among the output paths; after that each pair goes through
 * convertFile in turn, where a failure is counted and reported but does not stop the rest.
 * Messages written here go to standard error.
 */
#include "output_folder.h"

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "convert_file.h"
#include "distinct_files.h"
#include "platform/platform.h"
#include "report.h"

namespace {

void refuse(const char *message, const std::string &detail)
{
    printUsage();
    complain(message);
    explain(detail.c_str());
}

const char *const sameFile = "\n\aError: two different file names should be given.\n";

// Each file's own output must be another file (the folder is not the
// file's own), and no output may be another of the files, through a link:
// it would be replaced before that file is read. True when all are.
bool outputsAreOtherFiles(const std::vector<const char *> &files, const std::vector<std::string> &outputs)
{
    // Each file against its own output only; on 1 the run ends with no further message from here.
    for (std::size_t i = 0; i < files.size(); ++i) {
        switch (checkDistinctFiles(files[i], outputs[i].c_str())) {
        case -1:
            refuse(sameFile, std::string(files[i]) + " and " + outputs[i] + " are the same file");
            return false;
        case 1:
            return false;
        }
    }
    // Files by device and index, so that an output can be matched against every input, not just
    // its own. With a.rtf and b.rtf given, out/a.rtf may be a hard link to b.rtf: the loop above
    // sees two different files, this one finds b.rtf.
    std::map<std::pair<std::uint64_t, std::uint64_t>, std::size_t> inputs;
    for (std::size_t i = 0; i < files.size(); ++i)
        if (FileIdentity identity; identityOfName(files[i], identity))
            inputs.emplace(std::pair{identity.device, identity.index}, i);
    for (const std::string &output : outputs) {
        FileIdentity identity;
        // An output without an identity, such as one that does not exist yet, can be none of the
        // inputs.
        if (!identityOfName(output.c_str(), identity))
            continue;
        if (const auto input = inputs.find({identity.device, identity.index}); input != inputs.end()) {
            refuse(sameFile, std::string(files[input->second]) + " and " + output + " are the same file");
            return false;
        }
    }
    return true;
}

// Two files of one name would both be written to one output, the second
// replacing the first. True when every output is a name of its own.
bool outputsAreDistinct(const std::vector<const char *> &files, const std::vector<std::string> &outputs)
{
    // Compared by path, since outputs not yet created have no identity: a/x.rtf and b/x.rtf both
    // lead to out/x.rtf.
    std::vector<std::string> paths(outputs.size());
    for (std::size_t i = 0; i < outputs.size(); ++i)
        fullPathOf(outputs[i].c_str(), paths[i]);
    for (std::size_t i = 0; i < paths.size(); ++i)
        for (std::size_t j = i + 1; j < paths.size(); ++j)
            if (paths[i].size() == paths[j].size() && sameFullPath(paths[i], paths[j])) {
                refuse("\n\aError: two files of the same name.\n",
                       std::string(files[i]) + " and " + files[j] + " would both be written to " + outputs[j]);
                return false;
            }
    return true;
}

// Writes "a.rtf: 1 character" for one, and the plural for any other count, 0 included.
void reportConverted(const char *file, std::int64_t characters)
{
    const char *unit = characters == 1 ? " character\n" : " characters\n";
    complain((std::string(file) + ": " + std::to_string(characters) + unit).c_str());
}

// The outcome's name is added only where it differs from the input's, as in "a.rtf: failed:
// out/a.rtf: reason".
void reportFailure(const char *file, const Outcome &outcome)
{
    std::string line = std::string(file) + ": failed: ";
    if (outcome.name != file)
        line += outcome.name + ": ";
    complain((line + outcome.reason + "\n").c_str());
}

} // namespace

int convertIntoFolder(const CommandLine &line)
{
    const char *folder = line.outputFolder;
    if (line.files.empty()) {
        printUsage();
        complain("\n\aError: insufficient number of parameters.\n");
        return 1;
    }
    for (const char *file : line.files)
        if (isStandardStream(file)) {
            refuse("\n\aError: standard input has no name to be given in a folder.\n",
                   "give standard input without -d: tivlar - NAME");
            return 1;
        }
    if (!isExistingFolder(folder)) {
        complain(openError);
        explain(folder, lastError().c_str());
        return 1;
    }
    // Where the shell has not expanded "*.rtf" (Windows), it is done here.
    std::vector<std::string> names;
    for (const char *file : line.files)
        for (std::string &name : filesMatching(file))
            names.push_back(std::move(name));
    // These pointers lead into the strings of `names`, so they are taken only once that list is
    // complete: growing it later could move the strings and leave them dangling.
    std::vector<const char *> files;
    std::vector<std::string> outputs;
    for (const std::string &name : names) {
        files.push_back(name.c_str());
        outputs.push_back(nameInFolder(folder, fileNameOf(name.c_str())));
    }
    if (!outputsAreOtherFiles(files, outputs) || !outputsAreDistinct(files, outputs))
        return 1;

    std::size_t converted = 0, failed = 0;
    for (std::size_t i = 0; i < files.size(); ++i) {
        const char *file = files[i];
        const Outcome outcome =
            convertFile(file, outputs[i].c_str(), file, outputs[i], false, line.unicode, line.devanagari,
                        line.fontOptions || line.fromFont ? &line.fromFontRequest : nullptr, line.devanagariFont);
        if (outcome.message != nullptr) {
            ++failed;
            reportFailure(file, outcome);
        } else {
            ++converted;
            // Quiet drops the notes, warnings and counts of converted files; failures and the
            // closing total are still written.
            if (!line.quiet) {
                for (const std::string &note : outcome.notes)
                    explain(file, note.c_str());
                printWarnings(file, outcome);
                reportConverted(file, outcome.bytesRead);
            }
        }
    }
    complain((std::to_string(converted) + " converted, " + std::to_string(failed) + " failed\n").c_str());
    // Asked for even when files failed, though a failed file then decides the status.
    const int status = consoleStatus();
    return failed > 0 ? 1 : status;
}
