// The scripted tests' program: the demo scene (demo_scene.h) on the display and with the
// recorded input the command line names, as the installer takes them ("/video=headless",
// "/play=FILE", "/record=FILE", "/window"), and "/layout=N" for the keyboard layout. It reads
// its font from the current folder and prints what input_get returned on standard output.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

#include "tests/wm/programs/demo_scene.h"
#include "wm/keyboard.h"
#include "wm/shell.h"
#include "wm/wm.h"

namespace {

int run(int count, char** vector) {
    int layout = 0;
    for (int i = 1; i < count; i++)
        if (strncmp(vector[i], "/layout=", 8) == 0) layout = atoi(vector[i] + 8);
    wm_set_title(("input demo " + std::to_string(getpid())).c_str());
    int code = wm_init(video_modes[VIDEO_MODE_640X480].set_up, WM_INIT_BACK_BUFFER);
    if (code != WM_OK) {
        fprintf(stderr, "The window system did not start (%d).\n", code);
        return 1;
    }
    kb_select_layout(layout);
    int status = demo_scene_build() == 0 ? demo_scene_run(stdout, 0) : 1;
    wm_exit();
    return status;
}

} // namespace

int main(int argc, char** argv) { return shell_entry(argc, argv, run); }
