// The Shell Link (".lnk") binary format (see shell_link.h). A link is written as: the 76-byte
// header; the link target information with a volume description and the local base path; the
// string data (description, working folder, icon location); and the terminal extra-data block.
// Strings are single-byte (the ANSI code page) and every number is little-endian.
#include "platform/shell_link.h"

#include <cstring>

const uint8_t SHELL_LINK_CLSID[16] = {0x01, 0x14, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00,
                                      0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46};

namespace {

constexpr uint32_t VOLUME_ID_HEADER_SIZE = 0x10;
constexpr size_t MAX_STRING_CHARACTERS = 0xFFFF;

// Writes into the buffer while there is room and counts every byte either way, so that one
// pass both measures and builds.
struct writer {
    uint8_t* out;
    size_t size;
    size_t length;
};

void put_bytes(writer* w, const void* data, size_t length) {
    if (w->out && w->length + length <= w->size) memcpy(w->out + w->length, data, length);
    w->length += length;
}

void put_u16(writer* w, uint32_t value) {
    uint8_t bytes[2] = {uint8_t(value), uint8_t(value >> 8)};
    put_bytes(w, bytes, 2);
}

void put_u32(writer* w, uint32_t value) {
    uint8_t bytes[4] = {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16),
                        uint8_t(value >> 24)};
    put_bytes(w, bytes, 4);
}

void put_u64(writer* w, uint64_t value) {
    put_u32(w, uint32_t(value));
    put_u32(w, uint32_t(value >> 32));
}

// A counted string of the string data: a 16-bit character count, then the characters.
void put_counted(writer* w, const char* text) {
    size_t length = strlen(text);
    put_u16(w, uint32_t(length));
    put_bytes(w, text, length);
}

bool too_long(const char* text) { return text && strlen(text) > MAX_STRING_CHARACTERS; }

uint32_t get_u16(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8; }
uint32_t get_u32(const uint8_t* p) { return get_u16(p) | get_u16(p + 2) << 16; }

} // namespace

long shell_link_build(const shell_link_fields* fields, uint8_t* out, size_t size) {
    if (!fields || !fields->target || too_long(fields->target) || too_long(fields->description) ||
        too_long(fields->working_folder) || too_long(fields->icon_file))
        return -1;
    uint32_t flags = SHELL_LINK_HAS_LINK_INFO;
    if (fields->description) flags |= SHELL_LINK_HAS_NAME;
    if (fields->working_folder) flags |= SHELL_LINK_HAS_WORKING_DIR;
    if (fields->icon_file) flags |= SHELL_LINK_HAS_ICON_LOCATION;

    writer w = {out, size, 0};
    put_u32(&w, SHELL_LINK_HEADER_SIZE);
    put_bytes(&w, SHELL_LINK_CLSID, sizeof SHELL_LINK_CLSID);
    put_u32(&w, flags);
    put_u32(&w, fields->file_attributes);
    put_u64(&w, fields->creation_time);
    put_u64(&w, fields->access_time);
    put_u64(&w, fields->write_time);
    put_u32(&w, fields->file_size);
    put_u32(&w, uint32_t(fields->icon_index));
    put_u32(&w, fields->show_command);
    put_u16(&w, 0);  // no hot key
    put_u16(&w, 0);  // three reserved fields
    put_u32(&w, 0);
    put_u32(&w, 0);

    // Link target information: header, volume description (fixed drive, empty label), local
    // base path, empty common path suffix. Offsets count from the start of this structure.
    uint32_t volume_size = VOLUME_ID_HEADER_SIZE + 1;
    uint32_t path_offset = SHELL_LINK_INFO_HEADER_SIZE + volume_size;
    uint32_t suffix_offset = path_offset + uint32_t(strlen(fields->target)) + 1;
    uint32_t info_size = suffix_offset + 1;
    put_u32(&w, info_size);
    put_u32(&w, SHELL_LINK_INFO_HEADER_SIZE);
    put_u32(&w, SHELL_LINK_VOLUME_ID_AND_LOCAL_BASE_PATH);
    put_u32(&w, SHELL_LINK_INFO_HEADER_SIZE);  // volume description follows the header
    put_u32(&w, path_offset);
    put_u32(&w, 0);  // no network location
    put_u32(&w, suffix_offset);
    put_u32(&w, volume_size);
    put_u32(&w, SHELL_LINK_DRIVE_FIXED);
    put_u32(&w, fields->drive_serial);
    put_u32(&w, VOLUME_ID_HEADER_SIZE);  // the label follows the volume header
    put_bytes(&w, "", 1);
    put_bytes(&w, fields->target, strlen(fields->target) + 1);
    put_bytes(&w, "", 1);

    // String data, in the order the format fixes.
    if (fields->description) put_counted(&w, fields->description);
    if (fields->working_folder) put_counted(&w, fields->working_folder);
    if (fields->icon_file) put_counted(&w, fields->icon_file);

    put_u32(&w, 0);  // terminal block: no extra data
    if (out && w.length > size) return -1;
    return long(w.length);
}

int shell_link_read_target(const uint8_t* data, size_t size, char* out, size_t out_size) {
    if (!data || !out || out_size == 0 || size < SHELL_LINK_HEADER_SIZE ||
        get_u32(data) != SHELL_LINK_HEADER_SIZE ||
        memcmp(data + 4, SHELL_LINK_CLSID, sizeof SHELL_LINK_CLSID) != 0)
        return -1;
    uint32_t flags = get_u32(data + 20);
    size_t at = SHELL_LINK_HEADER_SIZE;
    if (flags & SHELL_LINK_HAS_ID_LIST) {
        if (size - at < 2) return -1;
        at += 2 + get_u16(data + at);
    }
    if (!(flags & SHELL_LINK_HAS_LINK_INFO) || at > size || size - at < SHELL_LINK_INFO_HEADER_SIZE)
        return -1;
    const uint8_t* info = data + at;
    uint32_t info_size = get_u32(info);
    if (info_size < SHELL_LINK_INFO_HEADER_SIZE || info_size > size - at ||
        !(get_u32(info + 8) & SHELL_LINK_VOLUME_ID_AND_LOCAL_BASE_PATH))
        return -1;
    uint32_t path_offset = get_u32(info + 16);
    if (path_offset >= info_size) return -1;
    const void* end = memchr(info + path_offset, 0, info_size - path_offset);
    if (!end) return -1;
    size_t length = size_t(static_cast<const uint8_t*>(end) - (info + path_offset));
    if (length == 0 || length >= out_size) return -1;
    memcpy(out, info + path_offset, length + 1);
    return 0;
}
