#include "run_process.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

RunResult runProcess(const std::string &program, const std::vector<std::string> &args, const std::string &folder,
                     const std::optional<std::string> &input)
{
    const std::string outFile = folder + "/.stdout", errFile = folder + "/.stderr", inFile = folder + "/.stdin";
    if (input)
        writeFile(inFile, *input);
    const pid_t child = fork();
    if (child == 0) {
        if (chdir(folder.c_str()) != 0)
            _exit(127);
        const int in = open(input ? inFile.c_str() : "/dev/null", O_RDONLY);
        const int out = open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (in < 0 || out < 0 || err < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0)
            _exit(127);
        std::vector<char *> argv{const_cast<char *>(program.c_str())};
        for (const std::string &arg : args)
            argv.push_back(const_cast<char *>(arg.c_str()));
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    int raw = 0;
    waitpid(child, &raw, 0);
    RunResult result;
    result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    result.out = readFile(outFile);
    result.err = readFile(errFile);
    remove(outFile.c_str());
    remove(errFile.c_str());
    if (input)
        remove(inFile.c_str());
    return result;
}

std::string consoleText(const std::string &written)
{
    return written;
}
