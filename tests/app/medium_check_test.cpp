// A damaged medium: the real installer on a medium holding one file of the damaged-media corpus
// (tests/data/media/) in the place the settings give it must end with status 1 and one message
// naming the file and the damage, before it makes anything on the machine.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "tests/support/machine_snapshot.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"
#include "tests/wm/screen_fixture.h"

namespace fs = std::filesystem;

namespace {

// Both folders are compile-time definitions from the build. BIN holds setup-testing, qvuninst and
// instdb, and CORPUS holds the damaged files named in the table below.
const std::string BIN = SETUP_BIN_DIR;
const std::string CORPUS = MEDIA_CORPUS_DIR;

// Reads a corpus file whole, as bytes. If the file cannot be opened, the current test fails with
// its name and the result is an empty string, which the case then packs as that file's contents.
std::string corpus_file(const std::string& name) {
    std::ifstream in(CORPUS + "/" + name, std::ios::binary);
    EXPECT_TRUE(in.good()) << name;
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A sound 640 x 480 picture of one colour, every row packed on its own.
std::string sound_background() {
    // The header is the first 128 bytes, zero except for the bytes set below; the image data and
    // the colour table are appended after it.
    std::string file(128, '\0');
    file[0] = 10, file[1] = 5, file[2] = 1, file[3] = 8;
    // Bytes 8 to 11 hold 639 and 479, low byte first. These are the last column and row, which
    // give the 640 x 480 size the screen checks expect.
    file[8] = char(639 & 0xFF), file[9] = char(639 >> 8), file[10] = char(479 & 0xFF), file[11] = char(479 >> 8);
    file[65] = 1, file[66] = char(640 & 0xFF), file[67] = char(640 >> 8);
    // Each row gets 640 / 32 = 20 pairs, one per 32 pixels, so a row's runs end exactly at its
    // last pixel and none carries into the next row.
    for (int row = 0; row < 480; row++)
        for (int left = 640; left > 0; left -= 32) file += "\xE0\x05";
    // After the image data comes a single 0x0C byte, then 768 table bytes, each the low byte of
    // its index, so 0 to 255 three times over.
    file += '\x0C';
    for (int i = 0; i < 768; i++) file += char(i);
    return file;
}

// A medium with one install type, a bitmap font and whatever `files` add to its install
// database; `extra` is appended to the settings (a repeated section adds its keys).
struct DamagedMedium {
    // The temporary folder holds db (the database's source), medium (what setup runs from) and
    // root (the system root the runs are pointed at).
    TempDir dir;
    std::string root = dir.file("root"), medium = dir.file("medium");

    // Everything is built in the constructor, so each case gets its own folders and database. A
    // failed pack is reported, but it does not stop the case.
    DamagedMedium(const std::string& extra, const std::vector<std::pair<std::string, std::string>>& files,
                  bool uninstaller = true) {
        dir.write("db/setup.ini",
                  "[Startup]\nTextColor=white\n[Install]\nTitle=Damage Test\nDefaultDirectory=\\GAMES\\DAMAGE\n"
                  "InstallTypes=One\n[One]\nList=one.lst\n[Registry Settings]\nTitle=Damage Test\n"
                  "Company=Lantern Games\nExecutable=game.exe\nVersion=1.0\n[Shortcuts]\nFolder=Lantern Games\n"
                  "ProductTitle=Damage Test\nProductExe=game.exe\n[Strings]\nProgramName=Damage Test Setup\n" +
                      extra);
        // The one list, tied to type One by List=one.lst, names files\game.exe, which the medium
        // gets below.
        dir.write("db/one.lst", "s=4\r\nd=data\r\nf=files\\game.exe game.exe\r\n");
        dir.write("db/font0.fon", test_font_bytes());
        // The case's files are written after font0.fon, so a case that names font0.fon replaces
        // the sound font with its damaged one.
        for (const auto& [name, bytes] : files) dir.write("db/" + name, bytes);
        // When false, the database lacks qvuninst.exe, which the start-up check reports.
        if (uninstaller) fs::copy_file(BIN + "/qvuninst", dir.file("db/qvuninst.exe"));
        dir.write("medium/files/game.exe", "game");
        // The testing variant: it takes the free space from SETUP_FREE_SPACE.
        fs::copy_file(BIN + "/setup-testing", medium + "/setup");
        // Packs the db folder into the medium's install.dat, the database setup reads. A failed
        // pack prints instdb's output, and the case still runs against whatever was written.
        ProgramResult pack = run_program(BIN + "/instdb pack '" + medium + "/install.dat' '" + dir.file("db") +
                                         "' --method stored");
        EXPECT_EQ(pack.status, 0) << pack.output;
        // Drive C exists but is empty, so anything a run makes shows up in the snapshot.
        fs::create_directories(root + "/drives/c");
    }

    // On the headless display a played script leaves the panel with Escape, should it appear.
    ProgramResult run_on_screen() const {
        // The script only matters if the panel comes up. On a damaged medium the run ends before
        // that, so status and output come from the start-up check alone.
        dir.write("medium/quit.script", "wait 500\nkey Escape\nwait 500\n");
        // SETUP_ROOT moves the machine into root, and drive C is given the free space 500000000,
        // so lack of space is not what ends the run.
        return run_program("cd '" + medium + "' && SETUP_ROOT='" + root +
                           "' SETUP_FREE_SPACE=C=500000000 ./setup /video=headless /play=quit.script");
    }
    // The machine's files and folders but the system folders any start on a fresh system root
    // makes (the Windows folder and its Programs menu).
    std::map<std::string, std::string> machine() const {
        std::map<std::string, std::string> files = machine_snapshot(root);
        // The rfind from position 0 matches only at the start, which makes it a prefix test. Only
        // folder entries (names ending in '/') are dropped, so a file written below WINDOWS still
        // fails the comparison.
        std::erase_if(files, [](const auto& entry) {
            const std::string& name = entry.first;
            return name.rfind("drives/c/WINDOWS/", 0) == 0 && name.back() == '/';
        });
        return files;
    }
    ProgramResult run_silent() const {
        // Uses the same redirection as run_on_screen, but /silent runs unattended, with no screen
        // and no script.
        return run_program("cd '" + medium + "' && SETUP_ROOT='" + root +
                           "' SETUP_FREE_SPACE=C=500000000 ./setup /silent");
    }
};

// One table row. what labels a failure, settings is appended to the medium's settings, files go
// into its database, and message is the whole expected output.
struct Damage {
    const char* what;
    std::string settings;
    std::vector<std::pair<std::string, std::string>> files;
    std::string message;
};

TEST(MediumCheck, EachDamagedFileEndsTheRunWithItsMessageBeforeAnythingIsMade) {
    const std::string install = "[Install]\nBackground=install.pcx\n";
    const std::string progress = "[Installing]\nProgressEmpty=empty.pcx\nProgressFull=full.pcx\n";
    const std::string mouse = "[Startup]\nMouse=cursor.pcx\n";
    // Backgrounds, progress bars and the pointer are named through the settings. The fonts and the
    // colour table are found by file name alone, so their rows add no settings.
    const std::vector<Damage> damages = {
        {"background of another size", install, {{"install.pcx", corpus_file("background_800x600.pcx")}},
         "install.pcx is 800 x 600; the screen is 640 x 480.\n"},
        {"background that is no PCX file", install, {{"install.pcx", corpus_file("not_a_pcx.pcx")}},
         "install.pcx is not a PCX picture.\n"},
        {"background named as another kind", "[AllDone]\nBackground=done.bmp\n",
         {{"done.bmp", sound_background()}},
         "done.bmp is not a PCX picture (its name does not end in .pcx).\n"},
        {"background of 4 bits", "[Installing]\nBackground=install.pcx\n",
         {{"install.pcx", corpus_file("four_bit.pcx")}},
         "install.pcx has 4 bits per pixel in 1 plane; only 8 bits in one plane can be shown.\n"},
        {"background with a damaged run", install, {{"install.pcx", corpus_file("damaged_run.pcx")}},
         "install.pcx has damaged image data: a run goes 31 pixels past the last row.\n"},
        {"background cut short", install, {{"install.pcx", corpus_file("cut_short.pcx")}},
         "install.pcx is cut short: 640 x 480 pixels cannot come from 4000 bytes of image data.\n"},
        {"background missing", install, {}, "install.pcx cannot be found.\n"},
        {"progress bar pictures of two sizes", progress,
         {{"empty.pcx", corpus_file("progress_300x20.pcx")}, {"full.pcx", corpus_file("progress_296x16.pcx")}},
         "The progress bar pictures differ in size: empty.pcx is 300 x 20, full.pcx is 296 x 16.\n"},
        {"progress bar wider than the screen", progress,
         {{"empty.pcx", corpus_file("progress_700x20.pcx")}, {"full.pcx", corpus_file("progress_700x20.pcx")}},
         "empty.pcx is 700 x 20, larger than the 640 x 480 screen.\n"},
        {"pointer wider than the screen", mouse, {{"cursor.pcx", corpus_file("cursor_700x16.pcx")}},
         "cursor.pcx is 700 x 16; the screen is 640 x 480.\n"},
        {"pointer without a visible pixel", mouse, {{"cursor.pcx", corpus_file("cursor_blank.pcx")}},
         "cursor.pcx has no visible pixel, so its hot spot (0, 16) lies outside the picture.\n"},
        {"colour table of 700 bytes", "", {{"color.pal", corpus_file("color_700_bytes.pal")}},
         "color.pal is cut short: it ends inside the 768-byte palette.\n"},
        {"bitmap font cut short", "", {{"font1.fon", corpus_file("font_cut_short.fon")}},
         "font1.fon is cut short: the glyph table or the bitmaps end early.\n"},
        {"bitmap font taller than the screen", "", {{"font2.fon", corpus_file("font_tall.fon")}},
         "font2.fon has glyphs taller than the screen.\n"},
        {"bitmap font wider than the screen", "", {{"font0.fon", corpus_file("font_wide.fon")}},
         "font0.fon has a glyph wider than the screen.\n"},
        {"anti-aliased font cut short", "", {{"font0.aaf", corpus_file("font_cut_short.aaf")}},
         "font0.aaf is cut short or damaged: a glyph lies outside the glyph pixels.\n"},
        {"anti-aliased font wider than the screen", "", {{"font3.aaf", corpus_file("font_wide.aaf")}},
         "font3.aaf has a glyph wider than the screen.\n"},
        {"anti-aliased font taller than the screen", "", {{"font0.aaf", corpus_file("font_tall.aaf")}},
         "font0.aaf has a character box taller than the screen.\n"},
    };
    // A fresh medium per row keeps one row's files out of the next. Because the snapshot from
    // before the run must equal the one after, the check has to end the run before anything is
    // created.
    for (const Damage& damage : damages) {
        DamagedMedium m(damage.settings, damage.files);
        auto before = m.machine();
        ProgramResult run = m.run_on_screen();
        EXPECT_EQ(run.status, 1) << damage.what << "\n" << run.output;
        // Comparing the whole output, not just a part of it, proves there is exactly one message.
        EXPECT_EQ(run.output, damage.message) << damage.what;
        EXPECT_EQ(m.machine(), before) << damage.what;
    }
}

TEST(MediumCheck, AnInstallTypeWithoutANameEndsTheRunOnTheScreenAndUnattended) {
    // Each list is paired with the place of its unnamed entry, counted from 1 among the
    // comma-separated entries. In "One,,Two" it is the empty second of three; in " ,One" it is the
    // blank first of two, so a name made of spaces counts as none.
    const std::pair<const char*, const char*> cases[] = {
        {"One,,Two", "2 of 3"}, {"One, ", "2 of 2"}, {" ,One", "1 of 2"}, {"One, ,Two", "2 of 3"}};
    for (const auto& [types, which] : cases) {
        // [Two] gets a list so that Two itself is complete and only the unnamed entry is at fault.
        DamagedMedium m(std::string("[Install]\nInstallTypes=") + types + "\n[Two]\nList=one.lst\n", {});
        auto before = m.machine();
        std::string message = std::string("Install type ") + which + " in \"InstallTypes\" has no name.\n";
        // Both runs share one medium and one snapshot, so the on-screen run must leave nothing for
        // the unattended run's comparison to find.
        for (bool silent : {false, true}) {
            ProgramResult run = silent ? m.run_silent() : m.run_on_screen();
            EXPECT_EQ(run.status, 1) << types << silent << run.output;
            EXPECT_EQ(run.output, message) << types << silent;
            EXPECT_EQ(m.machine(), before) << types << silent;
        }
    }
}

// What would stop the installation halfway, after the user chose, stops it at the start: on
// the screen and unattended alike.
TEST(MediumCheck, AMissingTypeSectionListOrUninstallerEndsTheRunOnTheScreenAndUnattended) {
    // Declares two types; the medium's own settings complete One, and the rows leave Two
    // incomplete in different ways.
    const std::string two = "[Install]\nInstallTypes=One,Two\n";
    const struct {
        const char* what;
        std::string settings;
        bool uninstaller;
        // For the list row, the expected text shows %os% in the list's name as WIN.
        std::string message;
    } damages[] = {
        {"type without its section", two, true, "Install type \"Two\" has no section [Two].\n"},
        {"type without a list", two + "[Two]\nFullName=Two\n", true,
         "Install type \"Two\" names no file list (\"List\" in [Two]).\n"},
        {"list not in the database", two + "[Two]\nList=%os%\\two.lst\n", true,
         "The file list WIN\\two.lst of install type \"Two\" is not in the install database.\n"},
        {"uninstaller not in the database", "", false,
         "qvuninst.exe, the uninstaller, is not in the install database.\n"},
        // The installation copies it even for a product that registers no uninstall entry.
        {"uninstaller of a product that registers nothing", "[Install]\nRegisterProduct=0\n", false,
         "qvuninst.exe, the uninstaller, is not in the install database.\n"},
    };
    for (const auto& damage : damages) {
        // Passing false leaves qvuninst.exe out of the database, even for the product that
        // registers no uninstall entry.
        DamagedMedium m(damage.settings, {}, damage.uninstaller);
        auto before = m.machine();
        for (bool silent : {false, true}) {
            ProgramResult run = silent ? m.run_silent() : m.run_on_screen();
            EXPECT_EQ(run.status, 1) << damage.what << silent << "\n" << run.output;
            EXPECT_EQ(run.output, damage.message) << damage.what << silent;
            EXPECT_EQ(m.machine(), before) << damage.what << silent;
        }
    }
}

TEST(MediumCheck, PicturesAndFontsDoNotStopAnUnattendedInstallation) {
    // Nothing of the screen is shown without one: a damaged background is no reason to refuse.
    DamagedMedium m("[Install]\nBackground=install.pcx\n",
                    {{"install.pcx", corpus_file("background_800x600.pcx")},
                     {"font1.fon", corpus_file("font_cut_short.fon")}});
    // The run uses a background of the wrong size and a cut-short font1.fon, yet it must still
    // succeed.
    ProgramResult run = m.run_silent();
    EXPECT_EQ(run.status, 0) << run.output;
    // The file lands in DefaultDirectory \GAMES\DAMAGE on drive C, so the whole installation ran.
    EXPECT_TRUE(fs::is_regular_file(m.root + "/drives/c/GAMES/DAMAGE/game.exe"));
}

TEST(MediumCheck, ASoundMediumWithEveryPictureNamedReachesThePanel) {
    std::string background = sound_background();
    // Names three backgrounds, two progress pictures of the same size, and a pointer picture that
    // is absent from the database.
    DamagedMedium m("[Install]\nBackground=install.pcx\n[Installing]\nBackground=install.pcx\n"
                    "ProgressEmpty=empty.pcx\nProgressFull=full.pcx\n[AllDone]\nBackground=install.pcx\n"
                    "[Startup]\nMouse=missing.pcx\n",
                    {{"install.pcx", background},
                     {"empty.pcx", corpus_file("progress_300x20.pcx")},
                     {"full.pcx", corpus_file("progress_300x20.pcx")}});
    ProgramResult run = m.run_on_screen();
    // Status 0 means the start-up checks passed and the script's Escape closed the panel.
    EXPECT_EQ(run.status, 0) << "a missing pointer picture leaves the built-in arrow\n" << run.output;
}

} // namespace
