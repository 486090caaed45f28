// Feeds arbitrary bytes to the shortcut target reader, which must stay inside them and, when it
// finds a target, give a terminated text; and checks that a link built for a target taken from
// the input reads back as that target.
#include <cstdint>
#include <cstring>
#include <string>

#include "platform/shell_link.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    char target[260];
    if (shell_link_read_target(data, size, target, sizeof target) == 0 &&
        (strlen(target) == 0 || strlen(target) >= sizeof target))
        __builtin_trap();

    std::string wanted(reinterpret_cast<const char*>(data), strnlen(reinterpret_cast<const char*>(data), size));
    if (wanted.empty() || wanted.size() >= sizeof target) return 0;
    shell_link_fields fields = {};
    fields.target = wanted.c_str();
    fields.description = "fuzz";
    long length = shell_link_build(&fields, nullptr, 0);
    if (length <= 0) return 0;
    std::string bytes(size_t(length), '\0');
    if (shell_link_build(&fields, reinterpret_cast<uint8_t*>(bytes.data()), bytes.size()) != length)
        __builtin_trap();
    if (shell_link_read_target(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), target,
                               sizeof target) != 0 ||
        wanted != target)
        __builtin_trap();
    return 0;
}
