// A temporary folder for one test, removed with everything in it when the test ends.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

struct TempDir {
    std::filesystem::path path;

    // mkdtemp replaces the six X's in the writable buffer and creates a folder with a unique name;
    // the path comes from its return value.
    TempDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "setup-test-XXXXXX").string();
        path = mkdtemp(pattern.data());
    }
    ~TempDir() {
        // Removal errors are ignored so the destructor never throws.
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    // Not copyable, so only one object ever removes the folder.
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    std::string file(const std::string& name) const { return (path / name).string(); }

    std::string write(const std::string& name, const std::string& bytes) const {
        std::string full = file(name);
        // Creates missing parent folders, so names like "a/b.bin" work, and returns the full path.
        std::filesystem::create_directories(std::filesystem::path(full).parent_path());
        std::ofstream(full, std::ios::binary) << bytes;
        return full;
    }

    std::string read(const std::string& name) const {
        std::ifstream in(file(name), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
};
