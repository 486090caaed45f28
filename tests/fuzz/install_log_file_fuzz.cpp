// Reads arbitrary bytes as a whole installation log, the way the roll-back and the uninstaller
// read one: its first line, its "Destination:" line, lines of every length, both in the
// destination folder and in a drive's root, where only the header tells where it belongs.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/log_format.h"
#include "app/roll_back.h"
#include "platform/host.h"
#include "tools/qvuninst/uninstall.h"

namespace {

bool write_log(const char* path, const uint8_t* data, size_t size) {
    FILE* file = host_fopen(path, "wb");
    if (!file) return false;
    bool ok = size == 0 || fwrite(data, 1, size, file) == size;
    return fclose(file) == 0 && ok;
}

void visit(const log_entry* entry, void* user) {
    if (!entry->argument) __builtin_trap();
    ++*static_cast<int*>(user);
}

void read_everywhere(const char* path, bool in_root) {
    log_header header;
    int read_header = log_read_header(path, &header);
    if (read_header && (strnlen(header.program, LOG_LINE_SIZE) == LOG_LINE_SIZE ||
                        strnlen(header.destination, LOG_LINE_SIZE) == LOG_LINE_SIZE))
        __builtin_trap();
    int entries = 0;
    log_for_each_entry(path, visit, &entries);

    install_log log;
    std::string error;
    if (!read_install_log(path, &log, &error)) {
        if (error.empty()) __builtin_trap();
        return;
    }
    // Both readers take the same first line for the banner.
    if (read_header && !header.banner) __builtin_trap();
    if (log.destination.size() <= 3) __builtin_trap();
    if (!in_root && log.destination != "C:\\FUZZ") __builtin_trap();
    for (const log_item& item : log.items)
        if (item.line.empty()) __builtin_trap();
    if (describe_plan(log, path).size() > log.items.size()) __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool made = host_make_directory("C:\\FUZZ") == 0 || host_path_type("C:\\FUZZ") == HOST_PATH_FOLDER;
    if (!made) return 0;
    if (write_log("C:\\FUZZ\\uninst.log", data, size)) read_everywhere("C:\\FUZZ\\uninst.log", false);
    if (write_log("C:\\uninst1.log", data, size)) read_everywhere("C:\\uninst1.log", true);
    return 0;
}
