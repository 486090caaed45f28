// Opens arbitrary bytes as an install database and reads every member every way the stream
// layer offers. An input starting with 'P' is laid over a valid archive holding all three
// storage kinds (its remaining bytes are XORed onto the archive), which reaches the member
// readers far more often than bytes from nothing would.
#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

#include "db/file_db.h"
#include "tools/archive_writer.h"

namespace {

std::vector<uint8_t> valid_archive() {
    std::vector<uint8_t> text;
    for (int i = 0; text.size() < 40000; i++) {
        std::string line = "line " + std::to_string(i % 97) + " of the list\r\n";
        text.insert(text.end(), line.begin(), line.end());
    }
    std::vector<archive_file> files = {{"SETUP.INI", {'[', 'a', ']', '\r', '\n', 'k', '=', 'v', '\n'}},
                                       {"LISTS\\BIG.LST", text},
                                       {"LISTS\\SMALL.LST", std::vector<uint8_t>(text.begin(), text.begin() + 3000)},
                                       {"FONTS\\FONT0.FON", {0, 1, 2, 3, 4, 5, 6, 7}}};
    std::vector<uint8_t> image;
    std::string error;
    archive_build(files, {}, archive_method::automatic, image, error);
    return image;
}

void read_member(const std::string& name) {
    fdb_stream* stream = fdb_fopen(name.c_str(), "rb");
    if (!stream) return;
    int32_t length = fdb_filelength(stream);
    static uint8_t block[8192];
    while (fdb_fread(block, 1, sizeof block, stream) > 0) {
    }
    for (int32_t target : {length / 2, 16384, 1, length}) {
        if (fdb_fseek(stream, target, 0) == 0) fdb_fgetc(stream);
    }
    fdb_ungetc('x', stream);
    uint32_t word;
    fdb_read_u32(stream, &word);
    fdb_rewind(stream);
    for (int i = 0; i < 20000 && fdb_fgetc(stream) >= 0; i++) {
    }
    fdb_fclose(stream);

    stream = fdb_fopen(name.c_str(), "rt");
    char line[64];
    for (int i = 0; i < 2000 && fdb_fgets(line, sizeof line, stream); i++) {
    }
    fdb_fclose(stream);

    // The caller sizes the buffer from the length; keep it within what a fuzzer may allocate.
    if (length >= 0 && length <= (1 << 24)) {
        std::vector<uint8_t> whole(size_t(length) + 1);
        fdb_read_whole(name.c_str(), whole.data());
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::vector<uint8_t> base = valid_archive();
    static const std::string path = "/tmp/fuzz_archive_" + std::to_string(getpid()) + ".dat";
    std::vector<uint8_t> image(data, data + size);
    if (size > 0 && data[0] == 'P') {
        image = base;
        for (size_t i = 1; i < size; i++) {
            if (i - 1 < image.size())
                image[i - 1] ^= data[i];
            else
                image.push_back(data[i]);
        }
    }
    FILE* file = fopen(path.c_str(), "wb");
    if (!file) return 0;
    if (!image.empty()) fwrite(image.data(), 1, image.size(), file);
    fclose(file);

    fdb_handle handle = fdb_init(path.c_str(), nullptr, nullptr);
    const sorted_dict* directories = nullptr;
    const sorted_dict* files = nullptr;
    if (handle != FDB_NONE && fdb_archive_tables(handle, &directories, &files) == 0) {
        for (int32_t d = 0; d < directories->count; d++) {
            std::string prefix = d == 0 ? "" : std::string(directories->entries[d].key) + "\\";
            for (int32_t f = 0; f < files[d].count; f++) read_member(prefix + files[d].entries[f].key);
        }
        char** names = nullptr;
        char** lines = nullptr;
        if (fdb_list_files("FONTS\\*.FON", &names, &lines, 32) > 0) fdb_free_file_list(names, lines);
        if (fdb_list_dirs(".", &names) >= 0) fdb_free_dir_list(names);
    }
    fdb_close_all();
    unlink(path.c_str());
    return 0;
}
