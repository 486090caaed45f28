// A whole installation next to `cp -r`: the demo product with 400 MB of data added, made into a
// medium by `instdb build` (so that the copy checks every file against the recorded hashes),
// installed by the installer as a process (`setup /silent`, into a fresh system root each
// time), and its files copied with `cp -r`, the two taking turns. The sources stay in the page
// cache between rounds. The counter "ratio" is cp's time over the installer's: 1 would be as
// fast as cp.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>
#include <unistd.h>

#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

const std::string BIN = SETUP_BIN_DIR;

// The demo product's folder with large levels added: 8 of 32 MB, 128 of 1 MB, 1000 of 8 KB and
// 200 of 100 bytes (about 412 MB), all taken by the Full type's "r=files ." line.
struct Medium {
    TempDir dir;
    uint64_t bytes = 0;
    bool ready = false;

    void add(const std::string& name, size_t size, std::mt19937& random) {
        std::string data(size, 0);
        for (size_t i = 0; i < size; i += 4) data[i] = char(random());
        dir.write("product/files/data/bench/" + name, data);
        bytes += size;
    }

    Medium() {
        std::error_code code;
        fs::copy(DEMO_PRODUCT_DIR, dir.file("product"), fs::copy_options::recursive, code);
        if (code) return;
        std::mt19937 random(1);
        const struct { int count; size_t size; } groups[] = {{8, 32 << 20}, {128, 1 << 20}, {1000, 8 << 10}, {200, 100}};
        int n = 0;
        for (const auto& group : groups)
            for (int i = 0; i < group.count; i++) add("f" + std::to_string(n++) + ".dat", group.size, random);
        std::string command = BIN + "/instdb build --link '" + dir.file("product") + "' '" + dir.file("medium") +
                              "' >/dev/null";
        ready = system(command.c_str()) == 0;
    }
};

Medium& medium() {
    static Medium instance;
    return instance;
}

// Times a command. What earlier rounds left for the disk is written out first, so that the
// system's writing back of one never lands in the other's time.
double seconds_of(const std::string& command) {
    sync();
    auto start = std::chrono::steady_clock::now();
    int status = system(command.c_str());
    double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return status == 0 ? elapsed : -1;
}

double median_of(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// One round: the installation into a fresh root and cp of its files, the two taking turns going
// first (`round`), so that neither always meets the other's traces. False when either failed.
bool run_round(Medium& m, int round, double* installed, double* copied) {
    std::string root = m.dir.file("root" + std::to_string(round)), copy = m.dir.file("cp" + std::to_string(round));
    // A fresh Wine-prefix root each time; desktop entries go below the benchmark's folder.
    std::string install = "SETUP_ROOT='" + root + "' XDG_DATA_HOME='" + m.dir.file("xdg") + "' '" +
                          m.dir.file("medium/setup") + "' /silent /type=Full '/dir=C:\\GAMES\\BENCH' >/dev/null";
    // cp copies into a folder as deep as the installer's destination (made beforehand), so that
    // both walk paths of the same length for every file they make.
    fs::create_directories(copy + "/drive_c/GAMES");
    std::string cp = "cp -r '" + m.dir.file("medium/files") + "' '" + copy + "/drive_c/GAMES/BENCH'";
    if (round % 2) *copied = seconds_of(cp);
    *installed = seconds_of(install);
    if (!(round % 2)) *copied = seconds_of(cp);
    fs::remove_all(root);
    fs::remove_all(copy);
    return *installed >= 0 && *copied >= 0;
}

void BM_InstallNextToCp(benchmark::State& state) {
    Medium& m = medium();
    if (!m.ready) {
        state.SkipWithError("the medium could not be built");
        return;
    }
    std::vector<double> cp_times, setup_times;
    double installed = 0, copied = 0;
    // Two rounds first that count for nothing: the machine settles after the medium was made.
    int round = 0;
    for (; round < 2; round++) run_round(m, round, &installed, &copied);
    for (auto _ : state) {
        if (!run_round(m, round++, &installed, &copied)) {
            state.SkipWithError("the installation or cp failed");
            break;
        }
        setup_times.push_back(installed);
        cp_times.push_back(copied);
        state.SetIterationTime(installed);
    }
    if (setup_times.empty()) return;
    // Medians of the rounds: a round that another program on the machine slowed down moves
    // them little.
    double setup_seconds = median_of(setup_times), cp_seconds = median_of(cp_times);
    state.counters["setup_MBps"] = double(m.bytes) / 1e6 / setup_seconds;
    state.counters["cp_MBps"] = double(m.bytes) / 1e6 / cp_seconds;
    state.counters["ratio"] = cp_seconds / setup_seconds;
}
BENCHMARK(BM_InstallNextToCp)->Unit(benchmark::kMillisecond)->Iterations(31)->UseManualTime();

} // namespace

BENCHMARK_MAIN();
