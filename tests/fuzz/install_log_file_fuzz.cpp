// Reads arbitrary bytes as a whole installation log, the way the roll-back and the uninstaller
// read one: its first line, its "Destination:" line, lines of every length, both in the
// destination folder and in a drive's root, where only the header tells where it belongs; and
// as the earlier installation's log that a reinstall merges with its own.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "app/log_format.h"
#include "app/roll_back.h"
#include "platform/host.h"
#include "tools/qvuninst/uninstall.h"

// The installer's merge (app/install_log.h, whose install_log is not the uninstaller's).
int merge_install_logs(const char* earlier, const char* current, const char* out);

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

const char CURRENT_LOG[] =
    "Morvantek Uninstaller Version 1.0 (Aug 20 1997)\r\nDestination: C:\\FUZZ\r\n\r\n"
    "-- Log Begin --\r\nCopied C:\\FUZZ\\a.dat\r\nMadeDir C:\\FUZZ\\b\r\n-- Log End--\r\n";

// An entry as its kind and its argument: the same folder may be made and named by a file.
void collect(const log_entry* entry, void* user) {
    static_cast<std::vector<std::pair<int, std::string>>*>(user)->push_back({int(entry->kind), entry->argument});
}

// The merged log takes the reinstall's header and entries and keeps each entry once; it is one
// the uninstaller reads.
void merge_as_earlier(const char* earlier) {
    const char current[] = "C:\\FUZZ\\current.log", merged[] = "C:\\FUZZ\\merged.log";
    if (!write_log(current, reinterpret_cast<const uint8_t*>(CURRENT_LOG), strlen(CURRENT_LOG)))
        return;
    if (!merge_install_logs(earlier, current, merged)) {
        if (host_path_type(merged) != HOST_PATH_NONE) __builtin_trap();
        return;
    }
    std::vector<std::pair<int, std::string>> lines;
    std::set<std::pair<int, std::string>> unique;
    std::set<std::string> arguments;
    log_for_each_entry(merged, collect, &lines);
    for (auto [kind, argument] : lines) {
        for (char& c : argument)
            c = char(tolower(static_cast<unsigned char>(c)));
        unique.insert({kind, argument});
        arguments.insert(argument);
    }
    if (unique.size() < lines.size() || !arguments.count("c:\\fuzz\\a.dat") ||
        !arguments.count("c:\\fuzz\\b"))
        __builtin_trap();
    install_log log;
    std::string error;
    if (!read_install_log(merged, &log, &error) || log.destination != "C:\\FUZZ") __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool made = host_make_directory("C:\\FUZZ") == 0 || host_path_type("C:\\FUZZ") == HOST_PATH_FOLDER;
    if (!made) return 0;
    if (write_log("C:\\FUZZ\\uninst.log", data, size)) {
        read_everywhere("C:\\FUZZ\\uninst.log", false);
        merge_as_earlier("C:\\FUZZ\\uninst.log");
    }
    if (write_log("C:\\uninst1.log", data, size)) read_everywhere("C:\\uninst1.log", true);
    return 0;
}
