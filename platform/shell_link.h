// The Shell Link (".lnk") binary format: builds the bytes of a link from its fields, and finds
// the target of a link again. The Linux shortcut service writes and reads them; the tests read
// them back field by field.
#pragma once

#include <cstddef>
#include <cstdint>

// Fields of the header and of the link target information, as the format defines them.
constexpr uint32_t SHELL_LINK_HEADER_SIZE = 0x4C;
constexpr uint32_t SHELL_LINK_HAS_ID_LIST = 0x01;
constexpr uint32_t SHELL_LINK_HAS_LINK_INFO = 0x02;
constexpr uint32_t SHELL_LINK_HAS_NAME = 0x04;
constexpr uint32_t SHELL_LINK_HAS_WORKING_DIR = 0x10;
constexpr uint32_t SHELL_LINK_HAS_ICON_LOCATION = 0x40;
constexpr uint32_t SHELL_LINK_ATTRIBUTE_DIRECTORY = 0x10;
constexpr uint32_t SHELL_LINK_ATTRIBUTE_ARCHIVE = 0x20;
constexpr uint32_t SHELL_LINK_SHOW_NORMAL = 1;
constexpr uint32_t SHELL_LINK_SHOW_MAXIMIZED = 3;
constexpr uint32_t SHELL_LINK_SHOW_MIN_NO_ACTIVE = 7;
constexpr uint32_t SHELL_LINK_INFO_HEADER_SIZE = 0x1C;
constexpr uint32_t SHELL_LINK_VOLUME_ID_AND_LOCAL_BASE_PATH = 0x01;
constexpr uint32_t SHELL_LINK_DRIVE_FIXED = 3;
// The class identifier every link starts with, in its stored byte order.
extern const uint8_t SHELL_LINK_CLSID[16];

struct shell_link_fields {
    const char* target;          // full Windows path, stored as the local base path
    const char* working_folder;  // or null
    const char* description;     // or null
    const char* icon_file;       // or null
    int32_t icon_index;
    uint32_t show_command;       // SHELL_LINK_SHOW_*
    uint32_t file_attributes;    // of the target, 0 when unknown
    uint32_t file_size;          // of the target (low 32 bits)
    uint64_t creation_time;      // of the target, in 100-ns steps since 1601, 0 when unknown
    uint64_t access_time;
    uint64_t write_time;
    uint32_t drive_serial;
};

// Builds the link into `out` and returns its length, or -1 when a text is longer than the
// format allows (65535 characters) or `out` is too small; shell_link_build(fields, null, 0)
// returns the length needed (or -1).
long shell_link_build(const shell_link_fields* fields, uint8_t* out, size_t size);

// Finds the local base path of the link target information in the `size` bytes of a link and
// writes it into `out` (`out_size` bytes with the terminating zero). 0, or -1 when the bytes
// are not a link, carry no local path, or it does not fit. Every offset is checked against the
// bytes given.
int shell_link_read_target(const uint8_t* data, size_t size, char* out, size_t out_size);
