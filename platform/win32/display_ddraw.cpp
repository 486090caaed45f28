// The exclusive full-screen presenter: DirectDraw sets the frame's mode (640 x 480 x 8 for the
// installer), the frame is copied straight into the primary surface (no back buffer) under a
// lock of the whole surface, and the palette goes to the hardware through a DirectDraw palette.
// A surface lost to another program is restored and the copy tried again.
#include "platform/win32/display_win32.h"

#include <ddraw.h>

#include <cstring>

namespace {

struct ddraw_state {
    IDirectDraw* direct_draw;
    IDirectDrawSurface* primary;
    IDirectDrawPalette* palette;
    HWND window;
    uint8_t shown_palette[768]; // what the hardware palette holds
};

ddraw_state g_ddraw = {};

// 6-bit components widened so that 63 becomes 255, as every presenter shows them.
void hardware_entries(const uint8_t* palette, PALETTEENTRY* entries) {
    for (int i = 0; i < 256; i++) {
        const uint8_t* entry = palette + 3 * i;
        entries[i].peRed = BYTE(entry[0] << 2 | entry[0] >> 4);
        entries[i].peGreen = BYTE(entry[1] << 2 | entry[1] >> 4);
        entries[i].peBlue = BYTE(entry[2] << 2 | entry[2] >> 4);
        entries[i].peFlags = PC_NOCOLLAPSE;
    }
}

void ddraw_close() {
    if (g_ddraw.direct_draw) {
        g_ddraw.direct_draw->RestoreDisplayMode();
        if (g_ddraw.window) g_ddraw.direct_draw->SetCooperativeLevel(g_ddraw.window, DDSCL_NORMAL);
    }
    if (g_ddraw.palette) g_ddraw.palette->Release();
    if (g_ddraw.primary) g_ddraw.primary->Release();
    if (g_ddraw.direct_draw) g_ddraw.direct_draw->Release();
    g_ddraw = {};
}

int ddraw_open(HWND window, const display_frame* frame) {
    g_ddraw.window = window;
    if (FAILED(DirectDrawCreate(nullptr, &g_ddraw.direct_draw, nullptr)) ||
        FAILED(
            g_ddraw.direct_draw->SetCooperativeLevel(window, DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN)) ||
        FAILED(g_ddraw.direct_draw->SetDisplayMode(DWORD(frame->width), DWORD(frame->height), 8))) {
        ddraw_close();
        return -1;
    }
    DDSURFACEDESC description;
    memset(&description, 0, sizeof description);
    description.dwSize = sizeof description;
    description.dwFlags = DDSD_CAPS;
    description.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE;
    PALETTEENTRY entries[256];
    hardware_entries(frame->palette, entries);
    if (FAILED(g_ddraw.direct_draw->CreateSurface(&description, &g_ddraw.primary, nullptr)) ||
        FAILED(g_ddraw.direct_draw->CreatePalette(DDPCAPS_8BIT | DDPCAPS_ALLOW256, entries,
                                                  &g_ddraw.palette, nullptr)) ||
        FAILED(g_ddraw.primary->SetPalette(g_ddraw.palette))) {
        ddraw_close();
        return -1;
    }
    memcpy(g_ddraw.shown_palette, frame->palette, sizeof g_ddraw.shown_palette);
    win32_set_view(0, 0, 1);
    return 0;
}

// Locks the whole primary surface, restoring it once when it was lost.
bool lock_surface(DDSURFACEDESC* description) {
    for (int attempt = 0; attempt < 2; attempt++) {
        memset(description, 0, sizeof *description);
        description->dwSize = sizeof *description;
        HRESULT result =
            g_ddraw.primary->Lock(nullptr, description, DDLOCK_WAIT | DDLOCK_WRITEONLY, nullptr);
        if (SUCCEEDED(result)) return true;
        if (result != DDERR_SURFACELOST || FAILED(g_ddraw.primary->Restore())) return false;
    }
    return false;
}

void ddraw_show(const display_frame* frame) {
    if (!g_ddraw.primary) return;
    // In the background the surface belongs to someone else; the return repaints everything.
    if (!display_is_active()) {
        display_mark_all_dirty();
        return;
    }
    if (memcmp(g_ddraw.shown_palette, frame->palette, sizeof g_ddraw.shown_palette) != 0) {
        PALETTEENTRY entries[256];
        hardware_entries(frame->palette, entries);
        if (SUCCEEDED(g_ddraw.palette->SetEntries(0, 0, 256, entries)))
            memcpy(g_ddraw.shown_palette, frame->palette, sizeof g_ddraw.shown_palette);
    }
    DDSURFACEDESC surface;
    if (!lock_surface(&surface)) {
        // Dropped; the frame is shown whole at the next present.
        display_mark_all_dirty();
        return;
    }
    int width = frame->width < int(surface.dwWidth) ? frame->width : int(surface.dwWidth);
    int last = frame->last_dirty_row < int(surface.dwHeight) ? frame->last_dirty_row
                                                             : int(surface.dwHeight) - 1;
    uint8_t* target = static_cast<uint8_t*>(surface.lpSurface);
    for (int row = frame->first_dirty_row; row <= last; row++)
        memcpy(target + ptrdiff_t(row) * surface.lPitch,
               frame->pixels + size_t(row) * size_t(frame->width), size_t(width));
    g_ddraw.primary->Unlock(nullptr);
}

} // namespace

const win32_presenter win32_ddraw_presenter = {"DirectDraw", ddraw_open, ddraw_close, ddraw_show};
