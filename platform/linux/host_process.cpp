// Starting programs on Linux: a Windows-form program path and one argument string, split by
// the Windows command-line rules, started with or without waiting. The installer's follow-up
// programs are started this way.
#include "platform/host.h"
#include "platform/linux/host_internal.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/command_line.h"

extern char** environ;

namespace {

// Children started without waiting, reaped when they have ended so none is left a zombie.
constexpr int MAX_CHILDREN = 32;
pid_t g_children[MAX_CHILDREN];

void reap_children() {
    for (pid_t& child : g_children)
        if (child > 0 && waitpid(child, nullptr, WNOHANG) == child) child = 0;
}

void remember_child(pid_t pid) {
    for (pid_t& child : g_children)
        if (child == 0) {
            child = pid;
            return;
        }
}

int wait_for(pid_t pid, int* exit_status) {
    int status;
    while (waitpid(pid, &status, 0) < 0)
        if (errno != EINTR) return host_fail_errno(errno, "waiting for a program");
    if (exit_status) *exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return 0;
}

} // namespace

int host_spawn(const char* program, const char* arguments, int wait, int* exit_status) {
    reap_children();
    if (!program) return host_fail(HOST_ERROR_INVALID_ARGUMENT, "no program");
    if (!arguments) arguments = "";
    char native[NATIVE_PATH_MAX];
    if (host_from_windows_path(program, native, sizeof native) != 0) return -1;
    struct stat info;
    if (stat(native, &info) != 0) return host_fail_errno(errno, program);
    if (!S_ISREG(info.st_mode)) return host_fail(HOST_ERROR_ACCESS, "%s is not a file", program);

    // Each argument takes at least one character of the text, so half of it plus one bounds
    // their count; the program itself and the closing null come on top.
    size_t length = strlen(arguments);
    int max_arguments = int(length / 2 + 1);
    char* buffer = static_cast<char*>(malloc(length + 1));
    char** vector = static_cast<char**>(malloc(sizeof(char*) * size_t(max_arguments + 2)));
    int count = buffer && vector ? command_line_split(arguments, buffer, length + 1, vector + 1,
                                                      max_arguments)
                                 : -1;
    if (count < 0) {
        free(buffer);
        free(vector);
        return host_fail(HOST_ERROR_NO_MEMORY, "cannot split the arguments of %s", program);
    }
    vector[0] = native;
    vector[count + 1] = nullptr;
    pid_t pid;
    int error = posix_spawn(&pid, native, nullptr, nullptr, vector, environ);
    free(buffer);
    free(vector);
    if (error != 0) return host_fail_errno(error, program);
    if (wait) return wait_for(pid, exit_status);
    remember_child(pid);
    return 0;
}
