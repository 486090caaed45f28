// The building-blocks program driven by a recorded session on the headless display: it must
// end by its own Exit button and show the screens recorded in the manifest. The manifest holds
// one line per screen dump, "NAME HASH", the hash being FNV-1a (64 bits) of the dump's bytes.
// A screen that differs is kept in the build folder ("ui-screens/") for a person to look at;
// with SETUP_UPDATE_MANIFEST=1 the manifest is written anew from the run instead.
#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace {

const std::string DATA = UI_TEST_DATA;
const std::string MANIFEST = DATA + "/ui_blocks.manifest";

uint64_t fnv1a(const std::string& bytes) {
    uint64_t hash = 0xcbf29ce484222325ull;
    for (unsigned char c : bytes) {
        hash ^= c;
        hash *= 0x100000001b3ull;
    }
    return hash;
}

std::string hex(uint64_t value) {
    char text[17];
    snprintf(text, sizeof text, "%016" PRIx64, value);
    return text;
}

TEST(UiBlocksProgram, ARecordedSessionShowsTheExpectedScreens) {
    TempDir dir;
    std::filesystem::copy_file(DATA + "/ui_blocks.script", dir.file("session.script"));
    ProgramResult run = run_program("cd '" + dir.path.string() + "' && '" + UI_BLOCKS_DEMO +
                                    "' /video=headless /play=session.script");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.output, "") << "the session ends by the program's own Exit button";

    std::ifstream manifest(MANIFEST);
    std::vector<std::pair<std::string, std::string>> rows;
    for (std::string line; std::getline(manifest, line);) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        std::string name, hash;
        fields >> name >> hash;
        rows.push_back({name, hash});
    }
    ASSERT_FALSE(rows.empty()) << MANIFEST;

    const char* update = getenv("SETUP_UPDATE_MANIFEST");
    if (update && std::string(update) == "1") {
        std::ofstream out(MANIFEST);
        out << "# Screens of tests/data/ui/ui_blocks.script: dump name and FNV-1a 64 of its bytes.\n";
        for (const auto& row : rows) out << row.first << " " << hex(fnv1a(dir.read(row.first))) << "\n";
        GTEST_SKIP() << "manifest written anew";
    }
    std::filesystem::path kept = std::filesystem::path(UI_SCREENS_DIR);
    for (const auto& [name, expected] : rows) {
        ASSERT_TRUE(std::filesystem::exists(dir.file(name))) << name << " was not dumped";
        std::string actual = hex(fnv1a(dir.read(name)));
        if (actual == expected) continue;
        std::filesystem::create_directories(kept);
        std::filesystem::copy_file(dir.file(name), kept / name, std::filesystem::copy_options::overwrite_existing);
        ADD_FAILURE() << name << " differs (" << actual << " instead of " << expected << "); kept as "
                      << (kept / name).string();
    }
}

} // namespace
