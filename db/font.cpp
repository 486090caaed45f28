// The font manager registry and the current font's text operations. Managers register here
// (the bitmap fonts, the installer's anti-aliased fonts); the window system and the screen
// building blocks draw and measure text through the font_ calls.
#include "db/font.h"

namespace {

// Kept in registration order; font_add_manager makes sure no two ranges overlap.
font_manager managers[FONT_MAX_MANAGERS];
int32_t manager_count;
// Zero-filled until the first font_select, so every font_ call before it draws nothing and
// measures 0.
font_operations current_operations;
int32_t current_font = -1;

// The manager whose inclusive range holds `font`, or null.
const font_manager* manager_serving(int32_t font) {
    for (int32_t i = 0; i < manager_count; i++)
        if (font >= managers[i].lowest && font <= managers[i].highest) return &managers[i];
    return nullptr;
}

} // namespace

int font_add_manager(const font_manager* manager) {
    // A range must span at least two numbers, since lowest equal to highest is refused.
    if (!manager || manager_count >= FONT_MAX_MANAGERS || manager->lowest >= manager->highest)
        return -1;
    // Inclusive ranges overlap when each starts no later than the other ends: [0,9] and [9,12]
    // share 9 and are refused.
    for (int32_t i = 0; i < manager_count; i++)
        if (manager->lowest <= managers[i].highest && managers[i].lowest <= manager->highest)
            return -1;
    managers[manager_count++] = *manager;
    return 0;
}

int font_remove_manager(int32_t font) {
    const font_manager* found = manager_serving(font);
    // The manager serving the current font stays, because current_operations holds its functions.
    if (!found || (current_font >= found->lowest && current_font <= found->highest)) return -1;
    int32_t at = int32_t(found - managers);
    // Later entries shift down one place, so registration order is kept.
    for (int32_t i = at; i + 1 < manager_count; i++) managers[i] = managers[i + 1];
    manager_count--;
    return 0;
}

void font_select(int32_t font) {
    const font_manager* found = manager_serving(font);
    if (!found) return;
    // The operations are copied, so later registry changes leave the current font alone until the
    // next selection.
    current_operations = found->operations;
    current_font = font;
    // The manager's select runs only after the font has become current.
    if (found->select) found->select(font);
}

int32_t font_current() { return current_font; }

void font_draw_text(uint8_t* buffer, const char* text, int32_t width_limit, int32_t pitch,
                    uint32_t colour) {
    // A null text draws nothing.
    if (current_operations.draw_text && text)
        current_operations.draw_text(buffer, text, width_limit, pitch, colour);
}

int32_t font_line_height() {
    return current_operations.line_height ? current_operations.line_height() : 0;
}

int32_t font_text_width(const char* text) {
    return current_operations.text_width && text ? current_operations.text_width(text) : 0;
}

int32_t font_glyph_width(int32_t character) {
    return current_operations.glyph_width ? current_operations.glyph_width(character) : 0;
}

int32_t font_fixed_width(const char* text) {
    return current_operations.fixed_width && text ? current_operations.fixed_width(text) : 0;
}

int32_t font_gap() { return current_operations.gap ? current_operations.gap() : 0; }

int32_t font_text_area(const char* text) {
    return current_operations.text_area && text ? current_operations.text_area(text) : 0;
}

int32_t font_widest_cell() {
    return current_operations.widest_cell ? current_operations.widest_cell() : 0;
}
