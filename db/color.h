// The colour model: the palette that pixel values mean, the inverse table that turns a 15-bit
// colour into the nearest palette index, the shading, adding, multiplying and blending tables
// built from them, a stack of saved models, and the hardware palette with its gamma map. The
// window manager loads it from "color.pal" at start-up; managed windows rebuild it from each
// background image's palette; every drawing module reads its tables.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr int32_t COLOR_PALETTE_BYTES = 768;   // 256 × red, green, blue
constexpr int32_t COLOR_INVERSE_SIZE = 32768;  // one index per 15-bit colour
constexpr int32_t COLOR_TABLE_SIZE = 65536;    // 256 rows × 256 columns
constexpr int32_t COLOR_BLEND_SIZE = 4096;     // 16 rows × 256 columns
constexpr int32_t COLOR_STACK_DEPTH = 16;
constexpr uint8_t COLOR_MAX_COMPONENT = 63;    // palette components are 6 bits wide

// Levels of `color_intensity`, 16.16 fixed point.
constexpr int32_t COLOR_LEVEL_BLACK = 0;
constexpr int32_t COLOR_LEVEL_SAME = 65536;
constexpr int32_t COLOR_LEVEL_WHITE = 131071;

// Flags passed to the open hook.
constexpr uint32_t COLOR_OPEN_BINARY = 0x01;
constexpr uint32_t COLOR_OPEN_TEXT = 0x02;
constexpr uint32_t COLOR_OPEN_WRITE = 0x04;
constexpr uint32_t COLOR_OPEN_APPEND = 0x08;

// The colour-table file's optional marker: "CWEN" read as text.
constexpr uint8_t COLOR_MARKER[4] = {0x43, 0x57, 0x45, 0x4E};

// File hooks: open a name with COLOR_OPEN_* flags (a handle, or -1), read up to `count` bytes
// (the number read), close. The defaults open through the file database (db/file_db.h) with a
// mode string made from the flags, so a database must be open.
typedef intptr_t (*color_open_fn)(const char* name, uint32_t flags);
typedef int32_t (*color_read_fn)(intptr_t handle, void* buffer, int32_t count);
typedef void (*color_close_fn)(intptr_t handle);
// May replace the colour-table file's name before it is opened; returns the name to open.
typedef const char* (*color_name_fn)(const char* name);
typedef void* (*color_alloc_fn)(size_t size);
typedef void* (*color_resize_fn)(void* block, size_t size);
typedef void (*color_release_fn)(void* block);
// Receives hardware palette entries `first` to `first + count - 1` as `count` red, green, blue
// triples of 6-bit values (0 to 63), already passed through the gamma map.
typedef void (*color_palette_output_fn)(const uint8_t* rgb, int32_t first, int32_t count);
// Called after each step of `palette_fade` but the last, with the step number from 0; the
// display may present the palette and wait there.
typedef void (*color_fade_step_fn)(int32_t step);

// Loading and building the model.
// Reads a colour-table file: 768 bytes of palette (a triple with a value above 63 marks the
// index unusable and reads as black), the 32768-byte inverse table, then optionally "CWEN" and
// the intensity, add and multiply tables (computed when the marker is absent). 1 on success;
// 0 when the file cannot be opened or is shorter than its parts, with the model unchanged.
int colortable_load(const char* name);
// Reads a colour-table file as colortable_load does, leaving the model alone: 1 when it is
// whole, 0 when it cannot be opened, -1 when colortable_load would refuse it, with `fault`
// naming why as words after the file's name ("is cut short: ..."; a static text).
int colortable_check(const char* name, const char** fault);
// On the first call (and the first after color_shutdown): gamma 1.0, loads "color.pal" and,
// when that worked, sets the hardware palette from the model palette. Later calls return the
// first call's result at once.
int colortable_init();
// Rebuilds the whole model from 256 red, green, blue triples of 8-bit components. Indices
// whose `skip` byte is non-zero (skip may be null) keep their model entry, are marked unusable
// and never appear in the inverse table. 0, or 1 when the work buffer cannot be allocated (the
// model is then unchanged).
int colortable_from_palette(const uint8_t* palette, const uint8_t* skip);
// colortable_from_palette, then the hardware palette from the model palette.
int colortable_set_palette(const uint8_t* palette, const uint8_t* skip);

// Lookups; every one is a table access.
uint8_t color_match(uint32_t rgb555);  // red × 1024 + green × 32 + blue, 5 bits each
uint32_t color_rgb555(uint8_t index);  // the model colour of an index in that form
// `level` is 16.16 fixed point: 0 black, 65536 the colour itself, 131071 nearly white; levels
// outside 0 to 131071 are clamped.
uint8_t color_intensity(int32_t level, uint8_t index);
uint8_t color_add(uint8_t a, uint8_t b);
uint8_t color_multiply(uint8_t a, uint8_t b);
int color_is_valid(uint8_t index);

// The tables themselves, for routines that look up every pixel. Row-major: intensity table
// [index × 256 + level >> 9], add and multiply tables [a × 256 + b].
const uint8_t* color_inverse_table();
const uint8_t* color_intensity_table();
const uint8_t* color_add_table();
const uint8_t* color_multiply_table();

// Translucency tables for anti-aliased text: 16 rows of 256 for colour `index` (row 0 the
// identity, rows 1 to 7 `index` mixed in by sevenths, rows 8 to 15 `index` brightened).
// Each get adds a reference and must be paired with a release; null when no memory.
const uint8_t* blend_table_get(uint8_t index);
void blend_table_release(uint8_t index);

// The stack of saved models (valid flags, model palette, inverse table), 16 deep. A pop
// rebuilds the derived tables; the hardware palette is left alone. 1, or 0 on overflow,
// underflow or no memory.
int palette_push();
int palette_pop();

// The hardware palette: 6-bit components, sent through the gamma map to the palette output.
void palette_set(const uint8_t* palette);
void palette_set_range(const uint8_t* palette, int32_t first, int32_t last);  // inclusive
void palette_set_entry(uint8_t index, uint8_t red, uint8_t green, uint8_t blue);
void palette_get_entry(uint8_t index, uint8_t* red, uint8_t* green, uint8_t* blue);
void palette_black();
// Steps from one palette to another: step s of `steps` shows from − (from − to) × s / steps,
// then the target. The fade step hook runs between steps.
void palette_fade(const uint8_t* from, const uint8_t* to, int32_t steps);
const uint8_t* palette_system();  // the 768 values last set
// Gamma above 1 brightens, below 1 darkens; the map keeps 0 and 63 fixed. Values not above 0
// are ignored. Re-sends the system palette.
void gamma_set(double gamma);
double gamma_get();

// The model palette, without rebuilding any table.
void model_palette_set(const uint8_t* palette);  // 768 values 0 to 63; all marked usable
void model_palette_set_entry(uint8_t index, uint8_t red, uint8_t green, uint8_t blue);
void model_palette_get_entry(uint8_t index, uint8_t* red, uint8_t* green, uint8_t* blue);
const uint8_t* model_palette();

// "color: ..." text of the last failure; "color: No errors\n" before any.
const char* color_error_text();

// Hooks. Nulls restore the defaults (the file database; the standard library's allocator;
// no palette output; no fade step). The allocator serves the blend tables, the saved models
// and the inverse table's work buffer; set it while no blend table or saved model exists.
void color_set_file_hooks(color_open_fn open, color_read_fn read, color_close_fn close);
void color_set_name_hook(color_name_fn rename);
void color_set_blend_allocator(color_alloc_fn allocate, color_resize_fn resize,
                               color_release_fn release);
// The window manager points this at the video layer's palette calls.
void color_set_palette_output(color_palette_output_fn output);
void color_set_fade_step_hook(color_fade_step_fn step);

// Drops the module's reference to every blend table and releases every saved model; the
// next colortable_init loads again. The window manager calls it at exit.
void color_shutdown();

// Builds only the inverse table of 8-bit `palette` into `table` (32768 bytes) with `skip` as
// in colortable_from_palette, leaving the model alone: the incremental method, and the
// plain search over every cell and entry that it must agree with. The incremental build
// returns -1 when its work buffer cannot be allocated.
int color_build_inverse(const uint8_t* palette, const uint8_t* skip, uint8_t* table);
void color_build_inverse_brute(const uint8_t* palette, const uint8_t* skip, uint8_t* table);
