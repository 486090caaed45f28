// A font selected for one block of code: text regions, the edit box and list boxes draw and
// measure in fonts of their own and give the caller's font back afterwards.
#pragma once

#include <cstdint>

#include "db/font.h"

class font_scope {
public:
    explicit font_scope(int32_t font) : previous_(font_current()) { font_select(font); }
    ~font_scope() { font_select(previous_); }
    font_scope(const font_scope&) = delete;
    font_scope& operator=(const font_scope&) = delete;

private:
    int32_t previous_;
};
