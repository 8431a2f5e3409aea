#include "cli_runner.hpp"

#include <fstream>
#include <iterator>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {
std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// A new empty file under /tmp named after the pattern.
std::string tempFile(std::string pattern) {
    const int fd = mkstemp(pattern.data());
    if (fd >= 0)
        close(fd);
    return pattern;
}
} // namespace

pid_t StartCli(const std::vector<std::string>& args, const std::string& outPath,
               const std::string& errPath) {
    std::vector<std::string> argv = {KORVANE_CLI};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> cargv;
    for (std::string& a : argv)
        cargv.push_back(a.data());
    cargv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, cargv[0], &actions, nullptr, cargv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return rc == 0 ? pid : -1;
}

int WaitCli(pid_t pid) {
    int status = 0;
    if (pid <= 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

CliResult RunCli(const std::vector<std::string>& args) {
    const std::string outName = tempFile("/tmp/korvane-cli-out-XXXXXX");
    const std::string errName = tempFile("/tmp/korvane-cli-err-XXXXXX");
    CliResult r;
    r.exitCode = WaitCli(StartCli(args, outName, errName));
    r.out = slurp(outName);
    r.err = slurp(errName);
    unlink(outName.c_str());
    unlink(errName.c_str());
    return r;
}
