// Copying a 200 MB product of mixed file sizes through the installer's transfer (console
// seam, progress updated per block) next to `cp -r` of the same tree, in the same run.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "app/console_ui.h"
#include "app/install_log.h"
#include "app/install_session.h"
#include "app/settings.h"
#include "app/transfer.h"
#include "db/file_db.h"
#include "platform/host.h"
#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

// 8 files of 16 MB, 120 of 512 KB, 1000 of 8 KB and 200 of 100 bytes, in nested folders:
// 200.1 MB in all.
struct Product {
    TempDir dir;
    uint64_t bytes = 0;
    std::string list;

    void add(const std::string& folder, const std::string& name, size_t size, std::mt19937& random) {
        std::string data(size, 0);
        for (size_t i = 0; i < size; i += 4) data[i] = char(random());
        dir.write("medium/files/" + folder + "/" + name, data);
        list += "f=files\\" + folder + "\\" + name + " " + folder + "\\" + name + "\r\n";
        bytes += size;
    }

    Product() {
        std::mt19937 random(1);
        std::string folders;
        struct { const char* folder; int count; size_t size; } groups[] = {
            {"video", 8, 16 << 20}, {"levels", 120, 512 << 10}, {"sprites", 1000, 8 << 10},
            {"text", 200, 100}};
        for (auto& group : groups) {
            folders += std::string("d=") + group.folder + "\r\n";
            for (int i = 0; i < group.count; i++)
                add(group.folder, "f" + std::to_string(i) + ".dat", group.size, random);
        }
        dir.write("medium/product.lst", "s=" + std::to_string(bytes) + "\r\n" + folders + list);
        dir.write("medium/setup.ini", "[Install]\nTitle=Bench\nInstallTypes=All\n[All]\nList=product.lst\n");
    }
};

Product& product() {
    static Product instance;
    return instance;
}

std::string windows_path(const std::string& host) {
    char out[HOST_PATH_MAX];
    host_to_windows_path(host.c_str(), out, sizeof out);
    return out;
}

double seconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Each iteration copies the product once with `cp -r` and once through the transfer, so that
// both meet the same state of the disk and its caches; the time reported is the transfer's,
// and the counters give both rates and their ratio. `cp` copies inside the kernel
// (copy_file_range); the transfer moves 8192-byte blocks through the installer, polling for
// Escape and moving the progress bar after each.
void BM_TransferFilesNextToCp(benchmark::State& state) {
    Product& p = product();
    setenv("SETUP_ROOT", p.dir.file("root").c_str(), 1);
    char saved[HOST_PATH_MAX];
    host_get_cwd(saved, sizeof saved);
    host_set_cwd(windows_path(p.dir.file("medium")).c_str());
    fdb_handle database = fdb_init(nullptr, nullptr, "");
    load_setup_settings("setup.ini");
    install_session session;
    install_session_init(&session, setup_settings());
    read_install_types(&session);
    install_ui_set(&console_ui);
    // Argument 1 draws the text progress bar too (on standard error); 0 only works its figures
    // out per block.
    console_ui_show_progress(state.range(0) != 0);
    double cp_seconds = 0, transfer_seconds = 0;
    int round = 0;
    for (auto _ : state) {
        // Every copy goes to a fresh folder: creating files right after many were deleted is
        // slower on this file system, and that would weigh on whichever copy came second.
        std::string suffix = std::to_string(round++);
        std::string target = p.dir.file("transfer" + suffix), cp_target = p.dir.file("cp" + suffix);
        fs::create_directories(target);
        auto run_cp = [&] {
            auto start = std::chrono::steady_clock::now();
            std::string command = "cp -r '" + p.dir.file("medium/files") + "' '" + cp_target + "'";
            if (system(command.c_str()) != 0) state.SkipWithError("cp failed");
            cp_seconds += seconds_since(start);
        };
        // The two take turns going first, so that neither always meets the other's traces.
        bool cp_first = round % 2 == 1;
        if (cp_first) run_cp();
        snprintf(session.destination, sizeof session.destination, "%s", windows_path(target).c_str());
        auto start = std::chrono::steady_clock::now();
        open_install_log(&session.log, "Bench", session.destination);
        transfer_files(&session);
        close_install_log(&session.log);
        double elapsed = seconds_since(start);
        transfer_seconds += elapsed;
        state.SetIterationTime(elapsed);
        if (!cp_first) run_cp();
    }
    for (int i = 0; i < round; i++) {
        fs::remove_all(p.dir.file("transfer" + std::to_string(i)));
        fs::remove_all(p.dir.file("cp" + std::to_string(i)));
    }
    double megabytes = double(p.bytes) * double(state.iterations()) / 1e6;
    state.counters["transfer_MBps"] = megabytes / transfer_seconds;
    state.counters["cp_MBps"] = megabytes / cp_seconds;
    state.counters["ratio"] = cp_seconds / transfer_seconds;
    release_install_types(&session);
    free_setup_settings();
    fdb_close(database);
    host_set_cwd(saved);
}
BENCHMARK(BM_TransferFilesNextToCp)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(8)
    ->UseManualTime();

} // namespace

BENCHMARK_MAIN();
