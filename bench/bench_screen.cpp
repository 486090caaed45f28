// The benchmarks' window system (see bench_screen.h).
#include "bench/bench_screen.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "db/file_db.h"
#include "platform/display.h"
#include "wm/wm.h"

namespace {

// A folder with a one-glyph bitmap font, enough for the window system to start.
std::string font_folder() {
    // mkdtemp replaces the XXXXXX in place and creates the folder; if that fails, the run aborts.
    std::string pattern = (std::filesystem::temp_directory_path() / "screen-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) abort();
    std::string font;
    auto put = [&font](uint32_t v) {
        for (int i = 0; i < 4; i++) font += char(v >> (8 * i));
    };
    // The font file is seven 32-bit little-endian words followed by eight 0xFF bytes.
    put(1), put(8), put(1), put(0), put(0), put(8), put(0);
    font += std::string(8, char(0xFF));
    std::ofstream(pattern + "/font0.fon", std::ios::binary) << font;
    return pattern;
}

} // namespace

std::string bench_start_window_system(int32_t flags) {
    std::string folder = font_folder();
    // The font folder goes to fdb_init as its third argument; FDB_NONE aborts.
    if (fdb_init(nullptr, nullptr, folder.c_str()) == FDB_NONE) abort();
    display_select(DISPLAY_HEADLESS, 0);
    wm_set_title(("screen bench " + std::to_string(getpid())).c_str());
    if (wm_init(video_modes[VIDEO_MODE_640X480].set_up, flags) != WM_OK) abort();
    return folder;
}

void bench_stop_window_system(const std::string& folder) {
    // Stops in the reverse order of the start: first the window system, then the databases, and
    // finally the folder is removed.
    wm_exit();
    fdb_close_all();
    std::filesystem::remove_all(folder);
}
