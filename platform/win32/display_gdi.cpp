// The GDI presenter, for when the exclusive mode is refused or a window is asked for: the
// 8-bit frame goes to the window with StretchDIBits and its palette as the colour table, scaled
// by the largest whole factor that fits the client area and centred on black. Full screen is
// the window over the whole desktop; a window gets a caption and the largest whole scale that
// fits the work area.
#include "platform/win32/display_win32.h"

#include <cstring>

namespace {

struct gdi_state {
    HWND window;
    int offset_x, offset_y, scale;
    int client_width, client_height;
    struct {
        BITMAPINFOHEADER header;
        RGBQUAD colours[256];
    } bitmap;
};

gdi_state g_gdi = {};

// Places a window with a caption so that its client area holds the frame at the largest whole
// scale the work area allows, centred there; a window without one covers the desktop.
void lay_out_window(HWND window, const display_frame* frame) {
    if (win32_full_screen()) {
        SetWindowPos(window, HWND_NOTOPMOST, 0, 0, GetSystemMetrics(SM_CXSCREEN),
                     GetSystemMetrics(SM_CYSCREEN), SWP_FRAMECHANGED | SWP_SHOWWINDOW);
        return;
    }
    RECT work;
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
    LONG style = LONG(GetWindowLongPtrA(window, GWL_STYLE));
    RECT frame_only = {0, 0, 0, 0};
    AdjustWindowRect(&frame_only, DWORD(style), FALSE);
    int border_width = frame_only.right - frame_only.left,
        border_height = frame_only.bottom - frame_only.top;
    int scale_x = (work.right - work.left - border_width) / frame->width;
    int scale_y = (work.bottom - work.top - border_height) / frame->height;
    int scale = scale_x < scale_y ? scale_x : scale_y;
    if (scale < 1) scale = 1;
    int width = frame->width * scale + border_width, height = frame->height * scale + border_height;
    SetWindowPos(window, HWND_NOTOPMOST, work.left + (work.right - work.left - width) / 2,
                 work.top + (work.bottom - work.top - height) / 2, width, height,
                 SWP_FRAMECHANGED | SWP_SHOWWINDOW);
}

// Works out the scale and place of the frame in the client area as it is now.
void measure(const display_frame* frame) {
    RECT client;
    GetClientRect(g_gdi.window, &client);
    g_gdi.client_width = client.right;
    g_gdi.client_height = client.bottom;
    int scale_x = client.right / frame->width, scale_y = client.bottom / frame->height;
    g_gdi.scale = scale_x < scale_y ? scale_x : scale_y;
    if (g_gdi.scale < 1) g_gdi.scale = 1;
    g_gdi.offset_x = (client.right - frame->width * g_gdi.scale) / 2;
    g_gdi.offset_y = (client.bottom - frame->height * g_gdi.scale) / 2;
    if (g_gdi.offset_x < 0) g_gdi.offset_x = 0;
    if (g_gdi.offset_y < 0) g_gdi.offset_y = 0;
    win32_set_view(g_gdi.offset_x, g_gdi.offset_y, g_gdi.scale);
}

void fill_borders(HDC context, const display_frame* frame) {
    HBRUSH black = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    int right = g_gdi.offset_x + frame->width * g_gdi.scale;
    int bottom = g_gdi.offset_y + frame->height * g_gdi.scale;
    RECT pieces[4] = {{0, 0, g_gdi.client_width, g_gdi.offset_y},
                      {0, bottom, g_gdi.client_width, g_gdi.client_height},
                      {0, g_gdi.offset_y, g_gdi.offset_x, bottom},
                      {right, g_gdi.offset_y, g_gdi.client_width, bottom}};
    for (const RECT& piece : pieces)
        if (piece.right > piece.left && piece.bottom > piece.top) FillRect(context, &piece, black);
}

int gdi_open(HWND window, const display_frame* frame) {
    g_gdi.window = window;
    lay_out_window(window, frame);
    measure(frame);
    memset(&g_gdi.bitmap, 0, sizeof g_gdi.bitmap);
    g_gdi.bitmap.header.biSize = sizeof g_gdi.bitmap.header;
    g_gdi.bitmap.header.biWidth = frame->width;
    g_gdi.bitmap.header.biPlanes = 1;
    g_gdi.bitmap.header.biBitCount = 8;
    g_gdi.bitmap.header.biCompression = BI_RGB;
    g_gdi.bitmap.header.biClrUsed = 256;
    return 0;
}

void gdi_close() {
    g_gdi.window = nullptr;
}

void gdi_show(const display_frame* frame) {
    if (!g_gdi.window) return;
    RECT client;
    GetClientRect(g_gdi.window, &client);
    bool resized = client.right != g_gdi.client_width || client.bottom != g_gdi.client_height;
    if (resized) measure(frame);
    int first = frame->first_dirty_row, last = frame->last_dirty_row;
    if (resized) first = 0, last = frame->height - 1;
    for (int i = 0; i < 256; i++) {
        const uint8_t* entry = frame->palette + 3 * i;
        g_gdi.bitmap.colours[i].rgbRed = BYTE(entry[0] << 2 | entry[0] >> 4);
        g_gdi.bitmap.colours[i].rgbGreen = BYTE(entry[1] << 2 | entry[1] >> 4);
        g_gdi.bitmap.colours[i].rgbBlue = BYTE(entry[2] << 2 | entry[2] >> 4);
    }
    HDC context = GetDC(g_gdi.window);
    if (!context) return;
    if (first == 0 && last == frame->height - 1) fill_borders(context, frame);
    // The changed rows as a top-down bitmap of their own. Bitmap rows start at multiples of 4
    // bytes: a frame of another width goes row by row.
    int band = frame->width % 4 == 0 ? last - first + 1 : 1;
    for (int row = first; row <= last; row += band) {
        g_gdi.bitmap.header.biHeight = -band;
        StretchDIBits(context, g_gdi.offset_x, g_gdi.offset_y + row * g_gdi.scale,
                      frame->width * g_gdi.scale, band * g_gdi.scale, 0, 0, frame->width, band,
                      frame->pixels + size_t(row) * size_t(frame->width),
                      reinterpret_cast<const BITMAPINFO*>(&g_gdi.bitmap), DIB_RGB_COLORS, SRCCOPY);
    }
    ReleaseDC(g_gdi.window, context);
    ValidateRect(g_gdi.window, nullptr);
}

} // namespace

const win32_presenter win32_gdi_presenter = {"GDI", gdi_open, gdi_close, gdi_show};
