// Free-space figures for tests that cannot fill a real disk: a figure set in the process
// (host_set_free_space_override; the testing variants of the programs set it from their
// environment) stands in for a drive's own, and the bytes written against it use it up. Each
// host's drive service reads the figure; the Linux stream wrapper counts the writes.
#include "platform/host.h"
#include "platform/host_fail.h"

#include <cctype>

namespace {

constexpr int DRIVE_COUNT = 26;

bool g_override_set[DRIVE_COUNT];
uint64_t g_override_bytes[DRIVE_COUNT];
// Bytes written through host streams to a drive since its figure was set.
uint64_t g_written[DRIVE_COUNT];

int letter_index(char letter) {
    int lower = tolower(static_cast<unsigned char>(letter));
    return lower >= 'a' && lower <= 'z' ? lower - 'a' : -1;
}

// The figure that stands in for the drive's own, when one was set.
bool free_space_figure(int index, uint64_t* bytes) {
    if (!g_override_set[index]) return false;
    *bytes = g_override_bytes[index];
    return true;
}

} // namespace

bool host_free_space_figure(char letter, uint64_t* bytes) {
    int index = letter_index(letter);
    uint64_t figure;
    if (index < 0 || !free_space_figure(index, &figure)) return false;
    *bytes = figure > g_written[index] ? figure - g_written[index] : 0;
    return true;
}

int host_set_free_space_override(char letter, int64_t bytes) {
    int index = letter_index(letter);
    if (index < 0) return host_fail(HOST_ERROR_INVALID_DRIVE, "no drive letter: %c", letter);
    g_override_set[index] = bytes >= 0;
    g_override_bytes[index] = bytes >= 0 ? uint64_t(bytes) : 0;
    g_written[index] = 0;
    return 0;
}

bool host_free_space_limited(char letter) {
    int index = letter_index(letter);
    uint64_t figure;
    return index >= 0 && free_space_figure(index, &figure);
}

int host_free_space_take(char letter, size_t bytes) {
    int index = letter_index(letter);
    uint64_t figure;
    if (index < 0 || !free_space_figure(index, &figure)) return 0;
    if (figure < g_written[index] || figure - g_written[index] < bytes) return -1;
    g_written[index] += bytes;
    return 0;
}
