// The file transfer: folders and files of the chosen install type's file list.
#include "app/transfer.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "app/file_list.h"
#include "app/install_log.h"
#include "app/install_session.h"
#include "app/install_types.h"
#include "app/install_ui.h"
#include "app/log_format.h"
#include "app/macros.h"
#include "app/medium_sums.h"
#include "app/message_format.h"
#include "app/paths.h"
#include "app/settings.h"
#include "db/debug.h"
#include "db/file_db.h"
#include "db/memory.h"
#include "platform/host.h"

namespace {

constexpr int LINE_SIZE = FILE_LIST_LINE_SIZE;
// How many names a replaced file may try before it is given up.
constexpr int KEPT_NAMES = 99;

// The copy reads a chunk of a source at once and writes it with one call, and looks at the
// input once per 8192-byte block of it as it hashes and counts it, so that Escape is noticed
// at once however large the chunk. The reader that hashes a large source beside the copy has
// a chunk of its own.
constexpr size_t CHUNK_SIZE = 256 * 1024;
char g_chunk[CHUNK_SIZE];
char g_beside_chunk[CHUNK_SIZE];
uint64_t g_written = 0;
// The bytes the bar counts towards: the install type's size, or what a repair copies back.
uint64_t g_total = 0;
double g_shown_fraction = 0;
// The checksums the medium's build recorded; empty for a medium without them.
medium_sums g_sums;

// The lines of the installed files' checksums, written beside the log once the list is done.
struct installed_sums {
    char* text;
    size_t length, capacity;
    bool out_of_memory;
};
installed_sums g_installed;

void add_installed_sum(const char* name, const file_sum& sum) {
    if (!sha256_available() || g_installed.out_of_memory) return;
    char line[SHA256_HEX_SIZE + 32 + SETUP_PATH_SIZE];
    int length = snprintf(line, sizeof line, "%s  %llu  %s\n", sum.hex, static_cast<unsigned long long>(sum.size), name);
    if (length < 0 || length >= int(sizeof line)) return;
    if (g_installed.length + size_t(length) + 1 > g_installed.capacity) {
        size_t capacity = g_installed.capacity ? g_installed.capacity * 2 : 16384;
        while (capacity < g_installed.length + size_t(length) + 1) capacity *= 2;
        char* text = static_cast<char*>(heap_realloc(g_installed.text, capacity));
        if (!text) {
            g_installed.out_of_memory = true;
            return;
        }
        g_installed.text = text;
        g_installed.capacity = capacity;
    }
    memcpy(g_installed.text + g_installed.length, line, size_t(length) + 1);
    g_installed.length += size_t(length);
}

bool is_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Builds "%s\%s" from the destination folder and a name of the list.
bool destination_path(const install_session* session, char* out, const char* name) {
    return path_stays_below(name) &&
           snprintf(out, SETUP_PATH_SIZE, "%s\\%s", session->destination, name) < SETUP_PATH_SIZE;
}

// Copies the text up to `end` (or the whole rest) into a 260-byte name buffer.
void copy_name(char* out, const char* text, size_t length) {
    if (length > LINE_SIZE - 1) length = LINE_SIZE - 1;
    memcpy(out, text, length);
    out[length] = 0;
}

// Reads a quoted name after its opening quote; null (after the message, when `report` is set)
// when it is not closed.
const char* quoted_name(const char* text, char* out, bool report) {
    const char* close = strchr(text, '"');
    if (!close) {
        if (report) setup_message_box("Error finding closing quote in '%s'.\n", text);
        return nullptr;
    }
    copy_name(out, text, size_t(close - text));
    return close + 1;
}

// How one pass over a source ended. A damaged source read in full but is not the file the
// medium was built with.
enum class pass_result { copied, cancelled, no_room, write_failed, read_failed, damaged };

// Splits the names of an "f=" line; see split_file_names. Quoting errors are shown when
// `report` is set.
int split_names(const char* text, char* source, char* destination, bool report) {
    const char* p = text;
    while (is_space(*p)) p++;
    if (*p == '"') {
        p = quoted_name(p + 1, source, report);
        if (!p) return 0;
    } else {
        const char* space = strchr(p, ' ');
        if (!space) {
            copy_name(source, p, strlen(p));
            copy_name(destination, p, strlen(p));
            return 1;
        }
        copy_name(source, p, size_t(space - p));
        p = space;
    }
    while (is_space(*p)) p++;
    if (*p == '"') return quoted_name(p + 1, destination, report) ? 1 : 0;
    copy_name(destination, p, strlen(p));
    return 1;
}

// Gives up on a destination file: the part written goes, the file it replaced comes back.
void discard(const char* path, const char* aside) {
    host_delete_file(path);
    if (aside[0]) host_move_file(aside, path);
}

// A write that failed for lack of room, or for another reason.
pass_result write_failure(int error) {
#ifdef EDQUOT
    if (error == EDQUOT) return pass_result::no_room;
#endif
    return error == ENOSPC ? pass_result::no_room : pass_result::write_failed;
}

// Where a product file named `source` lies: below the installer's folder `medium` (the current
// folder when "") as a full path, so that each opening need not ask for the current folder.
// "" for a name that would leave that folder: only files below it are read.
void locate_source(const char* medium, const char* source, char* located) {
    bool placed = path_stays_below(source) && (medium[0] ? join_path(located, SETUP_PATH_SIZE, medium, source)
                                                         : snprintf(located, SETUP_PATH_SIZE, "%s", source) < SETUP_PATH_SIZE);
    if (!placed) located[0] = 0;
}

// Opens a located source of the installation medium.
host_source* open_source(const char* located) {
    return located[0] ? host_source_open(located) : nullptr;
}

// How long one read of a source may wait before the user is asked about a cancel again.
constexpr int SOURCE_WAIT_MS = 100;
// A source at least this large is copied inside the system where the host can, while a reader
// of its own hashes it on another processor: the checked copy then costs about what the copy
// alone does.
constexpr uint64_t HASH_BESIDE_AT_LEAST = 1 << 20;

// The hash of one pass over a source: SHA-256, or XXH3-128 where the medium recorded it.
struct pass_hash {
    bool fast;
    sha256_state sha;
    xxh128_state xxh;
    uint64_t size;
};

void hash_start(pass_hash* hash, bool fast) {
    hash->fast = fast;
    hash->size = 0;
    if (fast) xxh128_start(&hash->xxh);
    else sha256_start(&hash->sha);
}

void hash_add(pass_hash* hash, const char* data, size_t size) {
    if (hash->fast) xxh128_add(&hash->xxh, data, size);
    else sha256_add(&hash->sha, data, size);
    hash->size += size;
}

// The reader that hashes a large source beside its copy.
struct hash_task {
    host_source* reader;
    pass_hash hash;
    bool failed;
};

void run_hash_task(void* user) {
    hash_task* task = static_cast<hash_task*>(user);
    while (!host_task_stopping()) {
        long got = host_source_read(task->reader, g_beside_chunk, sizeof g_beside_chunk, SOURCE_WAIT_MS);
        if (got > 0) hash_add(&task->hash, g_beside_chunk, size_t(got));
        if (got == 0) return;
        if (got < 0 && host_last_error() != HOST_ERROR_TIMEOUT) {
            task->failed = true;
            return;
        }
    }
}

// One pass of a source through the copy.
struct copy_state {
    FILE* out;
    pass_hash* hash; // null while a reader beside the copy hashes the source
    uint64_t size;
    bool stopped; // by `failure`
    pass_result failure;
    int error;
};

// Counts (and hashes, when `data` is given) a chunk a block at a time, looking at the input
// before each block; false when the user cancelled.
bool count_blocks(copy_state* pass, const char* data, size_t count) {
    for (size_t at = 0; at < count; at += TRANSFER_BLOCK_SIZE) {
        if (install_cancel_requested()) {
            pass->stopped = true;
            pass->failure = pass_result::cancelled;
            return false;
        }
        size_t block = count - at < size_t(TRANSFER_BLOCK_SIZE) ? count - at : size_t(TRANSFER_BLOCK_SIZE);
        if (data && pass->hash) hash_add(pass->hash, data + at, block);
        pass->size += block;
        g_written += block;
        progress_update(g_written, g_total);
    }
    return true;
}

// Counts, hashes and writes a chunk read into g_chunk.
void copy_chunk(copy_state* pass, size_t count) {
    if (!count_blocks(pass, g_chunk, count) || fwrite(g_chunk, 1, count, pass->out) == count) return;
    pass->stopped = true;
    pass->error = errno;
    pass->failure = write_failure(errno);
}

// Starts hashing a large source beside its copy when the host can copy it inside the system;
// false when the pass is to hash it itself.
bool start_hash_task(hash_task* task, host_source* in, const char* located, FILE* out, bool fast) {
    if (host_source_size(in) < HASH_BESIDE_AT_LEAST || host_source_copy(in, out, 0) != 0) return false;
    task->reader = open_source(located);
    if (!task->reader) return false;
    hash_start(&task->hash, fast);
    task->failed = false;
    if (host_task_start(run_hash_task, task) == 0) return true;
    host_source_close(task->reader);
    return false;
}

// Runs the chunks of a pass through the copy: inside the system while `in_place`, else read
// into g_chunk and written from there.
pass_result copy_chunks(host_source* in, copy_state* pass, bool in_place) {
    for (;;) {
        long got = in_place ? host_source_copy(in, pass->out, CHUNK_SIZE)
                            : host_source_read(in, g_chunk, sizeof g_chunk, SOURCE_WAIT_MS);
        if (got > 0) {
            if (in_place) count_blocks(pass, nullptr, size_t(got));
            else copy_chunk(pass, size_t(got));
        }
        if (pass->stopped) {
            errno = pass->error;
            return pass->failure;
        }
        if (got > 0) continue;
        if (got == 0) return pass_result::copied;
        if (got == -2) return write_failure(errno);
        // A file that grew since it was opened, say, goes on through the stream.
        if (in_place && host_last_error() == HOST_ERROR_NOT_SUPPORTED) {
            in_place = false;
            continue;
        }
        // A source that fails, or ends before the size it had when it was opened, is not kept.
        if (host_last_error() != HOST_ERROR_TIMEOUT) return pass_result::read_failed;
        if (install_cancel_requested()) return pass_result::cancelled;
    }
}

// Copies a whole source into `out` from their starts, moving the bar after every block. The
// source is hashed as it passes, into `sum` (a large one by a reader beside the copy); a source
// whose size or hash differs from its `record` (when the medium has one) is damaged. Where the
// medium recorded the faster XXH3-128 too, only that is computed: the file is then the one
// whose SHA-256 the build recorded, which goes into `sum`. A source that keeps the copy waiting
// (a pipe, a slow drive) is asked again after every look at the input, so a cancel is never
// held up.
pass_result copy_pass(host_source* in, const char* located, FILE* out, const medium_sum* record, file_sum* sum) {
    const bool fast = record && record->fast[0] && xxh128_available();
    pass_hash own;
    hash_start(&own, fast);
    hash_task task;
    const bool beside = start_hash_task(&task, in, located, out, fast);
    copy_state pass = {out, beside ? nullptr : &own, 0, false, pass_result::copied, 0};
    pass_result result = copy_chunks(in, &pass, beside);
    if (beside) {
        int error = errno;
        if (result != pass_result::copied) host_task_stop();
        host_task_wait();
        host_source_close(task.reader);
        errno = error;
        // The reader beside must have seen the bytes the copy wrote.
        if (result == pass_result::copied && (task.failed || task.hash.size != pass.size))
            result = pass_result::read_failed;
    }
    if (result != pass_result::copied) return result;
    pass_hash& hash = beside ? task.hash : own;
    const uint64_t size = pass.size;
    sum->size = size;
    bool damaged;
    if (fast) {
        char hex[XXH128_HEX_SIZE];
        xxh128_finish_hex(&hash.xxh, hex);
        damaged = size != record->size || strcmp(hex, record->fast) != 0;
        memcpy(sum->hex, record->hex, sizeof sum->hex);
        if (damaged) debug_printf("Damaged source: %llu bytes, XXH3-128 %s\n", static_cast<unsigned long long>(size), hex);
    } else {
        unsigned char digest[SHA256_DIGEST_BYTES];
        sha256_finish(&hash.sha, digest);
        sha256_hex(digest, sum->hex);
        damaged = record && (size != record->size || strcmp(sum->hex, record->hex) != 0);
        if (damaged) debug_printf("Damaged source: %llu bytes, SHA-256 %s\n", static_cast<unsigned long long>(size), sum->hex);
    }
    if (damaged) return pass_result::damaged;
    // A destination that cannot be flushed is as bad as a failed write.
    if (fflush(out) != 0 || ferror(out)) return write_failure(errno);
    return pass_result::copied;
}

// Tells of a failed pass and asks whether to try the file again: the settings' texts in the
// Windows wording on every host. A full drive (the first letter of `full`, the path that could
// not be written) is named with the room the rest of the installation needs (at least what
// this file had written, for a type whose size falls short), rounded up to a tenth of a
// megabyte so that it never reads 0.
bool retry_after(pass_result failure, const char* line_text,
                 const char* path, const char* full, int error, uint64_t needed, const char* source = "") {
    if (failure == pass_result::read_failed) return setup_retry_key("ErrReadFile", "s", line_text);
    if (failure == pass_result::damaged) return setup_retry_key("ErrDamagedFile", "s", source);
    if (failure == pass_result::write_failed)
        return setup_retry_key("ErrWriteFile", "is", error, path);
    uint64_t rest = g_total > g_written ? g_total - g_written : 0;
    if (rest > needed) needed = rest;
    double megabytes = double((needed * 10 + 1048575) / 1048576) / 10.0;
    char drive[1024], room[1024], text[2048];
    format_checked(drive, sizeof drive, get_message_text("ErrFreeSpace"), "i", int(full[0]));
    format_checked(room, sizeof room, get_message_text("ErrRoomNeeded"), "f", megabytes);
    snprintf(text, sizeof text, "%s\n%s", drive, room);
    return setup_retry_text(text);
}

// Ends the installation after a cancel, the user's or after a failure: the roll-back follows.
void give_up(install_session* session, fdb_stream* list) {
    progress_end();
    fdb_fclose(list);
    session->status = SCREEN_QUIT;
}

// The copy writes whole chunks: the stream passes each straight to the system, without
// copying it through a buffer of its own first.
FILE* unbuffered(FILE* out) {
    if (out) setvbuf(out, nullptr, _IONBF, 0);
    return out;
}

// Creates the destination file, logging it first when it is new or setting a file it replaces
// aside; null after the message when it cannot be made (the line is skipped then).
FILE* create_destination(install_log* log, const char* path, char* aside) {
    aside[0] = 0;
    int existing = host_path_type(path);
    FILE* out = nullptr;
    // A new file is logged before it is made, so that a roll-back finds even the part of it
    // that a killed run left (a copy that fails later is removed, and the entry names nothing).
    // A file that replaces another is logged once complete: until then its "Replaced" entry
    // puts the other one back over whatever is there.
    if (existing == HOST_PATH_NONE ? install_log_line(log, "Copied %s", path) >= 0
                                   : existing == HOST_PATH_FILE && keep_aside(log, path, aside))
        out = host_fopen(path, "wb");
    if (!out) {
        if (aside[0]) host_move_file(aside, path);
        aside[0] = 0;
        // A log that cannot take the entry is asked about once the line is done.
        if (!log->failed) setup_message_key("ErrOpenWriteFile", "s", path);
        return nullptr;
    }
    return unbuffered(out);
}

} // namespace

copy_result transfer_copy_file(install_log* log, const char* line_text, const char* medium, const char* source,
                               const char* path, const medium_sum* record, file_sum* sum, char* aside) {
    uint64_t before = g_written;
    aside[0] = 0;
    char located[SETUP_PATH_SIZE];
    locate_source(medium, source, located);
    // A source that cannot be opened is asked about before a destination is made for it.
    host_source* in = open_source(located);
    while (!in) {
        if (!retry_after(pass_result::read_failed, line_text, path, path, 0, 0)) return copy_result::cancelled;
        in = open_source(located);
    }
    FILE* out = create_destination(log, path, aside);
    if (!out) {
        host_source_close(in);
        return copy_result::skipped;
    }
    for (;;) {
        pass_result result = !in    ? pass_result::read_failed
                             : !out ? pass_result::write_failed
                                    : copy_pass(in, located, out, record, sum);
        int error = errno;
        const char* full = path;
        host_source_close(in);
        in = nullptr;
        if (out && fclose(out) != 0 && result == pass_result::copied) {
            error = errno;
            result = write_failure(error);
        }
        out = nullptr;
        // A replacing copy the log cannot record could never be rolled back or uninstalled.
        if (result == pass_result::copied && aside[0] && install_log_line(log, "Copied %s", path) < 0) {
            full = log->location;
            result = pass_result::no_room;
        }
        if (result == pass_result::copied) return copy_result::copied;
        if (result == pass_result::cancelled) break;
        uint64_t written = g_written - before;
        g_written = before;
        progress_update(g_written, g_total);
        out = unbuffered(host_fopen(path, "wb"));
        if (!retry_after(result, line_text, path, full, error, written, source)) break;
        in = open_source(located);
        if (!out) out = unbuffered(host_fopen(path, "wb"));
    }
    if (out) fclose(out);
    discard(path, aside);
    aside[0] = 0;
    return copy_result::cancelled;
}

namespace {

// Handles one "d=" or "f=" line; false when the user cancelled (the list is closed then).
bool handle_line_once(install_session* session, const char* line, fdb_stream* list) {
    char path[SETUP_PATH_SIZE];
    if (line[0] == 'd' && line[1] == '=') {
        if (!destination_path(session, path, line + 2))
            setup_message_key("ErrCreateDir", "s", line + 2);
        else if (!make_directory(&session->log, path) && !session->log.failed)
            setup_message_key("ErrCreateDir", "s", path);
        return true;
    }
    if (line[0] != 'f' || line[1] != '=') return true;
    char source[LINE_SIZE] = "", destination[LINE_SIZE] = "";
    // A line whose quotes do not close names no file for sure: told, and skipped.
    if (!split_names(line + 2, source, destination, true)) return true;
    if (!destination_path(session, path, destination)) {
        setup_message_key("ErrOpenWriteFile", "s", destination);
        return true;
    }
    file_sum sum = {};
    char aside[SETUP_PATH_SIZE];
    copy_result copied = transfer_copy_file(&session->log, line + 2, session->source, source, path,
                                            medium_sums_find(&g_sums, source), &sum, aside);
    if (copied == copy_result::copied) add_installed_sum(path + strlen(session->destination) + 1, sum);
    if (copied != copy_result::cancelled) return true;
    give_up(session, list);
    return false;
}

// Handles a line as handle_line_once does. Nothing is made that the log cannot record first: a
// log that could not be written is a failed write, asked about (Retry handles the line again,
// Cancel rolls back), never a line skipped for a partial installation.
bool handle_line(install_session* session, const char* line, fdb_stream* list) {
    for (;;) {
        if (!handle_line_once(session, line, list)) return false;
        install_log* log = &session->log;
        if (!log->failed) return true;
        if (!setup_retry_key("ErrWriteFile", "is", log->error, log->location)) {
            give_up(session, list);
            return false;
        }
        resume_install_log(log);
    }
}

} // namespace

// A read-only file is not replaced: Windows would not let the copy open it.
bool keep_aside(install_log* log, const char* path, char* aside) {
    aside[0] = 0;
    FILE* probe = host_fopen(path, "r+b");
    if (!probe) return false;
    fclose(probe);
    const char* slash = strrchr(path, '\\');
    if (!slash) return false;
    int folder = int(slash - path);
    char place[SETUP_PATH_SIZE];
    for (int n = 1; n <= KEPT_NAMES; n++) {
        char name[16];
        snprintf(name, sizeof name, "~setup%d.tmp", n);
        if (snprintf(place, sizeof place, "%.*s\\%s", folder, path, name) >= int(sizeof place))
            return false;
        if (host_path_type(place) != HOST_PATH_NONE) continue;
        // Logged before the move: a run killed in between leaves an entry whose copy is not
        // there, which a roll-back passes over, never a file moved aside that no entry names.
        if (install_log_line(log, "Replaced %s|%s", path, name) < 0 ||
            host_move_file(path, place) != 0)
            return false;
        memcpy(aside, place, sizeof place);
        return true;
    }
    return false;
}

fdb_stream* open_file_list(const sorted_dict* settings, const install_type& type) {
    const char* list_setting = nullptr;
    char list_name[LINE_SIZE];
    if (!settings_get_string(settings, type.name, "List", &list_setting) || !*list_setting ||
        !expand_os_macro(list_name, list_setting, sizeof list_name))
        return nullptr;
    debug_printf("File list: %s\n", list_name);
    return fdb_fopen(list_name, "rt");
}

uint64_t transfer_bytes_written() { return g_written; }

static void transfer_list(install_session* session);

// Writes the installed files' checksums into the destination, logged as a copied file first.
// A failure asks as a failed write of a product file does: Retry writes the file again (logged
// once, a file it replaces kept aside until it is done), Cancel puts back what was there and
// rolls back.
static void write_installed_sums(install_session* session) {
    if (!sha256_available()) return;
    char path[SETUP_PATH_SIZE];
    if (snprintf(path, sizeof path, "%s\\%s", session->destination, INSTALLED_SUMS_NAME) >= int(sizeof path))
        return;
    char aside[SETUP_PATH_SIZE] = "";
    bool made = false;  // the log names the file, or the one it replaces is aside
    for (;;) {
        int error = HOST_ERROR_NO_MEMORY;
        if (!made && !g_installed.out_of_memory) {
            int existing = host_path_type(path);
            made = existing == HOST_PATH_NONE ? install_log_line(&session->log, "Copied %s", path) >= 0
                                              : existing == HOST_PATH_FILE && keep_aside(&session->log, path, aside);
            error = session->log.failed ? session->log.error : errno;
        }
        if (made && !g_installed.out_of_memory) {
            FILE* out = unbuffered(host_fopen(path, "wb"));
            error = errno;
            if (out) {
                size_t written = g_installed.length ? fwrite(g_installed.text, 1, g_installed.length, out) : 0;
                bool whole = written == g_installed.length && fflush(out) == 0;
                error = errno;
                if (fclose(out) != 0) whole = false;
                if (whole && aside[0] && install_log_line(&session->log, "Copied %s", path) < 0) whole = false;
                if (whole) return;
                host_delete_file(path);
            }
        }
        if (!setup_retry_key("ErrWriteFile", "is", error, path)) {
            if (made) discard(path, aside);
            session->status = SCREEN_QUIT;
            return;
        }
        if (session->log.failed) resume_install_log(&session->log);
    }
}

void transfer_start(uint64_t total) {
    g_written = 0;
    g_total = total;
}

void transfer_files(install_session* session) {
    transfer_start(install_session_type(session).size);
    // A list that cannot be held is not skipped: nothing is copied unchecked, and the
    // installation ends before it begins.
    if (medium_sums_load(&g_sums) != 0) {
        setup_message_key("ErrReadFile", "s", MEDIUM_SUMS_MEMBER);
        session->status = SCREEN_QUIT;
        return;
    }
    g_installed = {};
    transfer_list(session);
    if (session->status != SCREEN_QUIT) write_installed_sums(session);
    medium_sums_free(&g_sums);
    heap_free(g_installed.text);
    g_installed = {};
}

int transfer_longest_name(const install_session* session, int type) {
    if (type < 0 || type >= session->type_count) return -1;
    // Worked out with the type's size when the types were read.
    if (session->types[type].longest > 0) return session->types[type].longest;
    fdb_stream* list = open_file_list(session->settings, session->types[type]);
    if (!list) return -1;
    int longest = 0;
    char line[FILE_LIST_LINE_SIZE];
    bool whole;
    while (file_list_next(list, line, &whole)) {
        int length = whole ? transfer_line_name_length(line) : 0;
        if (length > longest) longest = length;
    }
    fdb_fclose(list);
    return longest;
}

int transfer_line_name_length(const char* line) {
    if (line[0] == 'd' && line[1] == '=') return int(strlen(line + 2));
    if (line[0] != 'f' || line[1] != '=') return 0;
    char source[LINE_SIZE] = "", destination[LINE_SIZE] = "";
    split_names(line + 2, source, destination, false);
    return int(strlen(destination));
}

void progress_open(const sorted_dict* settings) {
    const char* empty = nullptr;
    const char* full = nullptr;
    settings_get_string(settings, "Installing", "ProgressEmpty", &empty);
    settings_get_string(settings, "Installing", "ProgressFull", &full);
    if (!progress_start(empty, full))
        install_ui_current()->show_message(100, 100, SETUP_DIALOG_STYLE, get_message_text("ErrProgress"));
}

int progress_start(const char* empty_image, const char* full_image) {
    g_shown_fraction = 0;
    if (!empty_image || !full_image) return 0;
    if (!install_ui_current()->progress_create(empty_image, full_image)) return 0;
    install_ui_current()->progress_set(0, 0);
    return 1;
}

// The bar is handed the fraction of the previous update as the one shown, so that it moves
// towards the new one. A type whose size is 0 or too small shows a full bar.
void progress_update(uint64_t written, uint64_t total) {
    double fraction = total ? double(written) / double(total) : 1.0;
    if (fraction > 1) fraction = 1;
    install_ui_current()->progress_set(g_shown_fraction, fraction);
    g_shown_fraction = fraction;
}

// The bar of a copy that went through the whole list is full, whatever the type's size said:
// without this it would show the fraction of the update before the last one.
void progress_fill() {
    install_ui_current()->progress_set(1.0, 1.0);
    g_shown_fraction = 1.0;
}

void progress_end() { install_ui_current()->progress_remove(); }

int split_file_names(const char* text, char* source, char* destination) {
    return split_names(text, source, destination, true);
}

int make_logged_directory(install_log* log, const char* folder) {
    // The log records the folder before it is made, so that a run killed in between leaves
    // nothing a roll-back cannot find; an entry whose folder was never made removes nothing.
    if (install_log_line(log, "MadeDir %s", folder) < 0) return 0;
    if (host_make_directory(folder) == 0) {
        debug_printf("Made directory %s...\n", folder);
        return 1;
    }
    debug_printf("CreateDir error: %d!\n", host_last_error());
    return 0;
}

int make_directory(install_log* log, const char* path) {
    char folder[SETUP_PATH_SIZE];
    if (snprintf(folder, sizeof folder, "%s", path) >= int(sizeof folder)) return 0;
    size_t length = strlen(folder);
    if (length > 0 && folder[length - 1] == '\\') folder[length - 1] = 0;

    int type = host_path_type(folder);
    if (type != HOST_PATH_NONE) return type == HOST_PATH_FOLDER ? 1 : 0;
    // Parents first (a drive's root is there), so that the log lists them before their
    // children and a roll-back, newest first, empties each folder before it removes it.
    char* last = strrchr(folder, '\\');
    if (last && last > folder && last[-1] != ':') {
        *last = 0;
        bool parent_made = make_directory(log, folder);
        *last = '\\';
        if (!parent_made) {
            debug_printf("Couldn't make directory '%.*s'!\n", int(last - folder), folder);
            return 0;
        }
    }
    return make_logged_directory(log, folder);
}

// Runs the list of the chosen type; see transfer_files.
static void transfer_list(install_session* session) {
    const sorted_dict* settings = session->settings;
    progress_open(settings);

    const install_type& type = install_session_type(session);
    fdb_stream* list = open_file_list(settings, type);
    if (!list) {
        setup_message_key("ErrFileList", "");
        return;
    }
    char line[FILE_LIST_LINE_SIZE];
    bool whole;
    while (file_list_next(list, line, &whole)) {
        // A line that does not fit the buffer, or holds a NUL byte, is reported, not guessed at.
        if (!whole) {
            setup_message_key("ErrReadFile", "s", line);
            continue;
        }
        if (!handle_line(session, line, list)) return;
    }
    fdb_fclose(list);
    debug_printf("XFER: Total written: %llu, total size: %llu\n",
                 static_cast<unsigned long long>(g_written), static_cast<unsigned long long>(type.size));
    progress_fill();
    progress_end();
}
