// For fuzz targets that hand their input to a reader through the file database: a folder of
// this process's own, opened as a disk database, and the input written into it.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

// "/tmp/fuzz_<name>_<process id>", made on the first call.
inline const std::string& fuzz_folder(const char* name) {
    static const std::string folder = "/tmp/fuzz_" + std::string(name) + "_" + std::to_string(getpid());
    static const bool made = mkdir(folder.c_str(), 0700) == 0;
    (void)made;
    return folder;
}

// Writes `bytes` as `file` in the folder; the path, or "" when it cannot be written.
inline std::string fuzz_write(const std::string& folder, const char* file, const std::vector<uint8_t>& bytes) {
    std::string path = folder + "/" + file;
    FILE* out = fopen(path.c_str(), "wb");
    if (!out) return "";
    bool ok = bytes.empty() || fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
    fclose(out);
    return ok ? path : "";
}

// `base` with `data` XORed onto its start (and appended past its end).
inline std::vector<uint8_t> fuzz_lay_over(const std::vector<uint8_t>& base, const uint8_t* data, size_t size) {
    std::vector<uint8_t> image = base;
    for (size_t i = 0; i < size; i++) {
        if (i < image.size())
            image[i] ^= data[i];
        else
            image.push_back(data[i]);
    }
    return image;
}
