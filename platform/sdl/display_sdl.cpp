// The SDL2 display: one window showing the 8-bit frame through a streaming texture, scaled by a
// whole factor with its aspect kept (black borders), on the whole desktop or in a window
// (Alt+Enter switches). SDL cannot show an 8-bit frame itself, so the changed rows are
// converted through a 256-entry table built from the palette. Keys are reported as PC set-1
// scan codes, the pointer in frame coordinates; the mouse is never grabbed. The renderer is
// chosen for what the picture needs (see choose_renderer), and a thread with nothing to do
// sleeps in SDL's waiting call (sdl_wait_event).
#include <SDL.h>
#include <SDL_syswm.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/display_internal.h"
#include "platform/sdl_keymap.h"

namespace {

// SDL is loaded when the screen is first asked for, not when the program starts: an unattended
// installation never needs it, and loading it with the fifty libraries it depends on (sound,
// X11, Wayland) was most of what starting the program cost. The functions this display calls
// are looked up once, into `sdl`; a machine without SDL has no screen, as one without a display.
#define SDL_CALLS(X) \
    X(SDL_CreateRenderer) X(SDL_CreateTexture) X(SDL_CreateWindow) X(SDL_Delay) \
    X(SDL_DestroyRenderer) X(SDL_DestroyTexture) X(SDL_DestroyWindow) X(SDL_DisableScreenSaver) \
    X(SDL_GL_GetProcAddress) X(SDL_GetCurrentVideoDriver) X(SDL_GetDesktopDisplayMode) \
    X(SDL_GetDisplayUsableBounds) X(SDL_GetHint) X(SDL_GetModState) X(SDL_GetMouseState) \
    X(SDL_GetNumVideoDisplays) X(SDL_GetRendererInfo) X(SDL_GetTicks) X(SDL_GetWindowWMInfo) \
    X(SDL_InitSubSystem) X(SDL_PollEvent) X(SDL_QuitSubSystem) X(SDL_RenderClear) \
    X(SDL_RenderCopy) X(SDL_RenderPresent) X(SDL_RenderSetIntegerScale) \
    X(SDL_RenderSetLogicalSize) X(SDL_RenderWindowToLogical) X(SDL_ResetHint) X(SDL_SetHint) \
    X(SDL_SetHintWithPriority) X(SDL_SetRenderDrawColor) X(SDL_SetWindowFullscreen) \
    X(SDL_SetWindowGrab) X(SDL_SetWindowPosition) X(SDL_SetWindowSize) X(SDL_SetWindowTitle) \
    X(SDL_ShowCursor) X(SDL_UpdateTexture) X(SDL_WaitEventTimeout) X(SDL_getenv) \
    X(SDL_strcasecmp) X(SDL_strcmp) X(SDL_strncasecmp) X(SDL_strstr) X(SDL_tolower)

struct sdl_calls {
#define SDL_CALL_FIELD(name) decltype(&::name) name;
    SDL_CALLS(SDL_CALL_FIELD)
#undef SDL_CALL_FIELD
};
sdl_calls sdl;

bool sdl_loaded() {
    static int state = 0; // 1 loaded, -1 missing
    if (state != 0) return state > 0;
    void* library = dlopen("libSDL2-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
    state = library ? 1 : -1;
#define SDL_CALL_LOOK_UP(name)                                                               \
    if (state > 0 && !(sdl.name = reinterpret_cast<decltype(sdl.name)>(dlsym(library, #name)))) \
        state = -1;
    SDL_CALLS(SDL_CALL_LOOK_UP)
#undef SDL_CALL_LOOK_UP
    return state > 0;
}

struct sdl_state {
    SDL_Window* window;
    SDL_Renderer* renderer;
    SDL_Texture* texture;
    uint32_t* staging;         // converted rows, width x height
    uint32_t colours[256];     // palette entry -> texture pixel
    uint8_t colours_from[768]; // the palette the table was built from
    bool colours_valid;
    bool software;             // SDL's software renderer: the window keeps what it showed
    int scale;                 // whole scale of the window when not full screen
    bool full_screen;
    bool swallow_enter_release;
};

sdl_state g_sdl = {};

int lock_bits(Uint16 modifiers) {
    int locks = 0;
    if (modifiers & KMOD_NUM) locks |= LOCK_NUM;
    if (modifiers & KMOD_CAPS) locks |= LOCK_CAPS;
    if (modifiers & KMOD_SCROLL) locks |= LOCK_SCROLL;
    return locks;
}

int button_bit(Uint8 button) {
    switch (button) {
    case SDL_BUTTON_LEFT: return POINTER_BUTTON_LEFT;
    case SDL_BUTTON_RIGHT: return POINTER_BUTTON_RIGHT;
    case SDL_BUTTON_MIDDLE: return POINTER_BUTTON_MIDDLE;
    default: return 0;
    }
}

// The largest whole scale at which a width x height frame fits the desktop's usable area.
int window_scale(int width, int height) {
    SDL_Rect bounds;
    if (sdl.SDL_GetDisplayUsableBounds(0, &bounds) != 0) {
        SDL_DisplayMode mode;
        if (sdl.SDL_GetDesktopDisplayMode(0, &mode) != 0) return 1;
        bounds.w = mode.w;
        bounds.h = mode.h;
    }
    int scale = bounds.w / width < bounds.h / height ? bounds.w / width : bounds.h / height;
    return scale < 1 ? 1 : scale;
}

void queue(int type, int code, int down, int x, int y) {
    display_report(type, code, down, x, y, sdl.SDL_GetTicks());
}

void toggle_full_screen() {
    const display_frame* frame = display_current_frame();
    if (!frame) return;
    if (g_sdl.full_screen) {
        sdl.SDL_SetWindowFullscreen(g_sdl.window, 0);
        sdl.SDL_SetWindowSize(g_sdl.window, frame->width * g_sdl.scale, frame->height * g_sdl.scale);
        sdl.SDL_SetWindowPosition(g_sdl.window, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
    } else {
        sdl.SDL_SetWindowFullscreen(g_sdl.window, SDL_WINDOW_FULLSCREEN_DESKTOP);
    }
    g_sdl.full_screen = !g_sdl.full_screen;
    display_mark_all_dirty();
}

void key_event(const SDL_KeyboardEvent& key) {
    display_set_locks(lock_bits(key.keysym.mod));
    if (key.repeat) return;
    bool down = key.type == SDL_KEYDOWN;
    if (key.keysym.scancode == SDL_SCANCODE_RETURN) {
        // Alt+Enter belongs to the display; neither its press nor its release reaches the program.
        if (down && (key.keysym.mod & KMOD_ALT)) {
            toggle_full_screen();
            g_sdl.swallow_enter_release = true;
            return;
        }
        if (!down && g_sdl.swallow_enter_release) {
            g_sdl.swallow_enter_release = false;
            return;
        }
    }
    // SDL's scan codes are USB usages; the table of platform/sdl_keymap.cpp turns them into key
    // numbers.
    int code = sdl_scancode_to_key(key.keysym.scancode);
    if (code) queue(DISPLAY_EVENT_KEY, code, down ? 1 : 0, 0, 0);
}

// The pointer's position in frame coordinates (mouse events arrive converted already).
void pointer_in_frame(int* x, int* y) {
    int window_x = 0, window_y = 0;
    sdl.SDL_GetMouseState(&window_x, &window_y);
    float logical_x = 0, logical_y = 0;
    sdl.SDL_RenderWindowToLogical(g_sdl.renderer, window_x, window_y, &logical_x, &logical_y);
    *x = int(logical_x);
    *y = int(logical_y);
}

void window_event(const SDL_WindowEvent& window) {
    int x = 0, y = 0;
    switch (window.event) {
    case SDL_WINDOWEVENT_FOCUS_GAINED:
        display_set_locks(lock_bits(Uint16(sdl.SDL_GetModState())));
        queue(DISPLAY_EVENT_ACTIVATE, 0, 1, 0, 0);
        break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
        queue(DISPLAY_EVENT_ACTIVATE, 0, 0, 0, 0);
        break;
    case SDL_WINDOWEVENT_ENTER:
        pointer_in_frame(&x, &y);
        queue(DISPLAY_EVENT_POINTER_FRAME, 0, 1, x, y);
        break;
    case SDL_WINDOWEVENT_LEAVE:
        pointer_in_frame(&x, &y);
        queue(DISPLAY_EVENT_POINTER_FRAME, 0, 0, x, y);
        break;
    case SDL_WINDOWEVENT_SHOWN:
    case SDL_WINDOWEVENT_EXPOSED:
    case SDL_WINDOWEVENT_RESIZED:
    case SDL_WINDOWEVENT_SIZE_CHANGED:
    case SDL_WINDOWEVENT_RESTORED:
    case SDL_WINDOWEVENT_MAXIMIZED:
        // The texture still holds the frame: showing it again is enough.
        display_mark_all_dirty();
        break;
    default:
        break;
    }
}

bool is_set(const char* variable) {
    const char* value = sdl.SDL_getenv(variable);
    return value && *value;
}

bool same(const char* a, const char* b) { return a && sdl.SDL_strcasecmp(a, b) == 0; }

int sdl_start() {
    if (!sdl_loaded()) return -1;
    // Ctrl+C and SIGTERM stay with the host layer; the screen saver stays off while we run.
    sdl.SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    sdl.SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "0");
    // Without a desktop session only the console's display can serve; asking for it alone
    // also keeps the desktop drivers' complaints off standard error.
    bool chosen = is_set("SDL_VIDEODRIVER");
    if (!chosen && !is_set("DISPLAY") && !is_set("WAYLAND_DISPLAY"))
        sdl.SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "kmsdrm", SDL_HINT_OVERRIDE);
    int started = sdl.SDL_InitSubSystem(SDL_INIT_VIDEO);
    sdl.SDL_ResetHint(SDL_HINT_VIDEODRIVER);
    if (started != 0) return -1;
    // SDL falls back to drivers that show nothing; those count only when asked for by name.
    const char* driver = sdl.SDL_GetCurrentVideoDriver();
    bool invisible = same(driver, "offscreen") || same(driver, "dummy");
    if (sdl.SDL_GetNumVideoDisplays() < 1 || (invisible && !chosen)) {
        sdl.SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return -1;
    }
    return 0;
}

// ---- The renderer ---------------------------------------------------------------------------
//
// What one 640 x 480 palette picture needs: the rows are converted to 32-bit pixels on the CPU
// anyway (the palette table above), so a renderer only scales the picture by a whole factor
// and presents it, and only when something changed. SDL's software renderer does that in the
// window's own surface (shared memory on X11) for about 15 MB in all; it can also present just
// the rows that changed. A GPU renderer on real hardware scales for nearly nothing and keeps
// pointer motion cheap on a large full screen, so it is taken where there is one. A GPU that
// is emulated in software (Mesa's llvmpipe or softpipe: Xvfb, a virtual machine, a desktop
// without a graphics driver) is never taken: it loads LLVM and a rasteriser's threads, about
// 100 MB, to do the software renderer's work more slowly. Loading a GL driver only to ask what
// it is would cost that memory already, so the driver is asked only where a GPU can be there at
// all (the display server offers direct rendering, or a render node of a kernel GPU driver can
// be opened); what it answers decides. SDL_RENDER_DRIVER, when set, chooses instead.

// Whether the X server offers direct rendering (DRI3 or DRI2 for Mesa's drivers, NV-GLX for
// NVIDIA's): without it every GL client renders in software. Xvfb offers neither. libX11 is
// the one SDL loaded; nothing is loaded for the question.
bool x11_direct_rendering(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!sdl.SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
    void* library = dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
    if (!library) return false;
    typedef int (*query_fn)(Display*, const char*, int*, int*, int*);
    query_fn query = reinterpret_cast<query_fn>(dlsym(library, "XQueryExtension"));
    static const char* const EXTENSIONS[] = {"DRI3", "DRI2", "NV-GLX"};
    bool direct = false;
    for (const char* name : EXTENSIONS) {
        int opcode, event, error;
        if (query && query(info.info.x11.display, name, &opcode, &event, &error)) direct = true;
    }
    dlclose(library);
    return direct;
}

// Whether a kernel GPU driver offers a render node this user may open (Wayland, the console).
bool render_node_available() {
    for (int minor = 128; minor < 136; minor++) {
        char path[32];
        snprintf(path, sizeof path, "/dev/dri/renderD%d", minor);
        int fd = open(path, O_RDWR | O_CLOEXEC);
        if (fd >= 0) {
            close(fd);
            return true;
        }
    }
    return false;
}

bool gpu_possible(SDL_Window* window) {
    const char* forced = sdl.SDL_getenv("LIBGL_ALWAYS_SOFTWARE");
    if (forced && *forced && sdl.SDL_strcmp(forced, "0") != 0) return false;
    const char* driver = sdl.SDL_GetCurrentVideoDriver();
    if (!driver) return false;
    // The drivers that show nothing have nothing to accelerate.
    if (sdl.SDL_strcasecmp(driver, "offscreen") == 0 || sdl.SDL_strcasecmp(driver, "dummy") == 0) return false;
    if (sdl.SDL_strcasecmp(driver, "x11") == 0) return x11_direct_rendering(window);
    return render_node_available();
}

// A GL renderer's own name for its rasteriser, with the renderer's context current.
const char* gl_renderer_name() {
    typedef const unsigned char* (*get_string_fn)(unsigned int);
    get_string_fn get_string = reinterpret_cast<get_string_fn>(sdl.SDL_GL_GetProcAddress("glGetString"));
    const unsigned int GL_RENDERER_NAME = 0x1F01;
    const unsigned char* name = get_string ? get_string(GL_RENDERER_NAME) : nullptr;
    return name ? reinterpret_cast<const char*>(name) : "";
}

bool software_rasteriser(const char* name) {
    static const char* const KNOWN[] = {"llvmpipe", "softpipe", "software rasterizer", "swrast", "swr",
                                        "lavapipe", "gdi generic", "microsoft basic render"};
    char lower[256];
    size_t i = 0;
    for (; name[i] && i + 1 < sizeof lower; i++) lower[i] = char(sdl.SDL_tolower(static_cast<unsigned char>(name[i])));
    lower[i] = 0;
    for (const char* known : KNOWN)
        if (sdl.SDL_strstr(lower, known)) return true;
    return false;
}

// The accelerated renderer when it runs on real hardware, else null (it is destroyed again).
SDL_Renderer* hardware_renderer(SDL_Window* window) {
    SDL_Renderer* renderer = sdl.SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED);
    if (!renderer) return nullptr;
    SDL_RendererInfo info;
    bool hardware = sdl.SDL_GetRendererInfo(renderer, &info) == 0 && (info.flags & SDL_RENDERER_ACCELERATED) &&
                    sdl.SDL_strcasecmp(info.name, "software") != 0;
    // SDL's GL renderers call themselves accelerated whatever rasterises behind them.
    if (hardware && sdl.SDL_strncasecmp(info.name, "opengl", 6) == 0) hardware = !software_rasteriser(gl_renderer_name());
    if (hardware) return renderer;
    sdl.SDL_DestroyRenderer(renderer);
    return nullptr;
}

SDL_Renderer* choose_renderer(SDL_Window* window) {
    // The software renderer draws into the window's own surface, never into a GL texture that
    // SDL would otherwise set up behind it (with the GL driver loaded for it).
    sdl.SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_DEFAULT);
    const char* asked = sdl.SDL_GetHint(SDL_HINT_RENDER_DRIVER);
    SDL_Renderer* renderer = nullptr;
    if (asked && *asked)
        renderer = sdl.SDL_CreateRenderer(window, -1, 0);
    else if (gpu_possible(window))
        renderer = hardware_renderer(window);
    if (!renderer) renderer = sdl.SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    return renderer;
}

// Only the video part is taken down: the helper libraries SDL loaded for it (D-Bus for the
// screen saver, input method modules) stay loaded until the process ends, as they would after
// SDL_Quit's unloading anyway.
void sdl_stop() { sdl.SDL_QuitSubSystem(SDL_INIT_VIDEO); }

void sdl_close() {
    if (g_sdl.texture) sdl.SDL_DestroyTexture(g_sdl.texture);
    if (g_sdl.renderer) sdl.SDL_DestroyRenderer(g_sdl.renderer);
    if (g_sdl.window) sdl.SDL_DestroyWindow(g_sdl.window);
    free(g_sdl.staging);
    g_sdl = {};
}

int sdl_open(const display_frame* frame) {
    g_sdl.scale = window_scale(frame->width, frame->height);
    g_sdl.full_screen = !(display_select_flags() & DISPLAY_WINDOWED);
    Uint32 flags = g_sdl.full_screen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0;
    g_sdl.window = sdl.SDL_CreateWindow("", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                    frame->width * g_sdl.scale, frame->height * g_sdl.scale, flags);
    if (!g_sdl.window) return -1;
    sdl.SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
    g_sdl.renderer = choose_renderer(g_sdl.window);
    if (g_sdl.renderer) {
        SDL_RendererInfo info;
        g_sdl.software = sdl.SDL_GetRendererInfo(g_sdl.renderer, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE);
        sdl.SDL_RenderSetLogicalSize(g_sdl.renderer, frame->width, frame->height);
        sdl.SDL_RenderSetIntegerScale(g_sdl.renderer, SDL_TRUE);
        g_sdl.texture = sdl.SDL_CreateTexture(g_sdl.renderer, SDL_PIXELFORMAT_ARGB8888,
                                          SDL_TEXTUREACCESS_STREAMING, frame->width, frame->height);
    }
    g_sdl.staging = static_cast<uint32_t*>(malloc(size_t(frame->width) * size_t(frame->height) * 4));
    if (!g_sdl.renderer || !g_sdl.texture || !g_sdl.staging) {
        sdl_close();
        return -1;
    }
    sdl.SDL_SetWindowGrab(g_sdl.window, SDL_FALSE);
    sdl.SDL_DisableScreenSaver();
    // The lock keys as they stand when the program starts.
    display_set_locks(lock_bits(Uint16(sdl.SDL_GetModState())));
    return 0;
}

void sdl_show(const display_frame* frame) {
    if (!g_sdl.colours_valid || memcmp(g_sdl.colours_from, frame->palette, 768) != 0) {
        for (int i = 0; i < 256; i++) {
            const uint8_t* entry = frame->palette + 3 * i;
            // 6-bit components widened so that 63 becomes 255.
            uint32_t r = uint32_t(entry[0] << 2 | entry[0] >> 4);
            uint32_t g = uint32_t(entry[1] << 2 | entry[1] >> 4);
            uint32_t b = uint32_t(entry[2] << 2 | entry[2] >> 4);
            g_sdl.colours[i] = 0xFF000000u | r << 16 | g << 8 | b;
        }
        memcpy(g_sdl.colours_from, frame->palette, 768);
        g_sdl.colours_valid = true;
    }
    int width = frame->width;
    int first = frame->first_dirty_row;
    int rows = frame->last_dirty_row - first + 1;
    const uint8_t* source = frame->pixels + size_t(first) * size_t(width);
    uint32_t* target = g_sdl.staging + size_t(first) * size_t(width);
    for (size_t i = 0, n = size_t(rows) * size_t(width); i < n; i++) target[i] = g_sdl.colours[source[i]];
    SDL_Rect band = {0, first, width, rows};
    sdl.SDL_UpdateTexture(g_sdl.texture, &band, target, width * 4);
    if (g_sdl.software && !frame->everything_dirty) {
        // The software renderer draws into the window's surface, which keeps the rest of the
        // picture: only the changed rows are scaled into it (a caret's blink is a few rows, not
        // the whole window).
        sdl.SDL_RenderCopy(g_sdl.renderer, g_sdl.texture, &band, &band);
    } else {
        // A GPU's back buffer holds nothing certain after a present; everything is drawn.
        sdl.SDL_SetRenderDrawColor(g_sdl.renderer, 0, 0, 0, 255);
        sdl.SDL_RenderClear(g_sdl.renderer);
        sdl.SDL_RenderCopy(g_sdl.renderer, g_sdl.texture, nullptr, nullptr);
    }
    sdl.SDL_RenderPresent(g_sdl.renderer);
}

void sdl_pump() {
    SDL_Event event;
    while (sdl.SDL_PollEvent(&event)) {
        switch (event.type) {
        case SDL_QUIT:
            queue(DISPLAY_EVENT_CLOSE, 0, 0, 0, 0);
            break;
        case SDL_WINDOWEVENT:
            window_event(event.window);
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            key_event(event.key);
            break;
        case SDL_MOUSEMOTION:
            queue(DISPLAY_EVENT_POINTER_MOVE, 0, 0, event.motion.x, event.motion.y);
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            if (int bit = button_bit(event.button.button))
                queue(DISPLAY_EVENT_POINTER_BUTTON, bit, event.type == SDL_MOUSEBUTTONDOWN ? 1 : 0,
                      event.button.x, event.button.y);
            break;
        default:
            break;
        }
    }
}

uint32_t sdl_milliseconds() { return sdl.SDL_GetTicks(); }
void sdl_wait(uint32_t milliseconds) { sdl.SDL_Delay(milliseconds); }

// SDL's waiting call sleeps on the display connection (on X11 and Wayland) until an event
// comes or the time is up; the event stays in SDL's queue for sdl_pump. Drivers that cannot
// wait (the dummy and offscreen ones, the console's) let SDL look once a millisecond instead.
int sdl_wait_event(uint32_t milliseconds) {
    if (milliseconds == 0) return sdl.SDL_PollEvent(nullptr);
    int timeout = milliseconds > uint32_t(INT_MAX) ? INT_MAX : int(milliseconds);
    return sdl.SDL_WaitEventTimeout(nullptr, timeout) ? 1 : 0;
}

void sdl_set_title(const char* text) {
    if (g_sdl.window) sdl.SDL_SetWindowTitle(g_sdl.window, text);
}

void sdl_set_platform_pointer(int visible) { sdl.SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE); }

} // namespace

// A person works it with the keyboard and the pointer; the clock is the host's.
const display_backend display_screen_backend = {
    {.virtual_clock = false, .person_input = true},
    sdl_start, sdl_stop, sdl_open, sdl_close, sdl_show, sdl_pump,
    sdl_milliseconds, sdl_wait, sdl_wait_event, sdl_set_title, sdl_set_platform_pointer,
};
