/*
 * Runs a program in a forked child and collects its exit status and output. The child changes
 * folder, sets up its three streams and executes the program, while the parent feeds the input
 * through a pipe, closes it, waits and reads the captures. Output goes to files, so the parent
 * need not drain it while still writing input.
 */
#include "run_process.h"

#include <csignal>
#include <fcntl.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

RunResult runProcess(const std::string &program, const std::vector<std::string> &args, const std::string &folder,
                     const std::optional<std::string> &input, const Redirections &redirect)
{
    // A run that does not read all of its input must not end the test.
    signal(SIGPIPE, SIG_IGN);
    const ScratchFolder captures;
    const std::string outFile = captures / "stdout", errFile = captures / "stderr";
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        throw std::runtime_error("cannot make a pipe");
    const pid_t child = fork();
    if (child == 0) {
        // An ignored signal stays ignored across execv, so the default is restored for the
        // program.
        signal(SIGPIPE, SIG_DFL);
        if (chdir(folder.c_str()) != 0)
            _exit(127);
        const int in = !redirect.inputFrom.empty() ? open(redirect.inputFrom.c_str(), O_RDONLY)
                       : input                     ? pipeEnds[0]
                                                   : open("/dev/null", O_RDONLY);
        // Names resolve in `folder`, since chdir came first. Appending creates nothing: a missing
        // file ends in 127.
        const int out = !redirect.appendTo.empty() ? open(redirect.appendTo.c_str(), O_WRONLY | O_APPEND)
                        : !redirect.outputTo.empty()
                            ? open(redirect.outputTo.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666)
                            : open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (in < 0 || out < 0 || err < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0)
            _exit(127);
        // While the child held this write end, its own standard input would never reach its end.
        close(pipeEnds[1]);
        std::vector<char *> argv{const_cast<char *>(program.c_str())};
        for (const std::string &arg : args)
            argv.push_back(const_cast<char *>(arg.c_str()));
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    // With no reader left here, write fails once the program stops reading, instead of blocking.
    close(pipeEnds[0]);
    const std::string bytes = input.value_or("");
    for (std::size_t done = 0; done < bytes.size();) {
        const ssize_t written = write(pipeEnds[1], bytes.data() + done, bytes.size() - done);
        if (written <= 0)
            break; // the program stopped reading
        done += std::size_t(written);
    }
    // Must precede waitpid: a program reading to the end of its input exits only after this.
    close(pipeEnds[1]);
    int raw = 0;
    waitpid(child, &raw, 0);
    RunResult result;
    // Death by a signal gives -1.
    result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    result.out = readFile(outFile);
    result.err = readFile(errFile);
    return result;
}

std::string consoleText(const std::string &written)
{
    return written;
}

const std::string nullDevice = "/dev/null";

std::string missingFolderReason()
{
    return "No such file or directory";
}
