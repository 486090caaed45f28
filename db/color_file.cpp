// Reading the colour-table file into the model, the file and name hooks it reads through, and
// the module's start and end: colortable_init at window system start, color_shutdown at exit.
#include <cstring>

#include "db/color.h"
#include "db/color_internal.h"
#include "db/file_db.h"

using namespace color_internal;

namespace {

// The file's parts after the palette, read whole before any of them replaces the model.
struct table_file {
    // The file starts with this palette of 6-bit components, three per index; on load, an entry
    // with any component above COLOR_MAX_COMPONENT is marked unusable.
    uint8_t palette[COLOR_PALETTE_BYTES];
    uint8_t inverse[COLOR_INVERSE_SIZE];
    // Compared with COLOR_MARKER. When it is absent or different, the three tables after it are
    // not read and the loader builds them from the model instead.
    uint8_t marker[4];
    uint8_t tables[3][COLOR_TABLE_SIZE];
};

// Turns the flags into a stdio-style mode: write wins over append, else read; text wins over
// binary, else no second letter. For example, COLOR_OPEN_BINARY alone gives "rb".
intptr_t database_open(const char* name, uint32_t flags) {
    char mode[3] = {'r', 0, 0};
    if (flags & COLOR_OPEN_WRITE)
        mode[0] = 'w';
    else if (flags & COLOR_OPEN_APPEND)
        mode[0] = 'a';
    if (flags & COLOR_OPEN_TEXT)
        mode[1] = 't';
    else if (flags & COLOR_OPEN_BINARY)
        mode[1] = 'b';
    fdb_stream* stream = fdb_fopen(name, mode);
    // The stream pointer itself is the handle, and -1 stands for failure, which is what the
    // callers test for.
    return stream ? reinterpret_cast<intptr_t>(stream) : -1;
}

int32_t database_read(intptr_t handle, void* buffer, int32_t count) {
    // With an element size of 1, the result is a byte count, which is what read_fully expects.
    return fdb_fread(buffer, 1, count, reinterpret_cast<fdb_stream*>(handle));
}

void database_close(intptr_t handle) { fdb_fclose(reinterpret_cast<fdb_stream*>(handle)); }

// These are the defaults that color_set_file_hooks puts back.
color_open_fn open_hook = database_open;
color_read_fn read_hook = database_read;
color_close_fn close_hook = database_close;
// Null by default, so names are used as given.
color_name_fn name_hook;

// Together with init_result, this makes colortable_init do its work once, until color_shutdown
// clears it.
bool init_done;
int init_result;

// Reads until `count` bytes or the end; true when all arrived.
bool read_fully(intptr_t handle, uint8_t* buffer, int32_t count) {
    while (count > 0) {
        int32_t got = read_hook(handle, buffer, count);
        // A zero or negative count is a short read. A count larger than requested is also a
        // failure, so the buffer never moves past its end.
        if (got <= 0 || got > count) return false;
        buffer += got;
        count -= got;
    }
    return true;
}

// Reads the file's parts into `file`: null when they are whole, else what is wrong. `marked`
// tells whether the three tables came with it.
const char* read_parts(intptr_t handle, table_file* file, bool* marked) {
    *marked = false;
    if (!read_fully(handle, file->palette, COLOR_PALETTE_BYTES))
        return "is cut short: it ends inside the 768-byte palette";
    if (!read_fully(handle, file->inverse, COLOR_INVERSE_SIZE))
        return "is cut short: it ends inside the 32768-byte colour lookup table";
    *marked = read_fully(handle, file->marker, 4) && memcmp(file->marker, COLOR_MARKER, 4) == 0;
    if (*marked && !read_fully(handle, &file->tables[0][0], 3 * COLOR_TABLE_SIZE))
        return "is cut short: it ends inside its intensity and mixing tables";
    return nullptr;
}

} // namespace

// Returns 0 when the file cannot be opened or the name hook gives null, -1 with *fault set when
// memory runs out or the file is cut short, and 1 when it is whole. The model is never touched.
int colortable_check(const char* name, const char** fault) {
    *fault = nullptr;
    if (name_hook) name = name_hook(name);
    intptr_t handle = name ? open_hook(name, COLOR_OPEN_BINARY) : -1;
    if (handle == -1) return 0;
    table_file* file = static_cast<table_file*>(alloc_hook(sizeof(table_file)));
    if (!file) {
        close_hook(handle);
        *fault = "cannot be read: there is not enough memory";
        return -1;
    }
    bool marked;
    *fault = read_parts(handle, file, &marked);
    close_hook(handle);
    release_hook(file);
    return *fault ? -1 : 1;
}

// Reads the whole file into a buffer before any model table changes, so a failed load leaves the
// model as it was. Returns 1 on success, or 0 with error_text set when the file is not found,
// memory runs out or the file is cut short.
int colortable_load(const char* name) {
    if (name_hook) name = name_hook(name);
    intptr_t handle = name ? open_hook(name, COLOR_OPEN_BINARY) : -1;
    if (handle == -1) {
        error_text = "color: color table not found\n";
        return 0;
    }
    table_file* file = static_cast<table_file*>(alloc_hook(sizeof(table_file)));
    if (!file) {
        close_hook(handle);
        error_text = "color: not enough memory for the color table\n";
        return 0;
    }
    bool marked;
    bool whole = read_parts(handle, file, &marked) == nullptr;
    close_hook(handle);
    if (!whole) {
        release_hook(file);
        error_text = "color: color table damaged\n";
        return 0;
    }
    // Example: an entry of (63, 10, 64) is unusable, because 64 exceeds the 6-bit limit, and is
    // stored as black.
    for (int32_t i = 0; i < 256; i++) {
        const uint8_t* rgb = file->palette + i * 3;
        bool usable = rgb[0] <= COLOR_MAX_COMPONENT && rgb[1] <= COLOR_MAX_COMPONENT &&
                      rgb[2] <= COLOR_MAX_COMPONENT;
        valid[i] = usable;
        for (int32_t k = 0; k < 3; k++) model[i * 3 + k] = usable ? rgb[k] : 0;
    }
    memcpy(inverse, file->inverse, COLOR_INVERSE_SIZE);
    // Without the marker, the tables are derived from the model and inverse table that were just
    // copied in. build_intensity must run first because add_colours reads the intensity table.
    if (marked) {
        memcpy(intensity, file->tables[0], COLOR_TABLE_SIZE);
        memcpy(add_table, file->tables[1], COLOR_TABLE_SIZE);
        memcpy(multiply_table, file->tables[2], COLOR_TABLE_SIZE);
    } else {
        build_intensity();
        build_mixing();
    }
    release_hook(file);
    // Blend tables derive from the finished model, so they are rebuilt last.
    rebuild_blends();
    return 1;
}

// The first call resets gamma, loads "color.pal" and sends the model to the hardware palette on
// success. Later calls return that first result, even a failure.
int colortable_init() {
    if (init_done) return init_result;
    init_done = true;
    reset_gamma();
    init_result = colortable_load("color.pal");
    if (init_result) palette_set(model);
    return init_result;
}

// Only a full set of three replaces the hooks; any null restores all three defaults.
void color_set_file_hooks(color_open_fn open, color_read_fn read, color_close_fn close) {
    bool all = open && read && close;
    open_hook = all ? open : database_open;
    read_hook = all ? read : database_read;
    close_hook = all ? close : database_close;
}

void color_set_name_hook(color_name_fn rename) { name_hook = rename; }

// The file and name hooks are left as they are.
void color_shutdown() {
    release_blends();
    release_stack();
    init_done = false;
    init_result = 0;
}
