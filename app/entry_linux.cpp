// The process entry on Linux: hands the installer its arguments with argument 0 in Windows
// form, so that the installer finds its own folder as it would on Windows.
#include "app/setup_main.h"
#include "platform/host.h"

int main(int argc, char** argv) {
    char program[HOST_PATH_MAX];
    if (argc > 0 && host_to_windows_path(argv[0], program, sizeof program) == 0) argv[0] = program;
    return setup_main(argc, argv);
}
