// Text output of the managed windows: one aligned line (draw_text_line), word wrapping
// (wrap_text, count_wrapped_lines) and wrapped boxes of text. Screens, list boxes and text
// regions call these; all measure and draw in the current font.
#include <cstdio>
#include <cstring>

#include "db/debug.h"
#include "db/font.h"
#include "ui/window_internal.h"
#include "wm/draw.h"
#include "wm/wm.h"

namespace {

struct line_span {
    int32_t start;  // first character of the line
    int32_t end;    // one past its last character
    int32_t next;   // where the next line starts, or -1 after the last line
};

// Finds the line that starts at `start`; `width` is the width already used on the line (the
// start width on the first line). A line is as long as its glyphs and the gaps between them
// fit `max_width`; it ends at the last space that fits, or inside the word when there is
// none, and at a newline. A line holds at least one character unless it began with a start
// width, so walking the spans always ends.
line_span next_line(const char* text, int32_t start, int32_t max_width, int32_t width) {
    int32_t gap = font_gap();
    int32_t i = start;
    for (; text[i]; i++) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '\n') return {start, i, i + 1};
        width += font_glyph_width(c);
        if (width <= max_width) {
            width += gap;
            continue;
        }
        int32_t last = i - 1;  // the last character that fits
        if (last < start) {
            if (width > font_glyph_width(c)) return {start, start, start};
            return {start, start + 1, start + 1};
        }
        int32_t space = last;
        while (space >= start && text[space] != ' ') space--;
        if (space >= start) return {start, space, space};
        return {start, last + 1, last + 1};
    }
    return {start, i, -1};
}

int32_t skip_spaces(const char* text, int32_t at) {
    while (text[at] == ' ') at++;
    return at;
}

// Calls `emit(span)` for each line of the text; the number of lines.
template <typename Emit>
int32_t walk_lines(const char* text, int32_t max_width, int32_t start_width, Emit emit) {
    int32_t count = 0;
    int32_t start = 0;
    int32_t width = start_width;
    for (;;) {
        line_span span = next_line(text, start, max_width, width);
        emit(span);
        count++;
        if (span.next < 0) return count;
        bool at_newline = span.next == span.end + 1 && text[span.end] == '\n';
        start = skip_spaces(text, span.next);
        // A break that leaves only spaces ends the text; a newline starts one more line.
        if (!text[start] && !at_newline) return count;
        width = 0;
    }
}

// Shortens `line` (TEXT_LINE_MAX + 1 bytes) to its words that fit `width` together with
// "...", then appends "...": the last line a box shows of a text that goes on below it. Whole
// words go first; only a single word wider than the box loses characters.
void end_with_ellipsis(char* line, int32_t width) {
    static const char ELLIPSIS[] = "...";
    char trial[TEXT_LINE_MAX + sizeof ELLIPSIS];
    size_t length = strlen(line);
    for (;;) {
        while (length > 0 && line[length - 1] == ' ') length--;
        memcpy(trial, line, length);
        memcpy(trial + length, ELLIPSIS, sizeof ELLIPSIS);
        if (font_text_width(trial) - font_gap() <= width || length == 0) break;
        size_t space = length;
        while (space > 0 && line[space - 1] != ' ') space--;
        length = space > 0 ? space - 1 : length - 1;
    }
    size_t keep = strlen(trial) < TEXT_LINE_MAX ? strlen(trial) : TEXT_LINE_MAX;
    memcpy(line, trial, keep);
    line[keep] = 0;
}

uint8_t* drawable_buffer(int id, int32_t* width, int32_t* height) {
    uint8_t* buffer = wm_buffer(id);
    if (!buffer) return nullptr;
    *width = wm_width(id);
    *height = wm_height(id);
    return buffer;
}

} // namespace

char** wrap_text(const char* text, int32_t max_width, int32_t start_width, int32_t* count) {
    *count = 0;
    if (!text) return nullptr;
    int32_t lines = count_wrapped_lines(text, max_width, start_width);
    char** result = static_cast<char**>(window_alloc(sizeof(char*) * size_t(lines), __LINE__));
    int32_t n = 0;
    walk_lines(text, max_width, start_width, [&](const line_span& span) {
        size_t length = size_t(span.end - span.start);
        char* line = static_cast<char*>(window_alloc(length + 1, __LINE__));
        memcpy(line, text + span.start, length);
        line[length] = 0;
        result[n++] = line;
    });
    *count = n;
    return result;
}

void free_wrapped_text(char** lines, int32_t count) {
    if (!lines) return;
    for (int32_t i = 0; i < count; i++) window_free(lines[i], __LINE__);
    window_free(lines, __LINE__);
}

int32_t count_wrapped_lines(const char* text, int32_t max_width, int32_t start_width) {
    if (!text) return 0;
    return walk_lines(text, max_width, start_width, [](const line_span&) {});
}

void draw_text_line(int id, const char* text, int32_t length, int32_t field_width,
                    int32_t bottom_limit, int32_t x, int32_t y, int32_t colour,
                    int32_t alignment) {
    int32_t line_height = font_line_height();
    if (!text || y + line_height > bottom_limit || length <= 0 || field_width <= 0) return;
    int32_t window_width, window_height;
    uint8_t* window = drawable_buffer(id, &window_width, &window_height);
    if (!window) return;

    char line[TEXT_LINE_MAX + 1];
    size_t n = strnlen(text, size_t(length < TEXT_LINE_MAX ? length : TEXT_LINE_MAX));
    memcpy(line, text, n);
    line[n] = 0;
    int32_t tw = (colour & WM_TEXT_FIXED) ? font_fixed_width(line) : font_text_width(line);
    int32_t th = line_height;
    if (tw <= 0 || th <= 0) return;
    if (colour & WM_TEXT_SHADOW) {
        tw++;
        th++;
    }
    uint8_t* pixels = static_cast<uint8_t*>(window_calloc(size_t(tw) * size_t(th), 1, __LINE__));
    font_draw_text(pixels, line, tw, tw, uint32_t(colour));

    int32_t w = field_width;
    int32_t skip = 0;  // columns of the drawn text left out on the left
    if (alignment == ALIGN_RIGHT) {
        if (tw > w) skip = tw - w;
        else x += w - tw;
    } else if (alignment == ALIGN_CENTRE) {
        if (tw > w) skip = (tw - w) / 2;
        else x += (w - tw) / 2;
    }
    if (w > tw - skip) w = tw - skip;
    int32_t h = th;
    int32_t top = 0;  // rows of the drawn text left out at the top

    // Cut the line to the window on every side.
    if (x < 0) {
        skip -= x;
        w += x;
        x = 0;
    }
    if (y < 0) {
        top = -y;
        h += y;
        y = 0;
    }
    if (x + w > window_width) w = window_width - x;
    if (y + h > window_height) h = window_height - y;
    if (w > 0 && h > 0) {
        const uint8_t* from = pixels + size_t(top) * size_t(tw) + size_t(skip);
        uint8_t* to = window + size_t(y) * size_t(window_width) + size_t(x);
        if (colour & WM_TEXT_NO_FILL) copy_rect_transparent(from, w, h, tw, to, window_width);
        else copy_rect(from, w, h, tw, to, window_width);
    }
    window_free(pixels, __LINE__);
}

int window_print(const char* text, int32_t width, int32_t x, int32_t y, int32_t colour) {
    int id = window_current_id();
    if (id < 0) return 0;
    wm_text(id, text, width, x, y, colour);
    return 1;
}

char** wrap_text_box(const char* text, int32_t max_width, int32_t max_lines, int32_t* count,
                     int32_t* total) {
    char** lines = wrap_text(text, max_width, 0, count);
    if (total) *total = *count;
    if (!lines || max_lines < 0 || *count <= max_lines) return lines;
    for (int32_t i = max_lines; i < *count; i++) window_free(lines[i], __LINE__);
    *count = max_lines;
    if (max_lines > 0) {
        char shortened[TEXT_LINE_MAX + 1];
        snprintf(shortened, sizeof shortened, "%s", lines[max_lines - 1]);
        end_with_ellipsis(shortened, max_width);
        window_free(lines[max_lines - 1], __LINE__);
        size_t length = strlen(shortened);
        lines[max_lines - 1] = static_cast<char*>(window_alloc(length + 1, __LINE__));
        memcpy(lines[max_lines - 1], shortened, length + 1);
    }
    return lines;
}

int window_print_wrapped(int id, const char* text, int32_t width, int32_t height, int32_t x,
                         int32_t y, int32_t colour, int32_t alignment, int32_t line_gap) {
    if (!text) return 0;
    int32_t line_height = font_line_height();
    int32_t step = line_height + line_gap;
    // The lines the box has room for; the last of them shows where the text was cut.
    int32_t room = -1;
    if (step > 0 && line_height > 0) room = height >= line_height ? (height - line_height) / step + 1 : 0;
    int32_t count, total;
    char** lines = wrap_text_box(text, width, room, &count, &total);
    for (int32_t i = 0; i < count; i++)
        draw_text_line(id, lines[i], int32_t(strlen(lines[i])), width, y + height, x, y + i * step,
                       colour, alignment);
    free_wrapped_text(lines, count);
    return total;
}

int window_print_box(int id, const char* text, int32_t width, int32_t height, int32_t x,
                     int32_t y, int32_t colour, int32_t alignment) {
    return window_print_wrapped(id, text, width, height, x, y, colour, alignment, 0);
}
