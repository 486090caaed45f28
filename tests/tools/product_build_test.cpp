// instdb build, as a product maker runs it on a product folder made here: a medium that the
// real installer installs and the uninstaller removes, lists of folders and patterns expanded
// with their real sizes, a product over 4 GiB, settings in UTF-8 or Windows-1252, and failed
// builds that leave the old medium as it was.
#include <gtest/gtest.h>

#include <png.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "tests/support/machine_snapshot.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"
#include "tools/product_source.h"

namespace {

namespace fs = std::filesystem;

const std::string BIN = SETUP_BIN_DIR;

std::string settings(const std::string& title, const std::string& extra = "") {
    return "[Install]\r\nTitle=" + title + "\r\nDefaultDirectory=\\GAMES\\" + title +
           "\r\nInstallTypes=Typical,Huge\r\n[Typical]\r\nList=typical.lst\r\nFullName=Typical (%.1f MB)\r\n"
           "[Huge]\r\nList=huge.lst\r\n[Registry Settings]\r\nTitle=" + title +
           "\r\nCompany=Lantern Games\r\nExecutable=game.exe\r\nVersion=1.0\r\n[Shortcuts]\r\n"
           "Folder=Lantern Games\r\nProductTitle=" + title + "\r\nProductExe=game.exe\r\n" + extra;
}

// Writes a small RGBA picture: a red square with a transparent border.
void write_png(const std::string& path, int32_t size) {
    FILE* file = fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, file);
    png_set_IHDR(png, info, uint32_t(size), uint32_t(size), 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    std::vector<uint8_t> row(size_t(size) * 4);
    for (int32_t y = 0; y < size; y++) {
        for (int32_t x = 0; x < size; x++) {
            bool edge = x == 0 || y == 0 || x == size - 1 || y == size - 1;
            uint8_t* p = &row[size_t(x) * 4];
            p[0] = uint8_t(200 + x), p[1] = uint8_t(y * 8), p[2] = 30, p[3] = edge ? 0 : 255;
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    fclose(file);
}

// A product folder: settings, a list of a file, a folder and a pattern, and the files.
struct Product {
    TempDir dir;
    std::string source = dir.file("source"), medium = dir.file("medium"), root = dir.file("root");

    Product() {
        dir.write("source/setup.ini", settings("Courier"));
        dir.write("source/typical.lst",
                  "; the game itself\r\nf=files\\game.exe game.exe\r\nr=files\\levels data\\levels\r\n"
                  "f=docs\\*.txt manual\\\r\n");
        dir.write("source/huge.lst", "f=files\\game.exe game.exe\r\n");
        dir.write("source/files/game.exe", "game");
        dir.write("source/files/levels/one.lvl", std::string(1000, '1'));
        dir.write("source/files/levels/deep/two.lvl", std::string(2000, '2'));
        dir.write("source/docs/read me.txt", "read");
        dir.write("source/docs/notes.doc", "not taken");
        // What every medium needs to start its screens: a text font and a colour table (made
        // from the pointer's picture).
        dir.write("source/build.ini", std::string("[Fonts]\r\nfont0.fon=") + DEMO_TEXT_FONT + ",12\r\n");
        write_png(dir.file("source/cursor.png"), 16);
    }

    ProgramResult build(const std::string& options = "") const {
        return run_program(BIN + "/instdb build '" + source + "' '" + medium + "' " + options);
    }
    std::string member(const std::string& name) const {
        return run_program(BIN + "/instdb cat '" + medium + "/install.dat' " + name).output;
    }
    std::string env(const std::string& free_space) const {
        return "SETUP_ROOT='" + root + "' SETUP_FREE_SPACE=" + free_space + " ";
    }
    std::string c(const std::string& path) const { return root + "/drives/c/" + path; }
    // Runs the medium's installer unattended with `free_space` for the drives, as the testing
    // variant, which takes it from SETUP_FREE_SPACE, in place of the built one.
    ProgramResult setup(const std::string& free_space, const std::string& options = "") const {
        fs::remove(medium + "/setup");
        fs::copy_file(BIN + "/setup-testing", medium + "/setup");
        return run_program("cd '" + medium + "' && " + env(free_space) + "./setup /silent " +
                           options);
    }
};

std::string read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(ProductBuild, BuiltMediumInstallsAndUninstallsEndToEnd) {
    Product p;
    write_png(p.dir.file("source/cursor.png"), 16);
    p.dir.write("source/build.ini", std::string("[Fonts]\r\nfont0.fon=") + DEMO_TEXT_FONT +
                                        ",12\r\nfont0.aaf=" + DEMO_TITLE_FONT + ",20\r\n[Palette]\r\nKeep=FFFFFF\r\n");
    p.dir.write("source/medium/readme.txt", "extra on the medium");
    ProgramResult built = p.build();
    ASSERT_EQ(built.status, 0) << built.output;

    // The database holds the settings, the expanded lists, the converted picture with the
    // colour table made for it, the rendered fonts and the uninstaller; not the build settings.
    ProgramResult list = run_program(BIN + "/instdb list '" + p.medium + "/install.dat'");
    for (const char* name : {"SETUP.INI", "TYPICAL.LST", "HUGE.LST", "CURSOR.PCX", "COLOR.PAL", "FONT0.FON",
                             "FONT0.AAF", "QVUNINST.EXE"})
        EXPECT_NE(list.output.find(name), std::string::npos) << name << "\n" << list.output;
    EXPECT_EQ(list.output.find("BUILD.INI"), std::string::npos);
    EXPECT_EQ(list.output.find("CURSOR.PNG"), std::string::npos);
    EXPECT_EQ(read(p.medium + "/readme.txt"), "extra on the medium");
    EXPECT_EQ(read(p.medium + "/docs/read me.txt"), "read");
    EXPECT_FALSE(fs::exists(p.medium + "/docs/notes.doc"));

    ASSERT_EQ(run_program(p.env("C=500000000,Z=0") + BIN + "/qvuninst -l").status, 0);
    auto before = machine_snapshot(p.root);
    ProgramResult installed = p.setup("C=500000000,Z=0");
    ASSERT_EQ(installed.status, 0) << installed.output;
    EXPECT_EQ(read(p.c("GAMES/Courier/game.exe")), "game");
    EXPECT_EQ(read(p.c("GAMES/Courier/data/levels/deep/two.lvl")), std::string(2000, '2'));
    EXPECT_EQ(read(p.c("GAMES/Courier/manual/read me.txt")), "read");
    // Beside the log, the installed files' checksums, by their names below the destination;
    // the uninstaller removes them with the rest.
    std::string sums = read(p.c("GAMES/Courier/uninst.sha256"));
    EXPECT_NE(sums.find("6ca5cab77e702c787b4c14b3d3bf26bad43da606be6eed04ab0b9720120ae081  4  game.exe\n"),
              std::string::npos) << sums;
    EXPECT_NE(sums.find("  2000  data\\levels\\deep\\two.lvl\n"), std::string::npos) << sums;
    EXPECT_EQ(std::count(sums.begin(), sums.end(), '\n'), 4) << sums;
    ProgramResult removed =
        run_program(p.env("C=500000000,Z=0") + BIN + "/qvuninst -y '-fC:\\GAMES\\Courier\\uninst.log'");
    EXPECT_EQ(removed.status, 0) << removed.output;
    expect_machine_restored(machine_snapshot(p.root), before, {"Courier", "Lantern"});
}

// The checksums of every product file, in the database with their sizes and in the medium for
// sha256sum, which must accept the list from the medium's folder and catch a changed file.
TEST(ProductBuild, ChecksumsOfTheProductFilesGoIntoTheDatabaseAndTheMedium) {
    Product p;
    ProgramResult built = p.build();
    ASSERT_EQ(built.status, 0) << built.output;
    const std::string game = "6ca5cab77e702c787b4c14b3d3bf26bad43da606be6eed04ab0b9720120ae081";
    std::string sums = p.member("sha256.sum");
    EXPECT_NE(sums.find(game + "  4  files\\game.exe\n"), std::string::npos) << sums;
    EXPECT_NE(sums.find("  2000  files\\levels\\deep\\two.lvl\n"), std::string::npos) << sums;
    EXPECT_NE(sums.find("  4  docs\\read me.txt\n"), std::string::npos) << sums;
    EXPECT_EQ(std::count(sums.begin(), sums.end(), '\n'), 4) << sums;
    // The faster hash the copy compares: the same files and sizes, 32 hexadecimal digits each.
    std::string fast = p.member("xxh128.sum");
    EXPECT_EQ(std::count(fast.begin(), fast.end(), '\n'), 4) << fast;
    EXPECT_EQ(fast.find("  4  files\\game.exe\n"), 32u) << fast;
    std::string listed = read(p.medium + "/SHA256SUMS");
    EXPECT_NE(listed.find(game + "  files/game.exe\n"), std::string::npos) << listed;

    ProgramResult checked = run_program("cd '" + p.medium + "' && sha256sum -c SHA256SUMS");
    EXPECT_EQ(checked.status, 0) << checked.output;
    EXPECT_NE(checked.output.find("files/levels/deep/two.lvl: OK"), std::string::npos) << checked.output;
    p.dir.write("medium/docs/read me.txt", "reaD");
    checked = run_program("cd '" + p.medium + "' && sha256sum -c SHA256SUMS");
    EXPECT_NE(checked.status, 0);
    EXPECT_NE(checked.output.find("docs/read me.txt: FAILED"), std::string::npos) << checked.output;
}

// instdb verify MEDIUM names each product file that is changed, short or missing.
TEST(ProductBuild, VerifyOfTheMediumNamesEachDamagedProductFile) {
    Product p;
    ASSERT_EQ(p.build().status, 0);
    ProgramResult verified = run_program(BIN + "/instdb verify '" + p.medium + "'");
    EXPECT_EQ(verified.status, 0) << verified.output;
    EXPECT_NE(verified.output.find("4 product files match"), std::string::npos) << verified.output;

    std::string level = read(p.medium + "/files/levels/one.lvl");
    level[500] ^= 1;
    p.dir.write("medium/files/levels/one.lvl", level);
    p.dir.write("medium/files/levels/deep/two.lvl", std::string(1999, '2'));
    fs::remove(p.medium + "/docs/read me.txt");
    verified = run_program(BIN + "/instdb verify '" + p.medium + "'");
    EXPECT_EQ(verified.status, 1);
    for (const char* finding : {"'files\\levels\\one.lvl' is damaged: its bytes differ",
                                "'files\\levels\\deep\\two.lvl' is damaged: 1999 bytes, the database records 2000",
                                "'docs\\read me.txt' is missing"})
        EXPECT_NE(verified.output.find(finding), std::string::npos) << finding << "\n" << verified.output;
    EXPECT_EQ(verified.output.find("game.exe"), std::string::npos) << verified.output;
}

// A product file damaged on the medium (a flipped byte, a file cut short) is never kept: the
// unattended installer names it, rolls back and exits 1. A medium whose database has no
// checksums (packed by hand) installs its files unchecked, as before.
TEST(ProductBuild, DamagedProductFileRollsTheUnattendedInstallationBack) {
    Product p;
    // A large file is copied inside the system and hashed beside the copy: damaged the same.
    std::string big(3 << 20, 0);
    for (size_t i = 0; i < big.size(); i++) big[i] = char(i * 31 + i / 65536);
    p.dir.write("source/files/levels/big.lvl", big);
    ASSERT_EQ(p.build().status, 0);
    ASSERT_EQ(run_program(p.env("C=500000000,Z=0") + BIN + "/qvuninst -l").status, 0);
    auto before = machine_snapshot(p.root);
    const std::string level = read(p.medium + "/files/levels/one.lvl");
    std::string flipped = level, big_flipped = big;
    flipped[999] ^= 0x20;
    big_flipped[2500000] ^= 0x20;
    const struct {
        const char* name;
        std::string damaged;
    } damages[] = {{"one.lvl", flipped}, {"one.lvl", level.substr(0, 999)}, {"big.lvl", big_flipped},
                   {"big.lvl", big.substr(0, 1500000)}, {"big.lvl", big + "x"}};
    for (const auto& damage : damages) {
        const std::string file = std::string("medium/files/levels/") + damage.name;
        const std::string intact = read(p.dir.file(file));
        p.dir.write(file, damage.damaged);
        ProgramResult installed = p.setup("C=500000000,Z=0");
        EXPECT_EQ(installed.status, 1) << damage.name << ": " << installed.output;
        EXPECT_NE(installed.output.find(std::string("files\\levels\\") + damage.name +
                                        " of the installation medium is damaged"),
                  std::string::npos) << installed.output;
        expect_machine_restored(machine_snapshot(p.root), before, {"Courier", "Lantern"});
        p.dir.write(file, intact);
    }

    // The same medium with its database repacked without the checksums.
    ASSERT_EQ(run_program(BIN + "/instdb extract '" + p.medium + "/install.dat' '" + p.dir.file("db") + "'").status, 0);
    fs::remove(p.dir.file("db/SHA256.SUM"));
    fs::remove(p.dir.file("db/MEMBERS.SUM"));
    ASSERT_EQ(run_program(BIN + "/instdb pack '" + p.medium + "/install.dat' '" + p.dir.file("db") + "'").status, 0);
    p.dir.write("medium/files/levels/one.lvl", level.substr(0, 999));
    ProgramResult installed = p.setup("C=500000000,Z=0");
    EXPECT_EQ(installed.status, 0) << installed.output;
    EXPECT_EQ(read(p.c("GAMES/Courier/data/levels/one.lvl")), level.substr(0, 999));
    EXPECT_TRUE(read(p.c("GAMES/Courier/data/levels/big.lvl")) == big);
}

// The copy checks with the XXH3-128 where the build recorded it: a database whose XXH3-128 of
// a file is wrong refuses that file though its SHA-256 is right, and verify says so.
TEST(ProductBuild, TheCopyComparesTheFasterHashWhereTheDatabaseHasIt) {
    Product p;
    ASSERT_EQ(p.build().status, 0);
    ASSERT_EQ(run_program(p.env("C=500000000,Z=0") + BIN + "/qvuninst -l").status, 0);
    auto before = machine_snapshot(p.root);
    ASSERT_EQ(run_program(BIN + "/instdb extract '" + p.medium + "/install.dat' '" + p.dir.file("db") + "'").status, 0);
    std::string fast = read(p.dir.file("db/XXH128.SUM"));
    size_t line = fast.find("  files\\levels\\one.lvl\n");
    ASSERT_NE(line, std::string::npos) << fast;
    line = fast.rfind('\n', line) == std::string::npos ? 0 : fast.rfind('\n', line) + 1;
    fast.replace(line, 32, std::string(32, '0'));
    p.dir.write("db/XXH128.SUM", fast);
    ASSERT_EQ(run_program(BIN + "/instdb pack '" + p.medium + "/install.dat' '" + p.dir.file("db") + "'").status, 0);

    ProgramResult installed = p.setup("C=500000000,Z=0");
    EXPECT_EQ(installed.status, 1) << installed.output;
    EXPECT_NE(installed.output.find("files\\levels\\one.lvl of the installation medium is damaged"),
              std::string::npos) << installed.output;
    expect_machine_restored(machine_snapshot(p.root), before, {"Courier", "Lantern"});
    ProgramResult verified = run_program(BIN + "/instdb verify '" + p.medium + "'");
    EXPECT_EQ(verified.status, 1);
    EXPECT_NE(verified.output.find("'files\\levels\\one.lvl' differs from the database's XXH3-128"),
              std::string::npos) << verified.output;
}

const char DAMAGED[] = "files\\levels\\one.lvl of the installation medium is damaged";

// On the screen, a damaged product file asks Retry or Cancel: Retry reads it again (still
// damaged, so it asks again), Cancel rolls everything back.
TEST(ProductBuild, DamagedProductFileOnTheScreenAsksAndCancelLeavesNothing) {
    Product p;
    ASSERT_EQ(p.build().status, 0);
    ASSERT_EQ(run_program(p.env("C=500000000,Z=0") + BIN + "/qvuninst -l").status, 0);
    auto before = machine_snapshot(p.root);
    std::string level = read(p.medium + "/files/levels/one.lvl");
    level[10] ^= 1;
    p.dir.write("medium/files/levels/one.lvl", level);
    fs::remove(p.medium + "/setup");
    fs::copy_file(BIN + "/setup-testing", p.medium + "/setup");
    // Next on the panel, then Retry (the focused button), then Cancel (Tab, Enter), each
    // question's words dumped beside a picture of it into the current folder, the medium's, on
    // drive Z:, which is given room for them here.
    std::string script = p.dir.write("answers.script", "wait 500\nkey Tab\nkey Tab\nkey Enter\n"
                                                       "wait 3000\ndump first.bmp\nkey Enter\n"
                                                       "wait 3000\ndump second.bmp\nkey Tab\nkey Enter\n"
                                                       "wait 3000\nkey Enter\n");
    ProgramResult run = run_program("cd '" + p.medium + "' && " + p.env("C=500000000,Z=100000000") +
                                    "./setup /video=headless '/play=" + script + "'");
    // The user's cancel is a normal end on the screen.
    EXPECT_EQ(run.status, 0) << run.output;
    for (const char* question : {"first.state", "second.state"}) {
        std::string state = read(p.medium + "/" + question);
        EXPECT_EQ(state.rfind("dialog: ", 0), 0u) << question << ": " << state << run.output;
        EXPECT_NE(state.find(DAMAGED), std::string::npos) << question << ": " << state << run.output;
    }
    expect_machine_restored(machine_snapshot(p.root), before, {"Courier", "Lantern"});
}

TEST(ProductBuild, FoldersAndPatternsExpandInNameOrderWithTheirRealSizes) {
    Product p;
    p.dir.write("source/files/levels/Alpha.lvl", "A");
    p.dir.write("source/files/levels/deep/empty/.keep", "");
    list_expansion out;
    std::vector<product_error> errors;
    ASSERT_TRUE(product_expand_list(p.source, "typical.lst", read(p.source + "/typical.lst"), &out, &errors))
        << (errors.empty() ? "" : product_error_text(errors[0]));
    std::vector<std::string> texts;
    for (const list_line& line : out.lines) texts.push_back(line.text);
    EXPECT_EQ(texts, (std::vector<std::string>{
                         "s=3009",
                         "f=files\\game.exe game.exe",
                         "d=data",
                         "d=data\\levels",
                         "f=files\\levels\\Alpha.lvl data\\levels\\Alpha.lvl",
                         "f=files\\levels\\one.lvl data\\levels\\one.lvl",
                         "d=data\\levels\\deep",
                         "f=files\\levels\\deep\\two.lvl data\\levels\\deep\\two.lvl",
                         "d=data\\levels\\deep\\empty",
                         "f=files\\levels\\deep\\empty\\.keep data\\levels\\deep\\empty\\.keep",
                         "d=manual",
                         "f=\"docs\\read me.txt\" \"manual\\read me.txt\"",
                     }));
    EXPECT_EQ(out.size, 3009u);
    // Each line keeps where it came from, for findings reported as FILE:LINE.
    EXPECT_EQ(out.lines[1].line, 2);
    EXPECT_EQ(out.lines[4].line, 3);
    EXPECT_EQ(out.lines.back().line, 4);
    EXPECT_EQ(out.lines.back().file, "typical.lst");
    EXPECT_EQ(out.sources.size(), 6u);

    // A size written by hand is replaced by the real one, with a warning on its line; folders
    // the list makes itself are not made twice; a pattern with no destination keeps its folder.
    list_expansion again;
    ASSERT_TRUE(product_expand_list(p.source, "l.lst", "s=12\nd=docs\nf=docs\\*.TXT\n", &again, &errors));
    ASSERT_EQ(again.lines.size(), 3u);
    EXPECT_EQ(again.lines[0].text, "s=4");
    EXPECT_EQ(again.lines[2].text, "f=\"docs\\read me.txt\" \"docs\\read me.txt\"");
    ASSERT_EQ(again.warnings.size(), 1u);
    EXPECT_EQ(product_error_text(again.warnings[0], "warning"),
              "l.lst:1: warning: s=12 replaced by the files' real size, 4 bytes");

    // A file copied into a folder the list never made gets that folder made first (the
    // installer creates no file in a missing folder); "." is the product's own folder.
    list_expansion placed;
    ASSERT_TRUE(product_expand_list(p.source, "l.lst", "f=files\\game.exe bin\\x64\\game.exe\nf=docs\\*.txt .\n",
                                    &placed, &errors));
    texts.clear();
    for (const list_line& line : placed.lines) texts.push_back(line.text);
    EXPECT_EQ(texts, (std::vector<std::string>{"s=8", "d=bin", "d=bin\\x64", "f=files\\game.exe bin\\x64\\game.exe",
                                               "f=\"docs\\read me.txt\" \"read me.txt\""}));
}

TEST(ProductBuild, ListMistakesAreAllReportedWithTheirLines) {
    Product p;
    list_expansion out;
    std::vector<product_error> errors;
    EXPECT_FALSE(product_expand_list(p.source, "bad.lst",
                                     "f=files\\missing.exe\nf=files\\levels data\nr=nowhere\nf=docs\\*.pdf\n"
                                     "f=..\\outside.txt x\nf=\"files\\game.exe\n",
                                     &out, &errors));
    std::vector<std::string> texts;
    for (const product_error& error : errors) texts.push_back(product_error_text(error));
    EXPECT_EQ(texts, (std::vector<std::string>{
                         "bad.lst:1: error: no file 'files\\missing.exe' in the product folder",
                         "bad.lst:2: error: 'files\\levels' is a folder; take every file below it with "
                         "\"r=files\\levels\"",
                         "bad.lst:3: error: no folder 'nowhere' in the product folder",
                         "bad.lst:4: error: no file matches 'docs\\*.pdf'",
                         "bad.lst:5: error: '..\\outside.txt' is not a name inside the product folder",
                         "bad.lst:6: error: the quote before 'files\\game.exe' is not closed",
                     }));
    // A line the installer could not read whole is refused.
    errors.clear();
    p.dir.write("source/files/" + std::string(250, 'n') + ".dat", "n");
    EXPECT_FALSE(product_expand_list(p.source, "long.lst", "r=files data\n", &out, &errors));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].message.find("the installer reads at most 259"), std::string::npos);
}

// Sizes past 4 GiB: a sparse file of 5 GiB is sized, not copied (linked into the medium), and
// the type is offered only on a drive with 113 % of it.
TEST(ProductBuild, ProductOverFourGibibytesIsSizedIn64BitsAndNeedsItsMargin) {
    Product p;
    const uint64_t huge = 5ull << 30;
    p.dir.write("source/huge.lst", "f=files\\game.exe game.exe\r\nr=big big\r\n");
    fs::create_directories(p.source + "/big");
    p.dir.write("source/big/a_first.dat", "first");
    fs::resize_file(p.dir.write("source/big/data.bin", ""), huge);
    ProgramResult built = p.build("--link");
    ASSERT_EQ(built.status, 0) << built.output;
    const uint64_t size = huge + 4 + 5;
    EXPECT_EQ(p.member("huge.lst").substr(0, 13), "s=" + std::to_string(size) + "\r");

    const uint64_t needed = uint64_t(double(size) * 1.13);
    ProgramResult refused = p.setup("C=" + std::to_string(needed - 1000) + ",Z=0", "/type=Huge");
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.output.find("'Huge' needs " + std::to_string(needed) + " bytes"), std::string::npos)
        << refused.output;

    // With the room the type is taken; the copy then stops at the first file, taken off the
    // medium here, so that nothing of 5 GiB is written, and is rolled back.
    fs::remove(p.medium + "/big/a_first.dat");
    ProgramResult taken = p.setup("C=" + std::to_string(needed + 1000) + ",Z=0", "/type=Huge");
    EXPECT_NE(taken.output.find("Installing 'Huge' into C:\\GAMES\\Courier"), std::string::npos) << taken.output;
    EXPECT_EQ(taken.status, 1) << taken.output;
    EXPECT_FALSE(fs::exists(p.c("GAMES/Courier/big/data.bin")));
}

TEST(ProductBuild, Utf8AndWindows1252SourcesGiveTheSameMedium) {
    // "Café – Straße" with its text in three encodings.
    const std::string utf8 = "Caf\xC3\xA9 \xE2\x80\x93 Stra\xC3\x9F" "e", latin = "Caf\xE9 \x96 Stra\xDF" "e";
    std::vector<std::string> databases;
    const std::string mark = "\xEF\xBB\xBF";
    for (const auto& [start, text] : std::vector<std::pair<std::string, std::string>>{
             {mark, utf8}, {"", utf8}, {"", latin}}) {
        Product p;
        p.dir.write("source/setup.ini", start + settings("Courier", "[Strings]\r\nDone=" + text + "\r\n"));
        p.dir.write("source/typical.lst", start + "; " + text + "\r\nf=files\\game.exe game.exe\r\n");
        ProgramResult built = p.build();
        ASSERT_EQ(built.status, 0) << built.output;
        EXPECT_NE(p.member("setup.ini").find("Done=" + latin + "\r\n"), std::string::npos);
        databases.push_back(read(p.medium + "/install.dat"));
    }
    EXPECT_EQ(databases[0], databases[1]);
    EXPECT_EQ(databases[0], databases[2]);
}

TEST(ProductBuild, UnencodableCharacterIsAnErrorAtItsLineAndColumn) {
    Product p;
    p.dir.write("source/setup.ini", settings("Courier", "[Strings]\r\nDone=\xC3\xA9t\xC3\xA9 \xE2\x9C\x93\r\n"));
    ProgramResult built = p.build();
    EXPECT_EQ(built.status, 1);
    EXPECT_NE(built.output.find(p.source + "/setup.ini:20:10: error: the character \xE2\x9C\x93 (U+2713) cannot be "
                                           "written in Windows-1252"),
              std::string::npos)
        << built.output;
    EXPECT_FALSE(fs::exists(p.medium));
}

TEST(ProductBuild, FailedBuildLeavesTheOldMediumUntouched) {
    Product p;
    ASSERT_EQ(p.build().status, 0);
    auto before = machine_snapshot(p.medium);
    p.dir.write("source/typical.lst", "f=files\\game.exe game.exe\r\nf=files\\gone.dat\r\n");
    p.dir.write("source/docs/new.txt", "new");
    ProgramResult failed = p.build();
    EXPECT_EQ(failed.status, 1);
    EXPECT_NE(failed.output.find(p.source + "/typical.lst:2: error: no file 'files\\gone.dat'"), std::string::npos)
        << failed.output;
    // A missing installer program fails the build too.
    p.dir.write("source/typical.lst", "f=files\\game.exe game.exe\r\n");
    failed = p.build("--setup '" + p.dir.file("nothing") + "'");
    EXPECT_EQ(failed.status, 1);
    EXPECT_EQ(machine_snapshot(p.medium), before);
    for (const auto& entry : fs::directory_iterator(p.dir.path))
        EXPECT_EQ(entry.path().filename().string().find(".medium"), std::string::npos) << entry.path();

    // A good build replaces it.
    ProgramResult rebuilt = p.build();
    ASSERT_EQ(rebuilt.status, 0) << rebuilt.output;
    EXPECT_FALSE(fs::exists(p.medium + "/docs/read me.txt"));
    EXPECT_EQ(p.member("typical.lst"), "s=4\r\nf=files\\game.exe game.exe\r\n");
}

TEST(ProductBuild, PreviewPicturesGoBesideTheMediumAndReplaceTheOldOnes) {
    Product p;
    fs::create_directories(p.medium + "-preview");
    p.dir.write("medium-preview/panel-9-gone.png", "from a build with more types");
    // Given with a slash at its end, the medium still gets "<MEDIUM>-preview" beside it.
    ProgramResult built = run_program("SETUP_ROOT='" + p.root + "' " + BIN + "/instdb build --preview '" + p.source +
                                      "' '" + p.medium + "/'");
    ASSERT_EQ(built.status, 0) << built.output;
    for (const char* name : {"panel-1-typical.png", "panel-2-huge.png", "installing-050.png", "complete.png",
                             "message-ErrReadFile.png", "index.txt"})
        EXPECT_TRUE(fs::is_regular_file(p.medium + "-preview/" + name)) << name << "\n" << built.output;
    EXPECT_FALSE(fs::exists(p.medium + "-preview/panel-9-gone.png"));
    // The pictures are listed after the build's own line.
    EXPECT_LT(built.output.find("built "), built.output.find("panel-2-huge.png")) << built.output;
    EXPECT_FALSE(fs::exists(p.root)) << "the system root was made";
}

// The check a build runs on the medium it wrote names the maker's files and lines: the settings
// file and a font of the product folder, and the list line a folder was expanded from; instdb
// check of the product folder reports the same.
TEST(ProductBuild, CheckFindingsNameTheProductFolderFilesAndTheirLines) {
    Product p;
    p.dir.write("source/setup.ini", settings("Courier", "Colour=red\r\n"));
    p.dir.write("source/typical.lst", read(p.source + "/typical.lst") + "f=files\\game.exe data\\levels\\ONE.lvl\r\n");
    p.dir.write("source/font2.fon", "damaged");
    ProgramResult failed = p.build();
    EXPECT_EQ(failed.status, 1);
    for (const std::string& finding :
         {p.source + "/setup.ini:19: error: unknown key `Colour` in [Shortcuts]",
          p.source + "/font2.fon:1: error: font2.fon is cut short",
          p.source + "/typical.lst:5: error: two files go to `data\\levels\\ONE.lvl`: this one and the one of line 3"})
        EXPECT_NE(failed.output.find(finding), std::string::npos) << finding << "\n" << failed.output;
    EXPECT_EQ(failed.output.find(".building"), std::string::npos) << failed.output;

    // instdb check of the product folder finds the same, and leaves nothing behind.
    ProgramResult checked = run_program(BIN + "/instdb check '" + p.source + "'");
    EXPECT_EQ(checked.status, 1);
    EXPECT_EQ(checked.output, failed.output.substr(0, failed.output.rfind("instdb: error:")));
    p.dir.write("source/setup.ini", settings("Courier"));
    p.dir.write("source/typical.lst", "f=files\\game.exe game.exe\r\nr=files\\levels data\\levels\r\n");
    fs::remove(p.source + "/font2.fon");
    checked = run_program(BIN + "/instdb check '" + p.source + "'");
    EXPECT_EQ(checked.status, 0) << checked.output;
    EXPECT_EQ(checked.output.find("error:"), std::string::npos) << checked.output;
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(p.dir.path)) left.push_back(entry.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{"source"});
}

} // namespace

// The uninstall entry starts the database's uninstaller where the product runs: a medium with
// the Windows installer carries the Windows uninstaller (which Wine starts in a prefix), one
// for Linux only the Linux uninstaller.
TEST(ProductBuild, TheDatabaseCarriesTheUninstallerOfTheMediumsInstaller) {
    Product p;
    auto uninstaller = [&p]() {
        fs::remove_all(p.dir.file("extracted"));
        ProgramResult extract = run_program(BIN + "/instdb extract '" + p.medium + "/install.dat' '" +
                                            p.dir.file("extracted") + "'");
        EXPECT_EQ(extract.status, 0) << extract.output;
        for (const auto& entry : fs::directory_iterator(p.dir.file("extracted")))
            if (entry.path().filename().string() == "QVUNINST.EXE" ||
                entry.path().filename().string() == "qvuninst.exe")
                return p.dir.read(entry.path().string());
        return std::string("<none>");
    };
    ProgramResult linux_only = p.build();
    ASSERT_EQ(linux_only.status, 0) << linux_only.output;
    EXPECT_EQ(uninstaller().substr(0, 4), "\x7F" "ELF");

    p.dir.write("windows/setup.exe", "MZ setup");
    p.dir.write("windows/qvuninst.exe", "MZ uninstaller");
    ProgramResult both = p.build("--windows-setup '" + p.dir.file("windows/setup.exe") + "'");
    ASSERT_EQ(both.status, 0) << both.output;
    EXPECT_EQ(uninstaller(), "MZ uninstaller");
}
