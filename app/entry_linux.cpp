// The process entry on Linux: takes the start-up lock that keeps a second copy from running,
// and hands the installer its arguments with argument 0 as the program's full Windows path, so
// that the installer finds its own folder as it would on Windows.
#include <cstdio>

#include "app/setup_main.h"
#include "app/unattended.h"
#include "platform/host.h"

int main(int argc, char** argv) {
    if (host_lock_create("TYV95MUTEX") < 0) {
        // A second copy ends silently; a script that asked for an unattended installation is
        // told why nothing happened.
        if (!unattended_requested(argc, argv)) return 0;
        fprintf(stderr, "Another installation is running.\n");
        return UNATTENDED_NOTHING;
    }
    char program[HOST_PATH_MAX];
    if (argc > 0 && host_program_path(argv[0], program, sizeof program) == 0) argv[0] = program;
    return setup_main(argc, argv);
}
