// Feeds arbitrary bytes, line by line, to the installation log's line parser that the roll-back
// and the uninstaller share: the argument must lie inside the line, and a "Replaced" argument
// must split inside it too.
#include <cstdint>
#include <cstring>
#include <string>

#include "app/log_format.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        line.resize(strnlen(line.c_str(), line.size()));
        if (line.size() < LOG_LINE_SIZE) {
            char buffer[LOG_LINE_SIZE];
            memcpy(buffer, line.c_str(), line.size() + 1);
            log_entry entry = log_parse_line(buffer);
            size_t length = strlen(buffer);
            if (entry.argument < buffer || entry.argument > buffer + length) __builtin_trap();
            if (entry.kind == LOG_REPLACED) {
                char* name = log_replaced_name(entry.argument);
                if (name && (name <= entry.argument || name > buffer + length)) __builtin_trap();
            }
        }
        start = end + 1;
    }
    return 0;
}
