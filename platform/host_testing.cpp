// The testing variant's seams, linked into the test builds of the programs only: free-space
// figures and injected faults taken from the environment (platform/host_testing.h describes
// the variables). Nothing here is part of a shipped program.
#include "platform/host_testing.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/host.h"

namespace {

constexpr int MAX_FAULTS = 16;
// 128 plus 9, the signal number of SIGKILL, so a test sees the same status as for a process killed
// from outside.
constexpr int KILLED_STATUS = 137;  // what a shell reports for a process ended by SIGKILL
// Marks a fault that ends the process in on_operation instead of failing the operation.
constexpr int KILL = -1;

struct fault {
    long operation;  // 1 for the first mutating operation of the run
    int error;       // HOST_ERROR_*, or KILL
};

fault g_faults[MAX_FAULTS];
int g_fault_count;
// Operations that reached the hook since the environment was last read; the first one is 1.
long g_operations;
bool g_trace;
// Empty when no count file is asked for; write_count then does nothing.
char g_count_file[4096];

int letter_index(char letter) {
    int lower = tolower(static_cast<unsigned char>(letter));
    return lower >= 'a' && lower <= 'z' ? lower - 'a' : -1;
}

bool separator(char c) { return c == ',' || c == ';' || c == ' '; }

// "C=150000000,D=0": each well-formed entry becomes the drive's figure; others are skipped.
void read_free_space(const char* text) {
    while (text && *text) {
        while (separator(*text))
            text++;
        int index = letter_index(*text);
        // An entry needs a letter, '=' and a digit: "C=-5" and "CD=1" are skipped.
        if (index >= 0 && text[1] == '=' && isdigit(static_cast<unsigned char>(text[2]))) {
            char* end;
            errno = 0;
            unsigned long long value = strtoull(text + 2, &end, 10);
            // A value followed by other characters ("C=12x") or above INT64_MAX is skipped too.
            if (errno == 0 && (*end == 0 || separator(*end)) && value <= uint64_t(INT64_MAX))
                host_set_free_space_override(*text, int64_t(value));
        }
        while (*text && !separator(*text))
            text++;
    }
}

int fault_kind(const char* name, size_t length) {
    static const struct {
        const char* name;
        int error;
    } KINDS[] = {{"enospc", HOST_ERROR_DISK_FULL}, {"eio", HOST_ERROR_IO},
                 {"eacces", HOST_ERROR_ACCESS}, {"kill", KILL}};
    for (const auto& kind : KINDS)
        if (strlen(kind.name) == length && memcmp(kind.name, name, length) == 0) return kind.error;
    return HOST_ERROR_NONE;
}

// "12:eio,30:kill".
void read_faults(const char* text) {
    g_fault_count = 0;
    while (text && *text && g_fault_count < MAX_FAULTS) {
        char* end;
        long operation = strtol(text, &end, 10);
        // For "12:eio,30:kill", strtol gives 12 with `end` at ':', and strcspn gives 3 for "eio".
        size_t length = *end == ':' ? strcspn(end + 1, ",") : 0;
        int error = length ? fault_kind(end + 1, length) : HOST_ERROR_NONE;
        // Operation numbers below 1 and unknown kinds are dropped without complaint.
        if (operation > 0 && error != HOST_ERROR_NONE)
            g_faults[g_fault_count++] = {operation, error};
        // Only commas part fault entries, unlike the free-space list.
        text = strchr(text, ',');
        if (text) text++;
    }
}

int on_operation(host_op_kind kind, const char* what) {
    g_operations++;
    if (g_trace)
        fprintf(stderr, "host operation %ld: kind %d, %s\n", g_operations, int(kind),
                what ? what : "");
    // When two entries name the same operation, only the first is used.
    for (int i = 0; i < g_fault_count; i++) {
        if (g_faults[i].operation != g_operations) continue;
        // _Exit runs no atexit handlers, so write_count writes no count for a killed run.
        if (g_faults[i].error == KILL) _Exit(KILLED_STATUS);
        return g_faults[i].error;
    }
    return HOST_ERROR_NONE;
}

void write_count() {
    if (!g_count_file[0]) return;
    if (FILE* file = fopen(g_count_file, "w")) {
        fprintf(file, "%ld\n", g_operations);
        fclose(file);
    }
}

// The static object reads the environment before main and registers write_count for a normal exit.
struct reader {
    reader() {
        host_testing_read_environment();
        atexit(write_count);
    }
} g_reader;

} // namespace

long host_testing_operations() { return g_operations; }

void host_testing_read_environment() {
    read_free_space(getenv("SETUP_FREE_SPACE"));
    read_faults(getenv("SETUP_FAULT"));
    const char* count_file = getenv("SETUP_FAULT_COUNT");
    snprintf(g_count_file, sizeof g_count_file, "%s", count_file ? count_file : "");
    g_trace = getenv("SETUP_FAULT_TRACE") != nullptr;
    g_operations = 0;
    // Without faults, a count file or tracing, no hook is set and host_op_begin only counts.
    host_set_op_hook(g_fault_count > 0 || g_count_file[0] || g_trace ? on_operation : nullptr);
}
