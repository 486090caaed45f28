// The process entry on Linux: the application shell takes the start-up lock that keeps a
// second copy from running and reads the display options, then the installer gets its
// arguments with argument 0 as the program's full Windows path, so that it finds its own
// folder as it would on Windows.
#include <cstdio>

#include "app/setup_main.h"
#include "app/unattended.h"
#include "platform/host.h"
#include "wm/shell.h"

namespace {

int run_setup(int argc, char** argv) {
    char program[HOST_PATH_MAX];
    if (argc > 0 && host_program_path(argv[0], program, sizeof program) == 0) argv[0] = program;
    return setup_main(argc, argv);
}

} // namespace

int main(int argc, char** argv) {
    // A preview leaves the machine as it was: whatever the host layer makes on the way (the
    // root's drive folders, the start-up lock) goes into a root of its own, removed at the end.
    if (setup_preview_requested(argc, argv) && host_use_scratch_root() != 0) {
        fprintf(stderr, "No temporary folder for the preview: %s\n", host_last_error_text());
        return 1;
    }
    int status = shell_entry(argc, argv, run_setup);
    if (status != SHELL_REFUSED) return status;
    // A second copy ends silently; a script that asked for an unattended installation is
    // told why nothing happened.
    if (!unattended_requested(argc, argv)) return 0;
    fprintf(stderr, "Another installation is running.\n");
    return UNATTENDED_NOTHING;
}
