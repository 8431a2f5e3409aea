// Runs korvane-cli as a separate process and collects what it printed.
#pragma once

#include <string>
#include <vector>

#include <sys/types.h>

struct CliResult {
    int exitCode = -1;
    std::string out;
    std::string err;
};

CliResult RunCli(const std::vector<std::string>& args);

// Starts korvane-cli with its stdout and stderr written to the files outPath and errPath; the
// process id, or -1 when it could not be started.
pid_t StartCli(const std::vector<std::string>& args, const std::string& outPath,
               const std::string& errPath);

// Waits for a started korvane-cli: its exit code, or -1 when it did not exit normally.
int WaitCli(pid_t pid);
