// The screen checks as a command for tests that run a program elsewhere (the Windows build
// under Wine): its dumps against the manifest of expected screens, and an X screenshot of its
// real window against a dump.
//   screen_check NAME DUMP.bmp           exit 0 when the dump matches the manifest's NAME
//   screen_check --shot SHOT.xwd DUMP.bmp exit 0 when the screenshot shows the dumped frame
// Anything else exits 1 with what differs on standard error (2: bad usage or unreadable files).
#include <cstdio>
#include <cstring>
#include <string>

#include "tests/support/xwd_read.h"
#include "tests/wm/screen_manifest.h"

namespace {

uint32_t shown(const uint8_t* entry) {
    uint32_t rgb = 0;
    for (int c = 0; c < 3; c++) rgb = rgb << 8 | uint32_t(entry[c] << 2 | entry[c] >> 4);
    return rgb;
}

int differing_pixels(const XwdPicture& shot, const screen_frame& frame, int left, int top, int limit) {
    int wrong = 0;
    for (int y = 0; y < frame.height && wrong < limit; y++)
        for (int x = 0; x < frame.width && wrong < limit; x++)
            if (shot.at(left + x, top + y) != shown(&frame.palette[3 * frame.pixels[size_t(y) * frame.width + x]]))
                wrong++;
    return wrong;
}

// The frame is looked for at every place of the screenshot where it fits (a window may sit
// anywhere); it must be there pixel for pixel, in the palette's colours widened to 8 bits.
int check_shot(const char* shot_path, const char* dump_path) {
    XwdPicture shot;
    screen_frame frame;
    if (!xwd_read(shot_path, &shot)) {
        fprintf(stderr, "%s: not a screenshot xwd wrote\n", shot_path);
        return 2;
    }
    if (!screen_frame_read_bmp(dump_path, &frame)) {
        fprintf(stderr, "%s: not a screen dump\n", dump_path);
        return 2;
    }
    int best = -1, best_x = 0, best_y = 0;
    for (int top = 0; top + frame.height <= shot.height; top++)
        for (int left = 0; left + frame.width <= shot.width; left++) {
            if (shot.at(left, top) != shown(&frame.palette[3 * frame.pixels[0]])) continue;
            int wrong = differing_pixels(shot, frame, left, top, best < 0 ? frame.width * frame.height : best);
            if (best < 0 || wrong < best) best = wrong, best_x = left, best_y = top;
            if (best == 0) return 0;
        }
    if (best < 0)
        fprintf(stderr, "the %d x %d frame is nowhere on the %d x %d screenshot\n", frame.width, frame.height,
                shot.width, shot.height);
    else
        fprintf(stderr, "the screenshot differs from the dump in %d pixels (frame at %d, %d)\n", best, best_x,
                best_y);
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 4 && strcmp(argv[1], "--shot") == 0) return check_shot(argv[2], argv[3]);
    if (argc != 3 || argv[1][0] == '-') {
        fprintf(stderr, "usage: screen_check NAME DUMP.bmp | screen_check --shot SHOT.xwd DUMP.bmp\n");
        return 2;
    }
    std::string problem = screen_manifest_check(argv[1], argv[2]);
    if (problem.empty()) return 0;
    fprintf(stderr, "%s\n", problem.c_str());
    return 1;
}
