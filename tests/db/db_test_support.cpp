// Test support: counting allocation hooks installed before the first test runs, temporary
// folders and generated contents.
#include "tests/db/db_test_support.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>

#include "app/sorted_dict.h"
#include "db/file_db.h"

namespace {

// Totals across every hook in this file, read through counted_allocations().
allocation_counts g_counts;

// Every block carries its size in front, so that releases can be counted.
constexpr size_t PREFIX = 16;

void* counted_alloc(size_t size) {
    // Sixteen extra bytes in front store the requested size, so release and resize can read it
    // back.
    uint8_t* block = static_cast<uint8_t*>(malloc(size + PREFIX));
    if (!block) return nullptr;
    memcpy(block, &size, sizeof size);
    g_counts.blocks++;
    g_counts.bytes += long(size);
    // The peak is raised here and lowered only by reset_peak.
    if (g_counts.bytes > g_counts.peak_bytes) g_counts.peak_bytes = g_counts.bytes;
    return block + PREFIX;
}

void counted_free(void* pointer) {
    // Null is ignored before any count changes, so releasing null leaves the totals alone.
    if (!pointer) return;
    uint8_t* block = static_cast<uint8_t*>(pointer) - PREFIX;
    size_t size;
    memcpy(&size, block, sizeof size);
    g_counts.blocks--;
    g_counts.bytes -= long(size);
    free(block);
}

void* counted_realloc(void* pointer, size_t size) {
    // The new block is taken before the old one is released, so the peak briefly counts both;
    // copying min(old, size) handles growing and shrinking, a null pointer acts as plain
    // allocation, and on failure the old block is kept.
    void* grown = counted_alloc(size);
    if (grown && pointer) {
        size_t old;
        memcpy(&old, static_cast<uint8_t*>(pointer) - PREFIX, sizeof old);
        memcpy(grown, pointer, old < size ? old : size);
        counted_free(pointer);
    }
    return grown;
}

char* counted_strdup(const char* text) {
    // The count includes the terminator, so "abc" takes 4 bytes.
    size_t length = strlen(text) + 1;
    char* copy = static_cast<char*>(counted_alloc(length));
    if (copy) memcpy(copy, text, length);
    return copy;
}

// Installed before main runs: the file database takes its hooks only before its first use.
const bool g_installed = [] {
    // Runs during static initialisation, before any test can touch the file database or the
    // dictionary.
    fdb_set_allocator(counted_alloc, counted_strdup, counted_free);
    dict_set_allocators(counted_alloc, counted_realloc, counted_free);
    return true;
}();

} // namespace

allocation_counts counted_allocations() { return g_counts; }
// Starts a new measuring window at the bytes held now.
void reset_peak() { g_counts.peak_bytes = g_counts.bytes; }

temp_folder::temp_folder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "fdb_test_XXXXXX").string();
    // mkdtemp rewrites the XXXXXX in place, so it needs a writable, null-terminated copy of the
    // pattern.
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back(0);
    // On failure path_ stays empty, and the destructor then removes nothing.
    path_ = mkdtemp(buffer.data()) ? buffer.data() : "";
}

temp_folder::~temp_folder() {
    std::error_code ignored;
    // The error_code overload keeps removal failures from throwing out of the destructor.
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
}

std::string temp_folder::write(const std::string& name, const std::vector<uint8_t>& bytes) const {
    std::filesystem::path full = std::filesystem::path(path_) / name;
    // Lets a name such as "a/b.pal" create the folders it needs.
    std::filesystem::create_directories(full.parent_path());
    std::ofstream out(full, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return full.string();
}

std::string temp_folder::write(const std::string& name, const std::string& text) const {
    return write(name, bytes_of(text));
}

std::vector<uint8_t> bytes_of(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }

std::vector<uint8_t> text_like(size_t size, uint32_t seed) {
    static const char* const WORDS[] = {"the", "installer", "copies", "files", "into", "a", "folder",
                                        "and", "records", "every", "step", "of", "its", "work",
                                        "window", "palette", "database", "member", "stream", "to"};
    std::mt19937 random(seed);
    std::vector<uint8_t> out;
    // The last word may run past size, by at most nine letters and a separator, so 16 spare bytes
    // avoid regrowth before the resize trims to exactly size.
    out.reserve(size + 16);
    while (out.size() < size) {
        const char* word = WORDS[random() % (sizeof WORDS / sizeof *WORDS)];
        out.insert(out.end(), word, word + strlen(word));
        // About one separator in twelve is a line end.
        out.push_back(random() % 12 == 0 ? '\n' : ' ');
    }
    out.resize(size);
    return out;
}

std::vector<uint8_t> noise(size_t size, uint32_t seed) {
    std::mt19937 random(seed);
    std::vector<uint8_t> out(size);
    for (uint8_t& byte : out) byte = uint8_t(random());
    return out;
}

std::vector<uint8_t> build_archive(const std::vector<archive_file>& files, archive_method method) {
    std::vector<uint8_t> image;
    std::string error;
    // The error text is dropped, and an empty image signals failure.
    if (!archive_build(files, {}, method, image, error)) return {};
    return image;
}

FILE* file_holding(const std::vector<uint8_t>& bytes) {
    FILE* file = tmpfile();
    if (!file) return nullptr;
    // An empty vector leaves an empty file, and rewind puts reading back at its start.
    if (!bytes.empty()) fwrite(bytes.data(), 1, bytes.size(), file);
    rewind(file);
    return file;
}
