// Feeds arbitrary bytes to instdb build's reading of a product's file list: decoded from UTF-8
// or Windows-1252, then expanded against a small product folder made once (files, a folder
// tree, names with spaces). An expansion without errors must give plain lines the installer
// can read whole, "s=" first with the sum of the copied files' sizes.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "tools/product_source.h"

namespace fs = std::filesystem;

namespace {

// Removes the product folder when the process ends.
struct folder_remover {
    std::string root;
    ~folder_remover() {
        std::error_code ignored;
        if (!root.empty()) fs::remove_all(root, ignored);
    }
};

const std::string& product_folder() {
    static folder_remover folder;
    std::string& root = folder.root;
    if (!root.empty()) return root;
    std::string pattern = (fs::temp_directory_path() / "product_list_fuzz_XXXXXX").string();
    if (!mkdtemp(pattern.data())) abort();
    root = pattern;
    const char* files[] = {"files/game.exe", "files/levels/one.lvl", "files/levels/deep/two.lvl",
                           "docs/read me.txt", "docs/notes.doc", "Caf\xC3\xA9.txt"};
    for (const char* name : files) {
        fs::create_directories((fs::path(root) / name).parent_path());
        std::ofstream(fs::path(root) / name) << name;
    }
    return root;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string& root = product_folder();
    std::string bytes(reinterpret_cast<const char*>(data), size), text;
    product_error error;
    if (!product_text_to_1252(bytes, "fuzz.lst", &text, &error)) {
        if (error.line < 1 || error.column < 1) abort();
        return 0;
    }
    list_expansion out;
    std::vector<product_error> errors;
    if (!product_expand_list(root, "fuzz.lst", text, &out, &errors)) {
        if (errors.empty()) abort();
        return 0;
    }
    if (out.lines.empty() || out.lines[0].text != "s=" + std::to_string(out.size)) abort();
    uint64_t total = 0;
    for (const list_source& source : out.sources) total += source.size;
    if (total > out.size) abort();
    for (const list_line& line : out.lines)
        if (line.text.size() > 259 || line.text.find('\n') != std::string::npos) abort();
    product_list_text(out.lines);
    return 0;
}
