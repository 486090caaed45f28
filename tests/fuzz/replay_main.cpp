// Replays stored inputs through a fuzz target's entry point without the fuzzer: the normal and
// sanitizer builds link each target with this main, so every seed and every crash kept in
// tests/data/fuzz/<target>/ runs on each test run. Usage: replay FOLDER_OR_FILE...
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

// Runs one stored input; false when the file cannot be read. The name is printed first so that
// a crash or a sanitizer report below it names the input.
bool replay_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        fprintf(stderr, "cannot read %s\n", path.c_str());
        return false;
    }
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    printf("%s (%zu bytes)\n", path.c_str(), bytes.size());
    fflush(stdout);
    // A copy of exactly the input's size, so that the sanitizer sees any read past its end.
    uint8_t* data = new uint8_t[bytes.size() ? bytes.size() : 1];
    std::copy(bytes.begin(), bytes.end(), data);
    LLVMFuzzerTestOneInput(data, bytes.size());
    delete[] data;
    return true;
}

// Targets that read through files keep them in /tmp/fuzz_<name>_<process id> (fuzz_files.h)
// for the whole run; a fuzzer run leaves them to the system, but the tests should not pile
// them up, so the folders of this process go at the end.
void remove_own_folders() {
    std::string suffix = "_" + std::to_string(getpid());
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/tmp", error)) {
        std::string name = entry.path().filename().string();
        if (name.rfind("fuzz_", 0) == 0 && name.size() > suffix.size() &&
            name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
            std::filesystem::remove_all(entry.path(), error);
    }
}

} // namespace

int main(int argc, char** argv) {
    // The fuzzer starts with the empty input too; a target without stored inputs runs at least that.
    printf("(empty input)\n");
    fflush(stdout);
    // As the fuzzer does, the empty input comes with a valid address: targets hand it on to
    // calls that must not be given a null pointer even for no bytes.
    static const uint8_t nothing[1] = {0};
    LLVMFuzzerTestOneInput(nothing, 0);
    int replayed = 0;
    for (int i = 1; i < argc; i++) {
        std::error_code error;
        std::filesystem::path argument = argv[i];
        if (!std::filesystem::is_directory(argument, error)) {
            if (!replay_file(argument)) return 1;
            replayed++;
            continue;
        }
        // In name order, so that runs are repeatable.
        std::vector<std::filesystem::path> files;
        for (const auto& entry : std::filesystem::directory_iterator(argument, error))
            if (entry.is_regular_file()) files.push_back(entry.path());
        if (error) {
            fprintf(stderr, "cannot list %s\n", argv[i]);
            return 1;
        }
        std::sort(files.begin(), files.end());
        for (const auto& file : files) {
            if (!replay_file(file)) return 1;
            replayed++;
        }
    }
    remove_own_folders();
    printf("%d stored inputs replayed\n", replayed);
    return 0;
}
