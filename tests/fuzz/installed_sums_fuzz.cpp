// Reads arbitrary bytes as the installed files' checksums beside a log, as verify and repair
// read them: every record taken has 64 hex digits and a one-line name, and no more records
// come out than the bytes could hold.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "app/file_sums.h"
#include "platform/host.h"
#include "tests/fuzz/fuzz_files.h"

namespace {

void check(const file_sum* sum, void* user) {
    if (strlen(sum->hex) != 64 || !sum->name[0] || strpbrk(sum->name, "\r\n")) __builtin_trap();
    ++*static_cast<size_t*>(user);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string& folder = fuzz_folder("installed_sums");
    std::string path = fuzz_write(folder, "uninst.sha256", std::vector<uint8_t>(data, data + size));
    char windows[HOST_PATH_MAX];
    if (path.empty() || host_to_windows_path(path.c_str(), windows, sizeof windows) != 0) return 0;
    size_t records = 0;
    if (!file_sums_read(windows, check, &records)) __builtin_trap();
    if (records > size / 68) __builtin_trap();
    return 0;
}
