// Drives offered per install type and the Next action that builds the destination.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/install_log.h"
#include "tests/app/install_machine.h"

namespace fs = std::filesystem;

namespace {

// The %c is replaced by the drive letter as the user typed it, so a lower-case letter stays
// lower-case in the message; "ErrNoDrive" and the other names with no string here come back as
// their keys.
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

// Each type's list gives its size in its s= line. A drive is offered for a type only when it holds
// that size plus 13 %, so Tiny needs 1130 bytes and Large needs 113000000. Empty has no size line.
struct Drives : InstallMachine {
    void SetUp() override {
        InstallMachine::SetUp();
        medium_file("tiny.lst", "s=1000\r\n");
        medium_file("large.lst", "s=100000000\r\n");
        medium_file("empty.lst", "d=nothing\r\n");
    }
    // Copies the texts the session built for one type, in drive order; `count` is set by the call.
    std::vector<std::string> offered(int type) {
        int count = 0;
        char* const* texts = install_type_drives(&session, type, &count);
        std::vector<std::string> out;
        for (int i = 0; i < count; i++) out.push_back(texts[i]);
        return out;
    }
};

TEST_F(Drives, TypesAreOfferedTheDrivesWithThirteenPercentToSpare) {
    // 100000000 plus 13 % is 113000000, so C: qualifies for Large with nothing to spare.
    add_drive('C', 113000000);  // exactly enough for Large
    add_drive('D', 112999999);  // one byte short
    add_drive('E', 0);          // full: never listed
    add_drive('F', 5000000000); // beyond 32 bits
    load(SETTINGS);
    // Megabytes are whole millions of bytes rounded down, so 112999999 shows as 112. Tiny's 1130
    // bytes fit C:, D: and F:, and the full E: is left out.
    EXPECT_EQ(offered(0), (std::vector<std::string>{"C: 113 MB", "D: 112 MB", "F: 5000 MB"}));
    EXPECT_EQ(offered(1), (std::vector<std::string>{"C: 113 MB", "F: 5000 MB"}));
    // Empty's list has no size line, so its need is 0 and every listed drive qualifies.
    EXPECT_EQ(offered(2).size(), 3u); // size 0 fits every listed drive
    // Indexes count within Large's own list, C: then F:. Index 2 is past its end and gives 0.
    EXPECT_EQ(install_type_drive_letter(&session, 1, 1), 'F');
    EXPECT_EQ(install_type_drive_letter(&session, 1, 2), 0);

    // Lists every drive with any free room at all. E: has none, so F: is third, and its 5000000000
    // bytes need the 64-bit count.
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
    // Type Tiny, list entry 1 (D:). The leading backslash is joined to the drive, and Next makes
    // the folder on the host.
    accept(0, 1, "\\GAMES\\X");
    EXPECT_STREQ(session.destination, "D:\\GAMES\\X");
    EXPECT_EQ(session.status, SCREEN_ADVANCE);
    EXPECT_TRUE(fs::is_directory(root + "/drives/d/GAMES/X"));
    // Next opened the installation log in the destination; it is closed before the next accept.
    close_install_log(&session.log);
    accept(0, 1, "GAMES\\Y");
    EXPECT_STREQ(session.destination, "D:\\GAMES\\Y");
    close_install_log(&session.log);
}

TEST_F(Drives, TypedDrivesAreCheckedOnTheirOwn) {
    add_drive('C', 200000000);
    add_drive('D', 1000000);
    load(SETTINGS);
    // The letter typed in the folder wins over the list entry chosen. D: has 1 MB against Large's
    // 113 MB, so it is refused with the letter as typed.
    accept(1, 0, "d:\\BIG");   // Large on D: too small, whatever the list says
    EXPECT_EQ(session.status, SCREEN_RUNNING);
    EXPECT_EQ(g_recording.messages.back(), "no room on d");
    // No drive Q: was added, so the drive is refused.
    accept(1, 0, "q:\\BIG");   // no such drive
    EXPECT_EQ(g_recording.messages.back(), "ErrNoDrive");
    // Tiny's 1130 bytes fit D:'s 1 MB. The accepted destination gets an upper-case letter, and its
    // log is created in it when closed.
    accept(0, 0, "d:\\SMALL"); // Tiny fits on D:
    EXPECT_EQ(session.status, SCREEN_ADVANCE);
    EXPECT_STREQ(session.destination, "D:\\SMALL"); // in its full form
    EXPECT_STREQ(session.log.final_path, "D:\\SMALL\\uninst.log");
    close_install_log(&session.log);
    EXPECT_TRUE(fs::exists(root + "/drives/d/SMALL/uninst.log"));
}

TEST_F(Drives, NoDriveWithRoomStopsNext) {
    // 2000 bytes covers Tiny's 1130 but not Large's 113000000.
    add_drive('C', 2000); // room for Tiny only
    load(SETTINGS);
    accept(1, 0, "\\GAMES");
    EXPECT_EQ(session.status, SCREEN_RUNNING);
    EXPECT_EQ(g_recording.messages.back(), "ErrNoDrivesFree");
    EXPECT_EQ(session.type, 1);
    // Without a type list the first type is taken.
    accept(-1, 0, "\\GAMES");
    // With type -1, the first type is used, and Tiny fits C:.
    EXPECT_EQ(session.type, 0);
    EXPECT_EQ(session.status, SCREEN_ADVANCE);
    close_install_log(&session.log);
}

TEST_F(Drives, OverlongDestinationIsRefusedNotCut) {
    add_drive('C', 1000000);
    load(SETTINGS);
    // 258 characters are refused as a whole rather than cut to fit.
    accept(0, 0, std::string(258, 'x'));
    EXPECT_EQ(session.status, SCREEN_RUNNING);
    EXPECT_EQ(g_recording.messages.back(), "ErrCreateDir");
}

TEST_F(Drives, DestinationsAreCheckedInFullBeforeAnythingIsMade) {
    add_drive('C', 1000000);
    // Adds a 20-character directory name to Tiny's list; with the destination, it sets the longest
    // path the copy will need.
    medium_file("tiny.lst", "s=1000\r\nd=" + std::string(20, 'n') + "\r\n");
    load(std::string(SETTINGS) + "ErrCreateDir=cannot create %s\nErrMovingUninst=in the way: %s\n");
    // OTHER holds another product's log, and file.txt is a plain file; both stand in the way of
    // some destinations.
    fs::create_directories(c("GAMES/OTHER"));
    dir.write("root/drives/c/GAMES/OTHER/uninst.log",
              "Morvantek Uninstaller Version 1.0 (Aug 20 1997)\r\nProgram: Other Product\r\n");
    dir.write("root/drives/c/file.txt", "mine");
    // Every refused destination must leave the machine exactly as this snapshot has it.
    const auto before = snapshot();
    // Refused in turn: a device name, climbs above the root, a trailing dot, a forbidden
    // character, network paths, an empty folder, the drive's root, a file, and a path below a
    // file. Then come lengths: "C:\" and 236 letters plus "\" and the 20-letter name come to 260,
    // one more than the 235-letter case accepted below.
    struct {
        std::string folder;
        std::string message;
    } refused[] = {
        {"C:\\GAMES\\CON", "cannot create C:\\GAMES\\CON"},
        {"C:\\..\\..\\x", "cannot create C:\\..\\..\\x"},
        {"x.", "cannot create C:\\x."},
        {"a|b", "cannot create C:\\a|b"},
        {"\\\\server\\share\\x", "cannot create \\\\server\\share\\x"},
        {"//server/share/x", "cannot create //server/share/x"},
        {"", "cannot create "},
        {"GAMES\\..", "cannot create C:\\GAMES\\.."}, // the drive's root
        {"C:\\file.txt", "cannot create C:\\file.txt"},
        {"C:\\file.txt\\sub", "cannot create C:\\file.txt\\sub"},
        {std::string(258, 'x'), "cannot create " + std::string(258, 'x')},
        // The log would not fit the path buffers, or the list's longest name would not.
        {"\\" + std::string(249, 'l'), "cannot create C:\\" + std::string(249, 'l')},
        {"\\" + std::string(236, 'l'), "cannot create C:\\" + std::string(236, 'l')},
        {"\\GAMES\\OTHER", "in the way: C:\\GAMES\\OTHER\\uninst.log"},
    };
    for (const auto& r : refused) {
        accept(0, 0, r.folder);
        EXPECT_EQ(session.status, SCREEN_RUNNING) << r.folder;
        EXPECT_EQ(g_recording.messages.back(), r.message) << r.folder;
        EXPECT_EQ(snapshot(), before) << r.folder;
    }
    // What fits is accepted, in its full Windows form.
    accept(0, 0, "\\" + std::string(235, 'l')); // 259 characters with the longest name
    EXPECT_EQ(session.status, SCREEN_ADVANCE);
    close_install_log(&session.log);
    // Forward slashes, a lower-case letter, "." and a trailing slash all reduce to the same
    // backslashed form.
    accept(0, 0, "c:/GAMES/./Slashes/");
    EXPECT_EQ(session.status, SCREEN_ADVANCE);
    EXPECT_STREQ(session.destination, "C:\\GAMES\\Slashes");
    close_install_log(&session.log);
    // A log of this very product is no obstacle: that is installing it again.
    dir.write("root/drives/c/GAMES/OTHER/uninst.log",
              "Morvantek Uninstaller Version 1.0 (Aug 20 1997)\r\nProgram: Drive Test\r\n");
    // The log there now names this product, "Drive Test", so it counts as a reinstall.
    accept(0, 0, "\\GAMES\\OTHER");
    EXPECT_EQ(session.status, SCREEN_ADVANCE);
    close_install_log(&session.log);
}

TEST_F(Drives, ATypeNameLongerThanItsRecordIsRefused) {
    add_drive('C', 1000000);
    // A name one character shorter is accepted further down, and the message puts the limit at 63
    // characters.
    std::string name(INSTALL_TYPE_NAME_SIZE, 't');
    medium_file("setup.ini", "[Install]\nInstallTypes=Short," + name + "\n[" + name + "]\nList=x.lst\n");
    // The settings are loaded into a shared store and handed to the session; they are freed before
    // the file is loaded again.
    ASSERT_EQ(load_setup_settings("setup.ini"), 1);
    session.settings = setup_settings();
    EXPECT_EQ(read_install_types(&session), 0);
    EXPECT_EQ(g_recording.messages.back(),
              "The install type name '" + name + "' is longer than 63 characters.");
    free_setup_settings();
    medium_file("setup.ini", "[Install]\nInstallTypes=" + name.substr(1) + "\n");
    ASSERT_EQ(load_setup_settings("setup.ini"), 1);
    session.settings = setup_settings();
    EXPECT_EQ(read_install_types(&session), 1);
    EXPECT_EQ(session.types[0].name, name.substr(1));
}

TEST_F(Drives, TheHostsOwnRootIsNeverOfferedUnlessTheRootMapsZ) {
    // Z: stands for the host's "/", which has room on any machine; C: has none.
    add_drive('C', 1000);
    ASSERT_EQ(host_set_free_space_override('Z', -1), 0);
    load(SETTINGS);
    // C:'s 1000 bytes are below Tiny's 1130, and Z: is not a candidate, so nothing is offered.
    EXPECT_TRUE(offered(0).empty());
    char names[DRIVE_SLOTS][3];
    uint64_t free_bytes[DRIVE_SLOTS];
    // C: still counts as usable because it has some room, even though no type fits on it.
    EXPECT_EQ(list_usable_drives(names, free_bytes), 1);
    EXPECT_STREQ(names[0], "C:");
    char why[256];
    // 1000 × 1.13 is 1130 bytes needed; the largest room found is C:'s 1000.
    describe_missing_room(&session, 0, why, sizeof why);
    EXPECT_STREQ(why, "'Tiny' needs 1130 bytes (its size and 13 % more); the most room found is 1000 bytes, on C:.");
    // A destination typed on Z: is still one the user may choose.
    char full[SETUP_PATH_SIZE], argument[SETUP_PATH_SIZE];
    // nullptr means the destination passed; on a failure, `argument` is printed with it.
    EXPECT_EQ(check_destination(&session, 'C', "Z:\\tmp", full, argument), nullptr) << argument;

    // A Z: the root maps itself is one of its drives.
    add_drive('Z', 500000000);
    // Drive lists are built once at load, so they are released and built again to see the new Z:.
    release_install_types(&session);
    build_drive_lists(&session);
    EXPECT_EQ(offered(0), std::vector<std::string>{"Z: 500 MB"});
}

TEST_F(Drives, DrivesAAndBAreNeverOffered) {
    // A: and B: have room but are never offered; C: is full, which leaves D:.
    add_drive('A', 500000000);
    add_drive('B', 500000000);
    add_drive('C', 0);
    add_drive('D', 500000000);
    load(SETTINGS);
    EXPECT_EQ(offered(0), std::vector<std::string>{"D: 500 MB"});
    char names[DRIVE_SLOTS][3];
    uint64_t free_bytes[DRIVE_SLOTS];
    EXPECT_EQ(list_usable_drives(names, free_bytes), 1);
}

TEST_F(Drives, FifteenTypesAreAcceptedSixteenAreNot) {
    add_drive('C', 1000000);
    std::string names;
    // Builds "T0,T1,…,T14".
    for (int i = 0; i < 15; i++) names += (i ? "," : "") + std::string("T") + std::to_string(i);
    medium_file("setup.ini", "[Install]\nInstallTypes=" + names + "\n");
    ASSERT_EQ(load_setup_settings("setup.ini"), 1);
    session.settings = setup_settings();
    EXPECT_EQ(read_install_types(&session), 1);
    EXPECT_EQ(session.type_count, 15);
    EXPECT_STREQ(session.types[14].name, "T14");
    free_setup_settings();
    medium_file("setup.ini", "[Install]\nInstallTypes=" + names + ",T15\n");
    ASSERT_EQ(load_setup_settings("setup.ini"), 1);
    session.settings = setup_settings();
    // A sixteenth type makes the whole list fail, with the generic "no installation information"
    // message.
    EXPECT_EQ(read_install_types(&session), 0);
    EXPECT_EQ(g_recording.messages.back(), "No installation information found in script file!");
}

} // namespace
