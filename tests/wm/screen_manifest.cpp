// The manifest of expected screens (see screen_manifest.h).
#include "tests/wm/screen_manifest.h"

#include <png.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "platform/host.h"
#include "platform/png_write.h"

namespace {

// The paths come from the build's SETUP_SOURCE_DIR and SETUP_BINARY_DIR, so the manifest and
// pictures live in the source tree and the diffs in the build tree.
std::string manifest_path() { return std::string(SETUP_SOURCE_DIR) + "/tests/data/screens.manifest"; }
std::string picture_path(const std::string& name) {
    return std::string(SETUP_SOURCE_DIR) + "/tests/data/screens/" + name + ".png";
}
std::string diff_folder() { return std::string(SETUP_BINARY_DIR) + "/screen-diffs"; }

// Reads a 32-bit little-endian field of a bitmap, casting each char through uint8_t so high bytes
// are not sign-extended.
uint32_t le32(const std::string& data, size_t at) {
    return uint32_t(uint8_t(data[at])) | uint32_t(uint8_t(data[at + 1])) << 8 |
           uint32_t(uint8_t(data[at + 2])) << 16 | uint32_t(uint8_t(data[at + 3])) << 24;
}

// One manifest row: the hash and, to the end of the line, what the screen shows.
struct manifest_entry {
    std::string hash;
    std::string description;
};

// Blank lines, lines starting with '#' and lines with fewer than two fields are skipped. The
// description is the rest of the line after leading whitespace. If a name appears twice, the later
// line wins. A missing manifest gives an empty map.
std::map<std::string, manifest_entry> read_manifest() {
    std::map<std::string, manifest_entry> entries;
    std::ifstream in(manifest_path());
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        std::string name, hash, description;
        if (!(fields >> name >> hash)) continue;
        std::getline(fields >> std::ws, description);
        entries[name] = {hash, description};
    }
    return entries;
}

// Names are padded to the longest so that hashes and descriptions line up in columns.
void write_manifest(const std::map<std::string, manifest_entry>& entries) {
    // The width is the longest name. Each name is followed by width - length + 1 spaces; with the
    // names "a" and "dialog", "a" gets 6 spaces and "dialog" gets 1.
    size_t width = 0;
    for (const auto& [name, entry] : entries) width = std::max(width, name.size());
    // The whole file is rewritten from the map. The '#' lines that read_manifest dropped are gone,
    // apart from the one header line written here.
    std::ofstream out(manifest_path());
    out << "# Expected screens of the scripted tests: NAME HASH DESCRIPTION (see docs/screens.md).\n";
    for (const auto& [name, entry] : entries) {
        out << name << std::string(width - name.size() + 1, ' ') << entry.hash;
        if (!entry.description.empty()) out << "  " << entry.description;
        out << '\n';
    }
}

// Host paths to the PNG writer, which takes Windows-form paths.
bool write_png(const std::string& path, const screen_frame& frame) {
    // Fails when the path cannot be converted. Rows are passed tightly packed, with a stride equal
    // to the width.
    char windows[HOST_PATH_MAX];
    if (host_to_windows_path(path.c_str(), windows, sizeof windows) != 0) return false;
    return png_write_indexed(windows, frame.width, frame.height, frame.pixels.data(), frame.width,
                             frame.palette.data()) == 0;
}

// Uses libpng's simplified API. The format is set to an RGB colormap after the header is read and
// before PNG_IMAGE_COLORMAP_SIZE, so the buffer holds 3 bytes per entry. The pixels arrive as
// indices, and a row stride of 0 lets libpng use its default. Colours are narrowed to 6 bits with
// >> 2, and palette entries the file lacks stay 0.
bool read_png(const std::string& path, screen_frame* out) {
    png_image image = {};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
    image.format = PNG_FORMAT_RGB_COLORMAP;
    std::vector<uint8_t> colours(PNG_IMAGE_COLORMAP_SIZE(image));
    out->width = int(image.width);
    out->height = int(image.height);
    out->pixels.resize(size_t(image.width) * image.height);
    if (!png_image_finish_read(&image, nullptr, out->pixels.data(), 0, colours.data())) return false;
    out->palette.assign(768, 0);
    for (size_t i = 0; i < colours.size() && i < 768; i++) out->palette[i] = uint8_t(colours[i] >> 2);
    return true;
}

} // namespace

// Rejects files shorter than 1078 bytes or not starting with "BM". Rows are padded to a multiple
// of 4 (width 3 gives 4). Only positive sizes are accepted, and the data must hold every padded
// row. Palette bytes are stored blue, green, red, so 2 - c reverses them; dividing by 4 restores 6
// bits. The file's last stored row becomes row 0.
bool screen_frame_read_bmp(const std::string& path, screen_frame* out) {
    std::ifstream in(path, std::ios::binary);
    std::string data((std::istreambuf_iterator<char>(in)), {});
    if (data.size() < 1078 || data[0] != 'B' || data[1] != 'M') return false;
    out->width = int(le32(data, 18));
    out->height = int(le32(data, 22));
    size_t row = (size_t(out->width) + 3) & ~size_t(3);
    if (out->width <= 0 || out->height <= 0 || data.size() < 1078 + row * size_t(out->height)) return false;
    out->palette.resize(768);
    for (int i = 0; i < 256; i++)
        for (int c = 0; c < 3; c++) out->palette[3 * i + c] = uint8_t(data[54 + 4 * i + 2 - c]) / 4;
    out->pixels.resize(size_t(out->width) * size_t(out->height));
    for (int y = 0; y < out->height; y++)
        for (int x = 0; x < out->width; x++)
            out->pixels[size_t(y) * out->width + x] = uint8_t(data[1078 + row * size_t(out->height - 1 - y) + x]);
    return true;
}

std::string screen_frame_hash(const screen_frame& frame) {
    // Uses the 64-bit FNV-1a offset basis and prime. Width and height each feed four little-endian
    // bytes, so frames with the same pixels but different sizes hash differently.
    uint64_t hash = 1469598103934665603ull;
    auto add = [&hash](uint8_t byte) { hash = (hash ^ byte) * 1099511628211ull; };
    for (int shift = 0; shift < 32; shift += 8) add(uint8_t(frame.width >> shift));
    for (int shift = 0; shift < 32; shift += 8) add(uint8_t(frame.height >> shift));
    for (uint8_t byte : frame.palette) add(byte);
    for (uint8_t byte : frame.pixels) add(byte);
    char text[17];
    // 16 zero-padded hex digits plus the terminating NUL fill the 17 bytes.
    snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
    return text;
}

// The flow is: an unreadable dump gives a message; a matching hash gives ""; with SCREENS_UPDATE
// starting with '1', the manifest row and the picture are rewritten and "" is returned. Otherwise
// the actual picture, plus the expected picture and a diff when they can be made, go to the
// screen-diffs folder and a report is returned.
std::string screen_manifest_check(const std::string& name, const std::string& bmp_path) {
    screen_frame actual;
    if (!screen_frame_read_bmp(bmp_path, &actual)) return name + ": no dump at " + bmp_path;
    std::string hash = screen_frame_hash(actual);
    std::map<std::string, manifest_entry> entries = read_manifest();
    // count() is checked first, because operator[] would insert an empty entry for an unknown
    // name.
    if (entries.count(name) && entries[name].hash == hash) return "";
    const char* update = getenv("SCREENS_UPDATE");
    if (update && *update == '1') {
        // The row keeps its description; a new screen's row gets none until someone writes it.
        entries[name].hash = hash;
        write_manifest(entries);
        std::filesystem::create_directories(std::filesystem::path(picture_path(name)).parent_path());
        write_png(picture_path(name), actual);
        return "";
    }
    std::filesystem::create_directories(diff_folder());
    std::string base = diff_folder() + "/" + name;
    write_png(base + ".actual.png", actual);
    std::string report = name + ": the screen differs from the manifest (" +
                         (entries.count(name) ? entries[name].hash : std::string("no entry")) + ", now " + hash +
                         "); see " + base + ".actual.png";
    // The expected and diff pictures are written only when the stored PNG can be read and has the
    // dump's size; otherwise the report names only the actual picture.
    screen_frame expected;
    if (read_png(picture_path(name), &expected) && expected.width == actual.width &&
        expected.height == actual.height) {
        write_png(base + ".expected.png", expected);
        // The diff keeps the dump's size. Its palette is all black except entry 1, whose red
        // component is 63. Each pixel becomes 1 where the comparison finds a difference and 0
        // elsewhere.
        screen_frame diff = actual;
        diff.palette.assign(768, 0);
        diff.palette[3] = 63;  // entry 1: red
        size_t differing = 0;
        for (size_t i = 0; i < diff.pixels.size(); i++) {
            bool differs = actual.pixels[i] != expected.pixels[i] ||
                           actual.palette[3 * actual.pixels[i]] != expected.palette[3 * expected.pixels[i]];
            diff.pixels[i] = differs ? 1 : 0;
            differing += differs;
        }
        write_png(base + ".diff.png", diff);
        report += ", " + base + ".expected.png and " + base + ".diff.png (" + std::to_string(differing) +
                  " pixels differ)";
    }
    return report + ". If the change is intended: scripts/screens.sh --update";
}
