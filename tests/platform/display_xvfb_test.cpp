// The SDL display in a real X window: under Xvfb (where it is installed) the installer's frame
// is shown windowed at the largest whole scale, a screenshot of the X screen is taken with
// xwd, and every sampled frame pixel must appear as a scale x scale block of its colour.
#include <SDL.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/display.h"
#include "tests/support/temp_dir.h"
#include "tests/support/xwd_read.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
// The X and D-Bus client libraries keep caches they never free; what is allocated while the
// real window is up is left out of the leak check.
#define LEAK_CHECK_OFF() __lsan_disable()
#define LEAK_CHECK_ON() __lsan_enable()
#else
#define LEAK_CHECK_OFF()
#define LEAK_CHECK_ON()
#endif

namespace {

constexpr int FRAME_WIDTH = 640;
constexpr int FRAME_HEIGHT = 480;

bool have_program(const char* name) {
    std::string command = std::string("command -v ") + name + " >/dev/null 2>&1";
    return system(command.c_str()) == 0;
}

// Starts Xvfb on a free display number; returns its process id and the number. The pipe
// on which Xvfb reports the number stays open (in `channel`) until the server has ended: it
// fails when it cannot finish writing there.
pid_t start_xvfb(int* display_number, int* channel_out) {
    int channel[2];
    if (pipe(channel) != 0) return -1;
    pid_t pid = fork();
    if (pid == 0) {
        close(channel[0]);
        std::string fd = std::to_string(channel[1]);
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1400x1100x24", "-nolisten", "tcp",
               static_cast<char*>(nullptr));
        _exit(127);
    }
    close(channel[1]);
    *channel_out = channel[0];
    std::string text;
    char c;
    while (read(channel[0], &c, 1) == 1 && c != '\n') text += c;
    if (text.empty()) {
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
        close(channel[0]);
        return -1;
    }
    *display_number = atoi(text.c_str());
    return pid;
}

// The test frame: 8 x 8 blocks of indices 2 to 255; pixel (0, 0) alone is index 1, pure red.
uint8_t frame_index(int x, int y) {
    if (x == 0 && y == 0) return 1;
    return uint8_t(2 + (x / 8 + y / 8 * 80) % 254);
}

void palette_entry(int index, uint8_t rgb[3]) {
    if (index == 1) {
        rgb[0] = 63, rgb[1] = 0, rgb[2] = 0;
        return;
    }
    rgb[0] = uint8_t(index & 63);
    rgb[1] = uint8_t((index >> 6) * 20);
    rgb[2] = uint8_t((index * 5) & 63);
}

uint32_t shown(const uint8_t rgb[3]) {
    uint32_t out = 0;
    for (int c = 0; c < 3; c++) out = out << 8 | uint32_t(rgb[c] << 2 | rgb[c] >> 4);
    return out;
}

} // namespace

TEST(SdlDisplayXvfb, ScreenshotShowsTheFrameAtItsScale) {
    if (!have_program("Xvfb") || !have_program("xwd")) GTEST_SKIP() << "Xvfb or xwd is not installed";
    int number = 0, channel = -1;
    pid_t server = start_xvfb(&number, &channel);
    ASSERT_GT(server, 0) << "Xvfb did not start";
    std::string display_name = ":" + std::to_string(number);
    setenv("DISPLAY", display_name.c_str(), 1);
    setenv("SDL_VIDEODRIVER", "x11", 1);
    // The software renderer: the GL drivers of a machine without a graphics card leave
    // allocations behind that the leak checker reports.
    setenv("SDL_RENDER_DRIVER", "software", 1);

    LEAK_CHECK_OFF();
    display_select(DISPLAY_SDL, DISPLAY_WINDOWED);
    bool started = display_start() == 0 && display_open(FRAME_WIDTH, FRAME_HEIGHT, 8) == 0;
    TempDir dir;
    std::string shot = dir.file("screen.xwd");
    if (started) {
        uint8_t palette[768];
        for (int i = 0; i < 256; i++) palette_entry(i, palette + 3 * i);
        display_set_palette(palette, 0, 256);
        std::vector<uint8_t> frame(FRAME_WIDTH * FRAME_HEIGHT);
        for (int y = 0; y < FRAME_HEIGHT; y++)
            for (int x = 0; x < FRAME_WIDTH; x++) frame[size_t(y) * FRAME_WIDTH + x] = frame_index(x, y);
        display_copy(frame.data(), FRAME_WIDTH, 0, 0, FRAME_WIDTH, FRAME_HEIGHT);
        // Let the window be mapped, then show the frame again in case the first present came early.
        for (int i = 0; i < 10; i++) {
            display_pump();
            display_present();
            SDL_Delay(50);
        }
        display_set_palette(palette, 0, 256);
        display_present();
        SDL_Delay(200);
        std::string command = "xwd -root -silent -display " + display_name + " -out " + shot;
        EXPECT_EQ(system(command.c_str()), 0);
    }
    display_stop();
    LEAK_CHECK_ON();
    kill(server, SIGTERM);
    waitpid(server, nullptr, 0);
    close(channel);
    ASSERT_TRUE(started) << SDL_GetError();

    XwdPicture screen;
    ASSERT_TRUE(xwd_read(shot, &screen));
    ASSERT_EQ(screen.width, 1400);
    // The frame's top-left pixel is the only pure red one.
    int origin_x = -1, origin_y = -1;
    for (int y = 0; y < screen.height && origin_x < 0; y++)
        for (int x = 0; x < screen.width; x++)
            if (screen.at(x, y) == 0xFF0000) {
                origin_x = x;
                origin_y = y;
                break;
            }
    ASSERT_GE(origin_x, 0) << "the frame is not on the screen";
    int scale = 0;
    while (origin_x + scale < screen.width && screen.at(origin_x + scale, origin_y) == 0xFF0000) scale++;
    EXPECT_EQ(scale, 2) << "largest whole scale of 640 x 480 inside 1400 x 1100";
    ASSERT_LE(origin_x + FRAME_WIDTH * scale, screen.width);
    ASSERT_LE(origin_y + FRAME_HEIGHT * scale, screen.height);
    int wrong = 0;
    for (int y = 0; y < FRAME_HEIGHT; y += 7)
        for (int x = 0; x < FRAME_WIDTH; x += 5) {
            uint8_t rgb[3];
            palette_entry(frame_index(x, y), rgb);
            for (int dy = 0; dy < scale; dy++)
                for (int dx = 0; dx < scale; dx++)
                    if (screen.at(origin_x + x * scale + dx, origin_y + y * scale + dy) != shown(rgb)) wrong++;
        }
    EXPECT_EQ(wrong, 0);
}

namespace {

bool mapped(const char* name) {
    FILE* maps = fopen("/proc/self/maps", "r");
    if (!maps) return false;
    char line[1024];
    bool found = false;
    while (!found && fgets(line, sizeof line, maps)) found = strstr(line, name) != nullptr;
    fclose(maps);
    return found;
}

} // namespace

// Without SDL_RENDER_DRIVER the display chooses: Xvfb offers no direct rendering, so no GL
// driver (Mesa's software rasteriser and LLVM, some 100 MB) is loaded for one picture; the
// software renderer shows it, and a present after a change of some rows shows those rows
// (the window keeps the rest).
TEST(SdlDisplayXvfb, NoEmulatedGpuIsLoadedAndChangedRowsAloneReachTheWindow) {
    if (!have_program("Xvfb") || !have_program("xwd")) GTEST_SKIP() << "Xvfb or xwd is not installed";
    int number = 0, channel = -1;
    pid_t server = start_xvfb(&number, &channel);
    ASSERT_GT(server, 0) << "Xvfb did not start";
    std::string display_name = ":" + std::to_string(number);
    setenv("DISPLAY", display_name.c_str(), 1);
    setenv("SDL_VIDEODRIVER", "x11", 1);
    unsetenv("SDL_RENDER_DRIVER");

    LEAK_CHECK_OFF();
    display_select(DISPLAY_SDL, DISPLAY_WINDOWED);
    bool started = display_start() == 0 && display_open(FRAME_WIDTH, FRAME_HEIGHT, 8) == 0;
    TempDir dir;
    std::string shot = dir.file("screen.xwd");
    bool gl_loaded = true;
    if (started) {
        uint8_t palette[768];
        for (int i = 0; i < 256; i++) palette_entry(i, palette + 3 * i);
        display_set_palette(palette, 0, 256);
        std::vector<uint8_t> frame(FRAME_WIDTH * FRAME_HEIGHT);
        for (int y = 0; y < FRAME_HEIGHT; y++)
            for (int x = 0; x < FRAME_WIDTH; x++) frame[size_t(y) * FRAME_WIDTH + x] = frame_index(x, y);
        display_copy(frame.data(), FRAME_WIDTH, 0, 0, FRAME_WIDTH, FRAME_HEIGHT);
        for (int i = 0; i < 10; i++) {
            display_pump();
            display_present();
            SDL_Delay(50);
        }
        display_set_palette(palette, 0, 256);
        display_present();
        // Ten rows become index 1 (pure red); only they are presented.
        std::vector<uint8_t> band(FRAME_WIDTH * 10, 1);
        display_copy(band.data(), FRAME_WIDTH, 0, 200, FRAME_WIDTH, 10);
        display_present();
        SDL_Delay(200);
        std::string command = "xwd -root -silent -display " + display_name + " -out " + shot;
        EXPECT_EQ(system(command.c_str()), 0);
        gl_loaded = mapped("swrast_dri") || mapped("libLLVM") || mapped("libGLX_mesa");
    }
    display_stop();
    LEAK_CHECK_ON();
    kill(server, SIGTERM);
    waitpid(server, nullptr, 0);
    close(channel);
    ASSERT_TRUE(started) << SDL_GetError();
    EXPECT_FALSE(gl_loaded) << "a GL driver was loaded for the picture";

    XwdPicture screen;
    ASSERT_TRUE(xwd_read(shot, &screen));
    // The frame's top-left pixel is the first pure red one (index 1, as the band is).
    int origin_x = -1, origin_y = -1;
    for (int y = 0; y < screen.height && origin_x < 0; y++)
        for (int x = 0; x < screen.width; x++)
            if (screen.at(x, y) == 0xFF0000) {
                origin_x = x;
                origin_y = y;
                break;
            }
    ASSERT_GE(origin_x, 0) << "the frame is not on the screen";
    const int scale = 2;
    int wrong = 0;
    for (int y = 180; y < 230; y++)
        for (int x = 0; x < FRAME_WIDTH; x += 3) {
            uint8_t rgb[3];
            palette_entry(y >= 200 && y < 210 ? 1 : frame_index(x, y), rgb);
            if (screen.at(origin_x + x * scale, origin_y + y * scale) != shown(rgb)) wrong++;
        }
    EXPECT_EQ(wrong, 0);
}
