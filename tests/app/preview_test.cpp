// setup /preview=FOLDER on the demo medium: a picture of every screen and message box, written
// without installing anything and without making the system root; a broken medium refused
// with the start-up's message and nothing written.
#include <gtest/gtest.h>

#include <png.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "app/settings_keys.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

const std::string BIN = SETUP_BIN_DIR;

// A picture read back: whether it is a palette PNG, its size and its pixels in RGB.
struct png_picture {
    bool palette = false;
    uint32_t width = 0, height = 0;
    std::vector<uint8_t> pixels;
};

png_picture read_png(const std::string& path) {
    png_picture picture;
    png_image image = {};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return picture;
    picture.palette = (image.format & PNG_FORMAT_FLAG_COLORMAP) != 0;
    picture.width = image.width;
    picture.height = image.height;
    image.format = PNG_FORMAT_RGB;
    picture.pixels.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, picture.pixels.data(), 0, nullptr)) picture.pixels.clear();
    png_image_free(&image);
    return picture;
}

std::set<std::string> files_in(const std::string& folder) {
    std::set<std::string> names;
    std::error_code code;
    for (const auto& entry : fs::directory_iterator(folder, code)) names.insert(entry.path().filename().string());
    return names;
}

// The demo medium copied into a folder of its own; SETUP_ROOT names a folder that is not there.
struct Preview : ::testing::Test {
    TempDir dir;
    std::string medium = dir.file("medium"), root = dir.file("root"), out = dir.file("pictures/demo");

    void SetUp() override { fs::copy(DEMO_MEDIUM_DIR, medium, fs::copy_options::recursive); }

    ProgramResult preview(const std::string& options = "") const {
        return run_program("cd '" + dir.path.string() + "' && SETUP_ROOT='" + root + "' '" + medium +
                           "/setup' " + options + " '/preview=" + out + "'");
    }
};

// The messages of "Strings" that are no box on a screen: labels and lines of the screens, the
// system's message boxes and standard error before the screens start, and the follow-up
// programs' failure printed after they are gone. Every other message gets a picture.
const std::set<std::string> NOT_BOXES = {
    "ProgramName", "Loading2", "ErrNoShortcuts", "NoAdminRights", "ErrInitVideo", "ErrInitMem",
    "ErrInitFont", "ErrInitInit", "ErrInitBig", "ErrInitUnknown", "ButtonNext", "ButtonExit",
    "InstSizeStr", "SelectDriveStr", "SelectDirStr", "DriveListEntry", "ErrNoSpace", "ButtonOK",
    "ErrSpawn"};

TEST_F(Preview, DemoMediumGivesEveryScreenAsA640By480PictureAndLeavesTheMachineAlone) {
    // The display asked for is not opened: the pictures are drawn headless.
    ProgramResult run = preview("/video=sdl");
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_FALSE(fs::exists(root)) << "the system root was made";

    std::set<std::string> expected = {"panel-1-typical.png", "panel-2-minimal.png", "panel-3-full.png",
                                      "installing-000.png",  "installing-050.png",  "installing-100.png",
                                      "complete.png",        "index.txt"};
    for (int i = 0; i < SETTINGS_KEY_COUNT; i++) {
        const setting_key& row = settings_keys[i];
        if (std::string(row.section) == "Strings" && !NOT_BOXES.count(row.key))
            expected.insert("message-" + std::string(row.key) + ".png");
    }
    EXPECT_EQ(expected.size(), 8u + 33u);
    EXPECT_EQ(files_in(out), expected);

    // Every picture is named on standard output and in the index, with what it shows.
    std::ifstream index_file(out + "/index.txt");
    std::string index((std::istreambuf_iterator<char>(index_file)), {});
    for (const std::string& name : expected) {
        EXPECT_NE(run.output.find(name), std::string::npos) << name;
        if (name != "index.txt") {
            EXPECT_NE(index.find(name + "\t"), std::string::npos) << name;
        }
    }
    EXPECT_EQ(size_t(std::count(index.begin(), index.end(), '\n')), expected.size() - 1);
    // The types by name, and the messages with the medium's own words and sample arguments.
    EXPECT_NE(index.find("type 2 \"Minimal\" chosen: Minimal, one level ("), std::string::npos) << index;
    EXPECT_NE(index.find("The folder C:\\GAMES\\COURIER cannot be created."), std::string::npos) << index;
    EXPECT_NE(index.find("The file C:\\GAMES\\COURIER\\courier.exe cannot be created."), std::string::npos)
        << index;

    std::vector<png_picture> panels;
    for (const std::string& name : expected) {
        if (name == "index.txt") continue;
        png_picture picture = read_png(out + "/" + name);
        EXPECT_TRUE(picture.palette) << name;
        EXPECT_EQ(picture.pixels.size(), 640u * 480u * 3) << name;
        EXPECT_EQ(picture.width, 640u) << name;
        EXPECT_EQ(picture.height, 480u) << name;
        if (name.rfind("panel-", 0) == 0) panels.push_back(picture);
    }
    // Each type's panel shows its own choice; a message box stands over the panel.
    ASSERT_EQ(panels.size(), 3u);
    EXPECT_TRUE(panels[0].pixels != panels[1].pixels) << "the panels of types 1 and 2 are the same";
    EXPECT_TRUE(panels[1].pixels != panels[2].pixels) << "the panels of types 2 and 3 are the same";
    EXPECT_TRUE(panels[0].pixels != panels[2].pixels) << "the panels of types 1 and 3 are the same";
    EXPECT_TRUE(read_png(out + "/message-ErrNoDrive.png").pixels != panels[0].pixels) << "no message box";
    EXPECT_TRUE(read_png(out + "/installing-000.png").pixels != read_png(out + "/installing-100.png").pixels)
        << "the progress bar does not move";
}

TEST_F(Preview, BrokenMediumFailsAsTheInstallerWouldAndWritesNothing) {
    // A folder that cannot be made is told, and the run fails.
    dir.write("pictures", "a file where the folder would go");
    ProgramResult run = preview();
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.output.find("cannot be made"), std::string::npos) << run.output;
    fs::remove(dir.file("pictures"));
    run = run_program("cd '" + medium + "' && SETUP_ROOT='" + root + "' ./setup /preview=");
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.output.find("/preview needs a folder"), std::string::npos) << run.output;

    // The install database is gone.
    fs::rename(medium + "/install.dat", dir.file("install.dat"));
    run = preview();
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.output.find("Could not open database file 'install.dat'!"), std::string::npos) << run.output;
    EXPECT_FALSE(fs::exists(dir.file("pictures")));
    fs::rename(dir.file("install.dat"), medium + "/install.dat");

    // The install panel's background is not in the database: the start-up check names it.
    fs::copy(DEMO_DATABASE_DIR, dir.file("database"), fs::copy_options::recursive);
    std::string settings_path = dir.file("database/setup.ini");
    std::ifstream in(settings_path, std::ios::binary);
    std::string settings((std::istreambuf_iterator<char>(in)), {});
    in.close();
    size_t at = settings.find("Background=install.pcx");
    ASSERT_NE(at, std::string::npos);
    settings.replace(at, 22, "Background=absent.pcx");
    std::ofstream(settings_path, std::ios::binary) << settings;
    ProgramResult packed =
        run_program("'" + BIN + "/instdb' pack '" + medium + "/install.dat' '" + dir.file("database") + "'");
    ASSERT_EQ(packed.status, 0) << packed.output;
    run = preview();
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.output.find("absent.pcx"), std::string::npos) << run.output;
    EXPECT_FALSE(fs::exists(dir.file("pictures")));
    EXPECT_FALSE(fs::exists(root));
}

} // namespace
