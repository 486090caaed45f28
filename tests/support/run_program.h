// Runs a program of the build with a shell command line and collects what it printed.
#pragma once

#include <stdio.h>
#include <sys/wait.h>

#include <string>

struct ProgramResult {
    int status = -1;    // exit status, or -1 when it did not exit normally
    std::string output; // standard output and standard error together
};

inline ProgramResult run_program(const std::string& command) {
    ProgramResult result;
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (!pipe) return result;
    char buffer[4096];
    size_t got;
    while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0) result.output.append(buffer, got);
    int status = pclose(pipe);
    if (WIFEXITED(status)) result.status = WEXITSTATUS(status);
    return result;
}
