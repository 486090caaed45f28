// Feeds arbitrary bytes to the icon reader as a Windows program, which must read only within
// them and give PNG files of the sizes it reports; and to the desktop-entry reader as an
// entry's text, whose program, when it finds one, must be a whole Windows path.
#include <cstdint>
#include <cstring>
#include <string>

#include "platform/desktop_entry.h"
#include "platform/pe_icon.h"

namespace {

bool read_input(void* user, uint64_t offset, void* out, size_t size) {
    const std::string& bytes = *static_cast<const std::string*>(user);
    if (offset > bytes.size() || size > bytes.size() - offset) __builtin_trap();  // past the file
    memcpy(out, bytes.data() + offset, size);
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string bytes(reinterpret_cast<const char*>(data), size);
    pe_icon_image images[PE_ICON_MAX_IMAGES];
    int count = pe_icon_extract(read_input, &bytes, bytes.size(), images);
    if (count < 0 || count > PE_ICON_MAX_IMAGES) __builtin_trap();
    for (int i = 0; i < count; i++)
        if (!images[i].png || images[i].png_size < 24 || memcmp(images[i].png + 1, "PNG", 3) != 0 ||
            images[i].width <= 0 || images[i].width > 256 || images[i].height <= 0 || images[i].height > 256)
            __builtin_trap();
    pe_icon_free(images, count);

    char prefix[1024], program[HOST_PATH_MAX], icon[64];
    if (desktop_entry_parse(bytes.c_str(), prefix, sizeof prefix, program) &&
        (strlen(program) < 3 || program[1] != ':' || program[2] != '\\'))
        __builtin_trap();
    desktop_entry_own_icon(bytes.c_str(), icon, sizeof icon);
    if (strlen(icon) >= sizeof icon) __builtin_trap();
    return 0;
}
