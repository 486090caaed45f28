// Drives offered per install type and the Next action that builds the destination.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/install_log.h"
#include "tests/app/install_machine.h"

namespace fs = std::filesystem;

namespace {

const char SETTINGS[] = R"([Install]
Title=Drive Test
InstallTypes=Tiny,Large,Empty
[Tiny]
List=tiny.lst
[Large]
List=large.lst
[Empty]
List=empty.lst
[Strings]
DriveListEntry=%c: %lu MB
ErrFreeSpace=no room on %c
)";

struct Drives : InstallMachine {
    void SetUp() override {
        InstallMachine::SetUp();
        medium_file("tiny.lst", "s=1000\r\n");
        medium_file("large.lst", "s=100000000\r\n");
        medium_file("empty.lst", "d=nothing\r\n");
    }
    std::vector<std::string> offered(int type) {
        int count = 0;
        char** texts = install_type_drives(type, &count);
        std::vector<std::string> out;
        for (int i = 0; i < count; i++) out.push_back(texts[i]);
        return out;
    }
};

TEST_F(Drives, TypesAreOfferedTheDrivesWithThirteenPercentToSpare) {
    add_drive('C', 113000000);  // exactly enough for Large
    add_drive('D', 112999999);  // one byte short
    add_drive('E', 0);          // full: never listed
    add_drive('F', 5000000000); // beyond 32 bits
    load(SETTINGS);
    EXPECT_EQ(offered(0), (std::vector<std::string>{"C: 113 MB", "D: 112 MB", "F: 5000 MB"}));
    EXPECT_EQ(offered(1), (std::vector<std::string>{"C: 113 MB", "F: 5000 MB"}));
    EXPECT_EQ(offered(2).size(), 3u); // size 0 fits every listed drive
    EXPECT_EQ(install_type_drive_letter(1, 1), 'F');
    EXPECT_EQ(install_type_drive_letter(1, 2), 0);

    char names[DRIVE_SLOTS][3];
    uint64_t free_bytes[DRIVE_SLOTS];
    ASSERT_EQ(list_usable_drives(names, free_bytes), 3);
    EXPECT_STREQ(names[2], "F:");
    EXPECT_EQ(free_bytes[2], 5000000000u);
}

TEST_F(Drives, FolderTextWithOrWithoutBackslashGivesTheSameDestination) {
    add_drive('C', 1000000);
    add_drive('D', 1000000);
    load(SETTINGS);
    accept(0, 1, "\\GAMES\\X");
    EXPECT_STREQ(destination_folder, "D:\\GAMES\\X");
    EXPECT_EQ(screen_status, SCREEN_ADVANCE);
    EXPECT_TRUE(fs::is_directory(root + "/drives/d/GAMES/X"));
    close_install_log();
    accept(0, 1, "GAMES\\Y");
    EXPECT_STREQ(destination_folder, "D:\\GAMES\\Y");
    close_install_log();
}

TEST_F(Drives, TypedDrivesAreCheckedOnTheirOwn) {
    add_drive('C', 200000000);
    add_drive('D', 1000000);
    load(SETTINGS);
    accept(1, 0, "d:\\BIG");   // Large on D: too small, whatever the list says
    EXPECT_EQ(screen_status, SCREEN_RUNNING);
    EXPECT_EQ(g_recording.messages.back(), "no room on d");
    accept(1, 0, "q:\\BIG");   // no such drive
    EXPECT_EQ(g_recording.messages.back(), "ErrNoDrive");
    accept(0, 0, "d:\\SMALL"); // Tiny fits on D:
    EXPECT_EQ(screen_status, SCREEN_ADVANCE);
    EXPECT_STREQ(destination_folder, "d:\\SMALL");
    EXPECT_STREQ(install_log_final_path(), "d:\\SMALL\\uninst.log");
    close_install_log();
    EXPECT_TRUE(fs::exists(root + "/drives/d/SMALL/uninst.log"));
}

TEST_F(Drives, NoDriveWithRoomStopsNext) {
    add_drive('C', 2000); // room for Tiny only
    load(SETTINGS);
    accept(1, 0, "\\GAMES");
    EXPECT_EQ(screen_status, SCREEN_RUNNING);
    EXPECT_EQ(g_recording.messages.back(), "ErrNoDrivesFree");
    EXPECT_EQ(current_install_type, 1);
    // Without a type list the first type is taken.
    accept(-1, 0, "\\GAMES");
    EXPECT_EQ(current_install_type, 0);
    EXPECT_EQ(screen_status, SCREEN_ADVANCE);
    close_install_log();
}

TEST_F(Drives, OverlongDestinationIsRefusedNotCut) {
    add_drive('C', 1000000);
    load(SETTINGS);
    accept(0, 0, std::string(258, 'x'));
    EXPECT_EQ(screen_status, SCREEN_RUNNING);
    EXPECT_EQ(g_recording.messages.back(), "ErrCreateDir");
}

TEST_F(Drives, FifteenTypesAreAcceptedSixteenAreNot) {
    add_drive('C', 1000000);
    std::string names;
    for (int i = 0; i < 15; i++) names += (i ? "," : "") + std::string("T") + std::to_string(i);
    medium_file("setup.ini", "[Install]\nInstallTypes=" + names + "\n");
    ASSERT_EQ(load_setup_settings("setup.ini"), 1);
    EXPECT_EQ(read_install_types(), 1);
    EXPECT_EQ(install_type_count, 15);
    EXPECT_STREQ(install_types[14].name, "T14");
    free_setup_settings();
    medium_file("setup.ini", "[Install]\nInstallTypes=" + names + ",T15\n");
    ASSERT_EQ(load_setup_settings("setup.ini"), 1);
    EXPECT_EQ(read_install_types(), 0);
    EXPECT_EQ(g_recording.messages.back(), "No installation information found in script file!");
}

} // namespace
