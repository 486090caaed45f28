// The install panel: its layout figures from the font heights, and whole runs of the installer
// on the headless display driven by input scripts, checked on what they leave on the machine.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "app/screens.h"
#include "db/color.h"
#include "tests/app/medium.h"
#include "tests/support/machine_snapshot.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"
#include "tests/wm/screen_fixture.h"
#include "tests/wm/screen_manifest.h"

namespace fs = std::filesystem;

namespace {

// One part of the panel as it is drawn: from `top` to before `bottom`, window rows.
struct Band {
    const char* name;
    int32_t top, bottom;
};

// The panel's parts top to bottom as the panel draws them: texts one line high, the lists and
// the edit box with their three-pixel frames, the buttons 10 pixels above the bottom.
std::vector<Band> panel_bands(const panel_layout& l, int32_t h, int32_t title_h, int32_t types) {
    std::vector<Band> bands = {{"title", l.title_y, l.title_y + title_h}, {"type caption", l.type_caption_y, l.type_caption_y + h}};
    if (types > 1) {
        bands.push_back({"type list", l.type_list_y - 3, l.type_list_y - 3 + l.rows * h + l.rows + 7});
        bands.push_back({"drive caption", l.drive_caption_y, l.drive_caption_y + h});
    } else {
        bands.back().name = "drive caption";
    }
    bands.push_back({"drive list", l.drive_list_y - 3, l.drive_list_y - 3 + 3 * h + 8});
    bands.push_back({"folder caption", l.folder_caption_y, l.folder_caption_y + h});
    bands.push_back({"edit box", l.edit_y - 3, l.edit_y - 3 + h + 6});
    bands.push_back({"buttons", l.height - l.button_height - 10, l.height - 10});
    return bands;
}

TEST(PanelLayout, PartsStackInOrderInsideACentredPanel) {
    for (int32_t h : {8, 12, 15, 20})
        for (int32_t title_h : {h, 2 * h})
            for (int32_t rows = 2; rows <= 7; rows++)
                for (int32_t types : {1, 2, 5}) {
                    panel_layout l = panel_layout_for(h, title_h, rows, types, 30, 45);
                    std::string with = "h " + std::to_string(h) + ", title " + std::to_string(title_h) + ", rows " +
                                       std::to_string(rows) + ", types " + std::to_string(types);
                    std::vector<Band> bands = panel_bands(l, h, title_h, types);
                    EXPECT_GE(bands.front().top, 0) << with;
                    for (size_t i = 0; i < bands.size(); i++) {
                        EXPECT_LT(bands[i].top, bands[i].bottom) << bands[i].name << ", " << with;
                        if (i > 0) {
                            EXPECT_LE(bands[i - 1].bottom, bands[i].top) << bands[i].name << ", " << with;
                        }
                    }
                    EXPECT_LE(bands.back().bottom, l.height) << with;
                    // The type list shows `rows` lines of the font, one pixel apart, inside its frame.
                    if (types > 1) {
                        EXPECT_GE(bands[2].bottom - bands[2].top, rows * (h + 1) + 1) << with;
                    }
                    // The buttons fit beside each other, sized from the longer label.
                    EXPECT_EQ(l.button_width, 45 + 45) << with;
                    EXPECT_LE(2 * l.button_width + 3 * 10, 460) << with;
                    EXPECT_GT(l.button_height, h) << with;
                    // Centred on the screen, halves taken towards zero.
                    EXPECT_EQ(l.x, (640 - 460) / 2) << with;
                    EXPECT_EQ(l.y, (480 - l.height) / 2) << with;
                }
}

TEST(PanelLayout, OneTypeHasNoTypeListAndTheDriveCaptionTakesItsPlace) {
    for (int32_t h : {8, 15}) {
        panel_layout one = panel_layout_for(h, 2 * h, 3, 1, 30, 30), two = panel_layout_for(h, 2 * h, 3, 2, 30, 30);
        EXPECT_EQ(one.drive_caption_y, two.type_caption_y);
        // Everything below moves up by what the type caption and list took, and the panel shrinks by it.
        int32_t taken = two.drive_caption_y - two.type_caption_y;
        EXPECT_EQ(one.drive_list_y, two.drive_list_y - taken);
        EXPECT_EQ(one.edit_y, two.edit_y - taken);
        EXPECT_EQ(one.height, two.height - taken);
    }
}

TEST(PanelLayout, RowsOutsideTwoToSevenBecomeThree) {
    for (int rows : {-1, 0, 1, 8, 100}) {
        panel_layout l = panel_layout_for(8, 8, rows, 5, 10, 10);
        EXPECT_EQ(l.rows, 3) << rows;
        EXPECT_EQ(l.drive_caption_y, l.type_list_y + 3 * 8 + 31) << rows;
    }
    EXPECT_EQ(panel_layout_for(8, 8, 2, 5, 10, 10).rows, 2);
    EXPECT_EQ(panel_layout_for(8, 8, 7, 5, 10, 10).rows, 7);
    // Tall fonts and seven rows make a panel taller than the screen: it starts above it.
    panel_layout tall = panel_layout_for(20, 30, 7, 3, 10, 10);
    EXPECT_EQ(tall.height, 499);
    EXPECT_EQ(tall.y, -9);
}

} // namespace

namespace {

const std::string BIN = SETUP_BIN_DIR;

// A colour table: the 3-3-2 colours (index 0 black, kept for the transparent value) and the
// inverse table made from them.
std::string colour_table_file() {
    uint8_t palette[768], skip[256] = {};
    skip[0] = 1;
    for (int i = 0; i < 256; i++) {
        palette[3 * i] = uint8_t(((i >> 5) & 7) * 255 / 7);
        palette[3 * i + 1] = uint8_t(((i >> 2) & 7) * 255 / 7);
        palette[3 * i + 2] = uint8_t((i & 3) * 255 / 3);
    }
    palette[0] = palette[1] = palette[2] = 0;
    std::vector<uint8_t> inverse(COLOR_INVERSE_SIZE);
    color_build_inverse_brute(palette, skip, inverse.data());
    std::string file;
    for (uint8_t component : palette) file += char(component >> 2);
    return file + std::string(inverse.begin(), inverse.end());
}

// One install type of a test medium: its name and the bytes its list claims.
struct TestType {
    std::string name;
    uint32_t size;
};

// A medium for the screens: settings with `types` (each with a small real file list), the
// test font and colour table, the uninstaller, and a system root with drives C and D.
// `free_space` goes to SETUP_FREE_SPACE; drive Z, the host's own folders where the medium and
// the screen dumps are, is given room for the dumps but for no install type of these tests.
struct PanelMedium {
    TempDir dir;
    std::string root = dir.file("root"), medium = dir.file("medium");
    std::string free_space = "C=500000000,D=300000000";
    std::vector<std::string> type_names;

    explicit PanelMedium(const std::vector<TestType>& types, const std::string& extra = "") {
        std::string names, sections;
        for (const TestType& type : types) {
            names += (names.empty() ? "" : ",") + type.name;
            sections += "[" + type.name + "]\nList=" + type.name + ".lst\nFullName=" + type.name + " (%.0f MB)\n";
            // Each type installs a marker of its own, so that a run shows which type it installed.
            dir.write("db/" + type.name + ".lst", "s=" + std::to_string(type.size) +
                                                   "\r\nd=data\r\nf=files\\game.exe game.exe\r\nf=files\\" +
                                                   type.name + ".mark " + type.name + ".mark\r\n");
            dir.write("medium/files/" + type.name + ".mark", type.name);
            type_names.push_back(type.name);
        }
        dir.write("db/setup.ini",
                  "[Startup]\nTextColor=white\nTextHighlightColor=yellow\nControlHightlightColor=orange\n"
                  "[Install]\nTitle=Panel Test\nDefaultDirectory=\\GAMES\\PANEL\nInstallTypes=" + names +
                  "\n" + extra + "\n" + sections +
                  "[Registry Settings]\nTitle=Panel Test\nCompany=Lantern Games\nExecutable=game.exe\nVersion=1.0\n"
                  "[Shortcuts]\nFolder=Lantern Games\nProductTitle=Panel Test\nProductExe=game.exe\n"
                  "[Strings]\nProgramName=Panel Test Setup\nInstSizeStr=Size\nSelectDriveStr=Drive\n"
                  "SelectDirStr=Folder\nButtonNext=Next\nButtonExit=Exit\nDriveListEntry=%c: %lu MB\n"
                  "ErrNoDrivesFree=No drive has room.\nErrNoDrive=No such drive.\nButtonOK=OK\n");
        dir.write("db/font0.fon", test_font_bytes());
        dir.write("db/color.pal", colour_table_file());
        fs::copy_file(BIN + "/qvuninst", dir.file("db/qvuninst.exe"));
        dir.write("medium/files/game.exe", "game");
        // The testing variant: it takes the free space from SETUP_FREE_SPACE.
        fs::copy_file(BIN + "/setup-testing", medium + "/setup");
        pack();
        fs::create_directories(root + "/drives/c");
        fs::create_directories(root + "/drives/d");
    }

    // Packs the install database from the files in db/ (again, after a test changed them).
    void pack() const {
        ProgramResult packed = run_program(BIN + "/instdb pack '" + medium + "/install.dat' '" + dir.file("db") + "' --method stored");
        EXPECT_EQ(packed.status, 0) << packed.output;
    }
    // Plays `script` to the installer on the headless display.
    ProgramResult play(const std::string& script) const {
        dir.write("medium/session.script", script);
        return run_program("cd '" + medium + "' && SETUP_ROOT='" + root + "' SETUP_FREE_SPACE='" + free_space +
                           ",Z=1100000' ./setup /video=headless /play=session.script");
    }
    // What the installer wrote down beside the picture `name`.bmp that the script dumped: the
    // selected type and drive lines, the folder text and the focused control, one a line.
    std::string state(const std::string& name) const {
        std::string text = medium_test::read_file(medium + "/" + name + ".state");
        std::erase(text, '\r');
        return text;
    }
    std::string drive(char letter, const std::string& path) const {
        return root + "/drives/" + char(tolower(letter)) + "/" + path;
    }
    // The product installed in `folder` of drive `letter`: its file, its log naming the copy,
    // and its uninstall entry pointing at that log.
    void expect_installed(char letter, const std::string& folder, const std::string& why) const {
        std::string place = drive(letter, folder);
        EXPECT_TRUE(fs::is_regular_file(place + "/game.exe")) << why;
        std::string log = medium_test::read_file(place + "/uninst.log");
        std::string windows_folder = std::string(1, letter) + ":\\" + folder;
        std::replace(windows_folder.begin(), windows_folder.end(), '/', '\\');
        EXPECT_NE(log.find("Copied " + windows_folder + "\\game.exe"), std::string::npos) << log;
        std::string registry = medium_test::read_file(root + "/registry.reg");
        EXPECT_NE(registry.find("-f" + escaped(windows_folder) + "\\\\uninst.log"), std::string::npos) << registry;
    }
    // Exactly the marker of install type `type` lies in the installed folder.
    void expect_type(char letter, const std::string& folder, const std::string& type) const {
        for (const std::string& name : type_names)
            EXPECT_EQ(fs::exists(drive(letter, folder) + "/" + name + ".mark"), name == type)
                << name << ".mark, with " << type << " chosen";
    }
    // A path as the registry file writes it, with its backslashes doubled.
    static std::string escaped(const std::string& path) {
        std::string out;
        for (char c : path) out += c == '\\' ? std::string("\\\\") : std::string(1, c);
        return out;
    }
    // The drives' files and folders but the system folders that start-up makes.
    std::map<std::string, std::string> drives() const {
        std::map<std::string, std::string> files = machine_snapshot(root + "/drives");
        std::erase_if(files, [](const auto& entry) { return entry.first.rfind("c/WINDOWS", 0) == 0; });
        return files;
    }
};

// What a script needs after Next: time for the copy, then OK on the completion screen.
const char AFTER_NEXT[] = "wait 3000\nkey Enter\nwait 1000\n";

// Screen positions of the panel's parts for the test font (8 pixels high, 7 per character).
struct PanelPlaces {
    panel_layout layout;
    int types;
    explicit PanelPlaces(int type_count, int rows = 3)
        : layout(panel_layout_for(TEST_FONT_HEIGHT, TEST_FONT_HEIGHT, rows, type_count, 4 * TEST_FONT_ADVANCE,
                                  4 * TEST_FONT_ADVANCE)),
          types(type_count) {}
    std::string at(int x, int y) const {
        return std::to_string(layout.x + x) + " " + std::to_string(layout.y + y);
    }
    std::string type_line(int line) const { return at(150, layout.type_list_y + line * (TEST_FONT_HEIGHT + 1) + 4); }
    std::string drive_line(int line) const { return at(150, layout.drive_list_y + line * (TEST_FONT_HEIGHT + 1) + 4); }
    std::string edit_box() const { return at(200, layout.edit_y + 4); }
    std::string next() const { return at(460 - layout.button_width / 2 - 10, layout.height - layout.button_height / 2 - 10); }
    std::string exit() const { return at(10 + layout.button_width / 2, layout.height - layout.button_height / 2 - 10); }
    std::string types_down() const { return at(377, layout.type_list_y + layout.rows * TEST_FONT_HEIGHT - 2); }
    std::string drives_down() const { return at(377, layout.drive_list_y + 3 * TEST_FONT_HEIGHT - 2); }
};

// Removes the default folder text from the edit box (the cursor starts at its end).
std::string clear_folder() {
    std::string keys;
    for (int i = 0; i < 16; i++) keys += "key Backspace\n";
    return keys;
}

const std::vector<TestType> TWO_TYPES = {{"Small", 1000000}, {"Large", 400000000}};

TEST(PanelRun, ExitEscapeAltXAndAltF4LeaveNothingInstalled) {
    PanelMedium m(TWO_TYPES);
    auto before = m.drives();
    PanelPlaces places(2);
    const std::string quits[] = {
        "wait 500\nkey Escape\n",
        "wait 500\nkey Alt+x\n",
        "wait 500\nkey Alt+F4\n",
        "wait 500\nkey Shift+Tab\nkey Shift+Tab\nkey Enter\n",  // Next, then Exit, pressed
        "wait 500\nclick " + places.exit() + "\n",
    };
    for (const std::string& script : quits) {
        ProgramResult run = m.play(script + "wait 2000\n");
        EXPECT_EQ(run.status, 0) << script << run.output;
        EXPECT_EQ(m.drives(), before) << script;
    }
}

TEST(PanelRun, FontsTooLargeForThePanelEndTheRunAsOneThatCouldNotStart) {
    // A 200-pixel text font: the panel would be taller than the screen, its buttons off it.
    PanelMedium m(TWO_TYPES);
    m.dir.write("db/font0.fon", test_font_bytes(200));
    m.pack();
    auto before = m.drives();
    ProgramResult run = m.play("wait 500\nkey Enter\nwait 500\nkey Enter\nwait 500\n");
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_NE(run.output.find("The install panel does not fit the screen"), std::string::npos) << run.output;
    EXPECT_EQ(m.drives(), before) << "nothing made";
}

// The panel's texts: a type's line shows the room it needs (its size x 1.13, in millions of
// bytes), a drive's line its free room in millions.
TEST(PanelRun, EnterInTheFolderBoxInstallsTheFirstTypeOnTheFirstDrive) {
    PanelMedium m(TWO_TYPES);
    // Three dumps at most: drive Z, where they go, has room for no more.
    ProgramResult run = m.play("wait 500\ndump " + m.medium + "/panel_start.bmp\nkey Tab\nkey Tab\n"
                               "dump tab_tab.bmp\nkey Enter\nwait 3000\ndump done.bmp\nkey Enter\nwait 1000\n");
    EXPECT_EQ(run.status, 0) << run.output;
    const std::string choices = "type: Small (1 MB)\ndrive: C: 500 MB\nfolder: \\GAMES\\PANEL\n";
    EXPECT_EQ(m.state("panel_start"), choices + "focus: TypeList\n");
    EXPECT_EQ(m.state("tab_tab"), choices + "focus: Editbox\n");
    EXPECT_EQ(m.state("done"), "focus: OK\n");
    m.expect_installed('C', "GAMES/PANEL", run.output);
    m.expect_type('C', "GAMES/PANEL", "Small");
    EXPECT_FALSE(fs::exists(m.drive('D', "GAMES")));
    std::string problem = screen_manifest_check("panel_start", m.medium + "/panel_start.bmp");
    EXPECT_TRUE(problem.empty()) << problem;
}

TEST(PanelRun, TheSecondTypeChosenWithTheKeyboardOffersOnlyTheDriveWithRoom) {
    // The large type fits on D only: choosing it refills the drive list with D alone.
    PanelMedium m(TWO_TYPES);
    m.free_space = "C=100000000,D=900000000";
    ProgramResult run = m.play(std::string("wait 500\ndump start.bmp\nkey Down\ndump down.bmp\nkey Tab\nkey Tab\nkey Tab\n"
                                           "key Tab\ndump next.bmp\nkey Enter\n") + AFTER_NEXT);
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(m.state("start"), "type: Small (1 MB)\ndrive: C: 100 MB\nfolder: \\GAMES\\PANEL\nfocus: TypeList\n");
    EXPECT_EQ(m.state("down"), "type: Large (452 MB)\ndrive: D: 900 MB\nfolder: \\GAMES\\PANEL\nfocus: TypeList\n");
    EXPECT_EQ(m.state("next"), "type: Large (452 MB)\ndrive: D: 900 MB\nfolder: \\GAMES\\PANEL\nfocus: Next\n");
    m.expect_installed('D', "GAMES/PANEL", run.output);
    m.expect_type('D', "GAMES/PANEL", "Large");
    EXPECT_FALSE(fs::exists(m.drive('C', "GAMES")));
}

TEST(PanelRun, AFolderTypedIntoTheEditBoxIsTheDestination) {
    PanelMedium m(TWO_TYPES);
    ProgramResult run = m.play("wait 500\nkey Tab\nkey Down\ndump down.bmp\nkey Tab\n" + clear_folder() +
                               "dump cleared.bmp\ntype \\PLAY\\HERE\ndump typed.bmp\nkey Enter\n" + AFTER_NEXT);
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(m.state("down"), "type: Small (1 MB)\ndrive: D: 300 MB\nfolder: \\GAMES\\PANEL\nfocus: DriveList\n");
    EXPECT_EQ(m.state("cleared"), "type: Small (1 MB)\ndrive: D: 300 MB\nfolder: \nfocus: Editbox\n");
    EXPECT_EQ(m.state("typed"), "type: Small (1 MB)\ndrive: D: 300 MB\nfolder: \\PLAY\\HERE\nfocus: Editbox\n");
    m.expect_installed('D', "PLAY/HERE", "the second drive chosen with Down");
    EXPECT_FALSE(fs::exists(m.drive('C', "GAMES")));
    EXPECT_FALSE(fs::exists(m.drive('D', "GAMES")));
}

TEST(PanelRun, ARefusedDestinationKeepsThePanelForTheCorrection) {
    PanelMedium m(TWO_TYPES);
    auto before = m.drives();
    // E: is no drive, D: too small for the type: each refusal is a message (closed with
    // Escape, which the panel does not see); then a good one.
    m.free_space = "C=500000000,D=1000";
    ProgramResult run = m.play("wait 500\nkey Tab\nkey Tab\n" + clear_folder() +
                               "type E:\\GAMES\nkey Enter\nwait 500\nkey Escape\nwait 500\n" + clear_folder() +
                               "type D:\\GAMES\nkey Enter\nwait 500\nkey Escape\nwait 500\n" + clear_folder() +
                               "type C:\\FIXED\nkey Enter\n" + AFTER_NEXT);
    EXPECT_EQ(run.status, 0) << run.output;
    m.expect_installed('C', "FIXED", run.output);
    EXPECT_FALSE(fs::exists(m.drive('D', "GAMES")));
    EXPECT_FALSE(fs::exists(m.root + "/drives/e"));
}

TEST(PanelRun, OneTypeShowsNoTypeListAndStartsOnTheDriveList) {
    PanelMedium m({{"Only", 1000000}});
    PanelPlaces places(1);
    // Down moves the drive list: the focus starts there.
    ProgramResult run = m.play(std::string("wait 500\ndump start.bmp\nkey Down\ndump down.bmp\nkey Tab\nkey Enter\n") + AFTER_NEXT);
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(m.state("start"), "drive: C: 500 MB\nfolder: \\GAMES\\PANEL\nfocus: DriveList\n");
    EXPECT_EQ(m.state("down"), "drive: D: 300 MB\nfolder: \\GAMES\\PANEL\nfocus: DriveList\n");
    m.expect_installed('D', "GAMES/PANEL", run.output);
    // The drive list sits where the type list would be: a click on its second line picks D.
    PanelMedium mouse({{"Only", 1000000}});
    run = mouse.play("wait 500\nclick " + places.drive_line(1) + "\nwait 200\nclick " + places.next() + "\n" +
                     AFTER_NEXT);
    EXPECT_TRUE(fs::is_directory(mouse.drive('D', "GAMES/PANEL"))) << run.output;
}

const std::vector<TestType> FOUR_TYPES = {
    {"Tiny", 1000}, {"Small", 1000000}, {"Medium", 2000000}, {"Huge", 400000000}};

TEST(PanelRun, FourTypesInThreeRowsScrollWithTheArrowButtons) {
    PanelMedium m(FOUR_TYPES, "InstallTypesDisplay=3");
    m.free_space = "C=100000000,D=900000000";
    PanelPlaces places(4);
    std::string down = "click " + places.types_down() + "\nwait 200\n";
    // Three presses of the down arrow reach the fourth type, which fits on D only.
    ProgramResult run = m.play("wait 500\n" + down + down + down + "dump " + m.medium + "/panel_scrolled.bmp\nclick " + places.next() +
                               "\n" + AFTER_NEXT);
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(m.state("panel_scrolled"), "type: Huge (452 MB)\ndrive: D: 900 MB\nfolder: \\GAMES\\PANEL\nfocus: TypeList\n");
    m.expect_installed('D', "GAMES/PANEL", run.output);
    m.expect_type('D', "GAMES/PANEL", "Huge");
    EXPECT_FALSE(fs::exists(m.drive('C', "GAMES")));
    std::string problem = screen_manifest_check("panel_scrolled", m.medium + "/panel_scrolled.bmp");
    EXPECT_TRUE(problem.empty()) << problem;
}

TEST(PanelRun, ThreeDrivesFitTheListAndAFourthBringsTheScrollButtons) {
    PanelMedium m({{"Only", 1000000}});
    PanelPlaces places(1);
    std::string down = "click " + places.drives_down() + "\nwait 200\n";
    // Three drives: the place of the down arrow is plain panel, a click there changes nothing.
    fs::create_directories(m.root + "/drives/e");
    m.free_space = "C=500000000,D=500000000,E=500000000";
    ProgramResult run = m.play("wait 500\n" + down + down + "key Tab\nkey Enter\n" + AFTER_NEXT);
    EXPECT_EQ(run.status, 0) << run.output;
    m.expect_installed('C', "GAMES/PANEL", run.output);
    // Four: three presses of the arrow reach F.
    PanelMedium four({{"Only", 1000000}});
    for (const char* letter : {"e", "f"}) fs::create_directories(four.root + "/drives/" + letter);
    four.free_space = "C=500000000,D=500000000,E=500000000,F=500000000";
    run = four.play("wait 500\n" + down + down + down + "key Tab\nkey Enter\n" + AFTER_NEXT);
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_TRUE(fs::is_directory(four.drive('F', "GAMES/PANEL"))) << run.output;
}

TEST(PanelRun, TheKeyboardAloneDoesEveryStep) {
    PanelMedium m(FOUR_TYPES, "InstallTypesDisplay=2");
    // Third type, second drive, own folder, then Tab to Next and Space.
    ProgramResult run = m.play("wait 500\nkey Down\nkey Down\ndump types.bmp\nkey Tab\nkey Down\nkey Tab\n" + clear_folder() +
                               "type KEYS\ndump typed.bmp\nkey Tab\nkey Tab\ndump next.bmp\nkey Space\n" + AFTER_NEXT);
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(m.state("types"), "type: Medium (2 MB)\ndrive: C: 500 MB\nfolder: \\GAMES\\PANEL\nfocus: TypeList\n");
    EXPECT_EQ(m.state("typed"), "type: Medium (2 MB)\ndrive: D: 300 MB\nfolder: KEYS\nfocus: Editbox\n");
    EXPECT_EQ(m.state("next"), "type: Medium (2 MB)\ndrive: D: 300 MB\nfolder: KEYS\nfocus: Next\n");
    m.expect_installed('D', "KEYS", run.output);
    m.expect_type('D', "KEYS", "Medium");
}

TEST(PanelRun, TheMouseDoesEveryStepButTyping) {
    PanelMedium m(FOUR_TYPES);
    PanelPlaces places(4);
    ProgramResult run = m.play("wait 500\nclick " + places.type_line(2) + "\nwait 200\ndump type.bmp\nclick " +
                               places.drive_line(1) + "\nwait 200\ndump drive.bmp\nclick " + places.edit_box() + "\nwait 200\n" +
                               clear_folder() + "type MOUSE\ndump typed.bmp\nclick " + places.next() + "\n" + AFTER_NEXT);
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(m.state("type"), "type: Medium (2 MB)\ndrive: C: 500 MB\nfolder: \\GAMES\\PANEL\nfocus: TypeList\n");
    EXPECT_EQ(m.state("drive"), "type: Medium (2 MB)\ndrive: D: 300 MB\nfolder: \\GAMES\\PANEL\nfocus: DriveList\n");
    EXPECT_EQ(m.state("typed"), "type: Medium (2 MB)\ndrive: D: 300 MB\nfolder: MOUSE\nfocus: Editbox\n");
    m.expect_installed('D', "MOUSE", run.output);
    m.expect_type('D', "MOUSE", "Medium");
}

TEST(PanelRun, ATypeThatFitsNowhereEmptiesTheDriveListUntilAnotherIsChosen) {
    PanelMedium m(TWO_TYPES, "");
    m.free_space = "C=100000000,D=100000000";
    // Large fits on no drive: Next is refused with a message (closed with Escape). Back on
    // Small, Next goes on.
    ProgramResult run = m.play("wait 500\nkey Down\nwait 200\ndump nowhere.bmp\nkey Shift+Tab\nkey Enter\nwait 500\nkey Escape\n"
                               "wait 200\nkey Tab\nkey Up\nwait 200\ndump back.bmp\nkey Shift+Tab\nkey Enter\n" + std::string(AFTER_NEXT));
    EXPECT_EQ(run.status, 0) << run.output;
    // No drive line is selected while the list is empty.
    EXPECT_EQ(m.state("nowhere"), "type: Large (452 MB)\nfolder: \\GAMES\\PANEL\nfocus: TypeList\n");
    EXPECT_EQ(m.state("back"), "type: Small (1 MB)\ndrive: C: 100 MB\nfolder: \\GAMES\\PANEL\nfocus: TypeList\n");
    m.expect_installed('C', "GAMES/PANEL", run.output);
    m.expect_type('C', "GAMES/PANEL", "Small");
    EXPECT_FALSE(fs::exists(m.drive('D', "GAMES")));
}

TEST(PanelRun, NoDriveWithRoomIsToldOnOpeningAndOnNext) {
    PanelMedium m(TWO_TYPES);
    m.free_space = "C=1000,D=1000";
    auto before = m.drives();
    // The message on opening; Next tells it again; then Exit. Each message is closed with
    // Escape, which the panel does not see.
    ProgramResult run = m.play("wait 500\nkey Escape\nwait 200\nkey Shift+Tab\nkey Enter\nwait 200\n"
                               "dump " + m.medium + "/panel_no_drive.bmp\nkey Escape\nwait 200\nkey Escape\nwait 1000\n");
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(m.drives(), before);
}

} // namespace
