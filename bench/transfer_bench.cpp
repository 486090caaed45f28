// Copying a 200 MB product of mixed file sizes through the installer's transfer (console
// seam, progress updated per block) next to `cp -r` of the same tree, in the same run.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "app/console_ui.h"
#include "app/install_log.h"
#include "app/install_types.h"
#include "app/settings.h"
#include "app/setup_main.h"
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

void BM_TransferFiles(benchmark::State& state) {
    Product& p = product();
    setenv("SETUP_ROOT", p.dir.file("root").c_str(), 1);
    char saved[HOST_PATH_MAX];
    host_get_cwd(saved, sizeof saved);
    host_set_cwd(windows_path(p.dir.file("medium")).c_str());
    fdb_handle database = fdb_init(nullptr, nullptr, "");
    load_setup_settings("setup.ini");
    read_install_types();
    install_ui_set(&console_ui);
    console_ui_show_progress(false); // the bar's figures are still computed per block
    std::string target = p.dir.file("transfer");
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove_all(target);
        fs::create_directories(target);
        snprintf(destination_folder, sizeof destination_folder, "%s", windows_path(target).c_str());
        open_install_log("Bench", destination_folder);
        state.ResumeTiming();
        transfer_files();
        close_install_log();
    }
    state.SetBytesProcessed(int64_t(state.iterations() * p.bytes));
    free_setup_settings();
    fdb_close(database);
    host_set_cwd(saved);
}
BENCHMARK(BM_TransferFiles)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

void BM_CopyWithCp(benchmark::State& state) {
    Product& p = product();
    std::string target = p.dir.file("cp");
    std::string command = "cp -r '" + p.dir.file("medium/files") + "' '" + target + "'";
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove_all(target);
        state.ResumeTiming();
        if (system(command.c_str()) != 0) state.SkipWithError("cp failed");
    }
    state.SetBytesProcessed(int64_t(state.iterations() * p.bytes));
}
BENCHMARK(BM_CopyWithCp)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
