// Starting programs on Linux: a Windows-form program path and one argument string, split by
// the Windows command-line rules, started with or without waiting. The installer's follow-up
// programs are started this way.
#include "platform/host.h"
#include "platform/linux/host_internal.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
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

// Whether the file is a Windows program (it starts with the "MZ" of their header): in a Wine
// prefix, Wine starts those.
bool windows_program(const char* native) {
    if (!host_root_is_prefix()) return false;
    int descriptor = open(native, O_RDONLY | O_CLOEXEC);
    char head[2] = {};
    size_t count = descriptor >= 0 ? host_read_all(descriptor, head, sizeof head) : 0;
    if (descriptor >= 0) close(descriptor);
    return count == 2 && head[0] == 'M' && head[1] == 'Z';
}

// The environment with WINEPREFIX naming the system root, in a buffer from malloc (its strings
// are environ's, and one in `prefix`); null when memory runs out.
char** wine_environment(char* prefix, size_t size) {
    snprintf(prefix, size, "WINEPREFIX=%s", host_root_folder());
    size_t count = 0;
    while (environ[count]) count++;
    char** list = static_cast<char**>(malloc(sizeof(char*) * (count + 2)));
    if (!list) return nullptr;
    size_t used = 0;
    for (size_t i = 0; i < count; i++)
        if (strncmp(environ[i], "WINEPREFIX=", 11) != 0) list[used++] = environ[i];
    list[used++] = prefix;
    list[used] = nullptr;
    return list;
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
    // A Windows program in a prefix goes to Wine: "wine <program> <arguments>".
    int first = windows_program(native) ? 1 : 0;
    char wine_prefix[NATIVE_PATH_MAX + 16];
    char** environment = first ? wine_environment(wine_prefix, sizeof wine_prefix) : environ;
    char* buffer = static_cast<char*>(malloc(length + 1));
    char** vector = static_cast<char**>(malloc(sizeof(char*) * size_t(max_arguments + 3)));
    int count = buffer && vector && environment
                    ? command_line_split(arguments, buffer, length + 1, vector + 1 + first, max_arguments)
                    : -1;
    if (count < 0) {
        free(buffer);
        free(vector);
        if (first) free(environment);
        return host_fail(HOST_ERROR_NO_MEMORY, "cannot split the arguments of %s", program);
    }
    static char wine[] = "wine";
    if (first) vector[0] = wine;
    vector[first] = native;
    vector[count + 1 + first] = nullptr;
    pid_t pid;
    int error = first ? posix_spawnp(&pid, wine, nullptr, nullptr, vector, environment)
                      : posix_spawn(&pid, native, nullptr, nullptr, vector, environ);
    free(buffer);
    free(vector);
    if (first) free(environment);
    if (first && error == ENOENT)
        return host_fail(HOST_ERROR_BAD_EXE, "%s is a Windows program, and Wine, which would start it, is not installed", program);
    if (error != 0) return host_fail_errno(error, program);
    if (wait) return wait_for(pid, exit_status);
    remember_child(pid);
    return 0;
}
