// Shortcut files: every field checked against the published Shell Link layout, and read by a
// standard link reader (lnkinfo) where one is installed.
#include "host_fixture.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/shell_link.h"

namespace {

// Before each test a 1234-byte C:\Games\game.exe is made on the host drive; the file-size check in
// the header expects that size.
class ShellLink : public HostFixture {
protected:
    void SetUp() override {
        HostFixture::SetUp();
        mkdir((drive_c + "/Games").c_str(), 0755);
        write_file(drive_c + "/Games/game.exe", std::string(1234, 'x'));
    }
};

// Reads little-endian fields of a link file, failing the test on any read past its end.
struct reader {
    // The link bytes are held by reference, so they must outlive the reader; at is the read
    // position.
    const std::string& bytes;
    size_t at;
    // Little-endian: bytes 0x34, 0x12 give 0x1234.
    uint32_t u16() {
        uint32_t value = byte(0) | byte(1) << 8;
        at += 2;
        return value;
    }
    uint32_t u32() {
        // The low half is read in its own statement so the two reads happen in order; inside one
        // expression their order would be unspecified.
        uint32_t low = u16();
        return low | u16() << 16;
    }
    uint64_t u64() {
        uint64_t low = u32();
        return low | uint64_t(u32()) << 32;
    }
    // Reads from an absolute offset and leaves at unchanged.
    std::string zero_terminated(size_t offset) {
        EXPECT_LT(offset, bytes.size());
        return std::string(bytes.c_str() + offset);
    }
    // Reads a 16-bit byte count, then that many bytes; the count is checked against the end of the
    // file.
    std::string counted() {
        size_t length = u16();
        EXPECT_LE(at + length, bytes.size());
        std::string text = bytes.substr(at, length);
        at += length;
        return text;
    }
    // Reading past the end fails the test but returns 0, so the checks that follow still run.
    uint32_t byte(size_t offset) {
        EXPECT_LT(at + offset, bytes.size());
        return at + offset < bytes.size() ? uint8_t(bytes[at + offset]) : 0;
    }
};

TEST_F(ShellLink, EveryFieldFollowsThePublishedLayout) {
    // The fields are, in order: target, working folder, description, icon location, icon index and
    // show command.
    host_shortcut link = {"c:\\games\\GAME.EXE", "C:\\Games", "My Game", "C:\\Games\\game.exe", 2,
                          HOST_SHOW_MAXIMIZED};
    ASSERT_EQ(host_shell_init(), 0);
    ASSERT_EQ(host_create_shortcut("C:\\WINDOWS\\Start Menu\\Programs\\My Game.lnk", &link), 0)
        << host_last_error_text();
    std::string bytes = read_file(drive_c + "/WINDOWS/Start Menu/Programs/My Game.lnk");
    reader r{bytes, 0};

    EXPECT_EQ(r.u32(), SHELL_LINK_HEADER_SIZE);
    // The class identifier fills bytes 4 to 19, and the flags follow at byte 20.
    EXPECT_EQ(bytes.substr(4, 16), std::string(reinterpret_cast<const char*>(SHELL_LINK_CLSID), 16));
    r.at = 20;
    // All four optional parts are given, so all four flags are set.
    EXPECT_EQ(r.u32(), SHELL_LINK_HAS_LINK_INFO | SHELL_LINK_HAS_NAME | SHELL_LINK_HAS_WORKING_DIR |
                           SHELL_LINK_HAS_ICON_LOCATION);
    // The target exists, so its attributes are stored.
    EXPECT_EQ(r.u32(), SHELL_LINK_ATTRIBUTE_ARCHIVE);
    uint64_t created = r.u64(), accessed = r.u64(), written = r.u64();
    // File times count 100-ns steps from 1601: a file written now lies after 2020.
    const uint64_t YEAR_2020 = 132223104000000000ull;
    EXPECT_GT(written, YEAR_2020);
    EXPECT_GT(accessed, YEAR_2020);
    EXPECT_EQ(created, written);
    EXPECT_EQ(r.u32(), 1234u);                        // file size
    EXPECT_EQ(r.u32(), 2u);                           // icon index
    EXPECT_EQ(r.u32(), SHELL_LINK_SHOW_MAXIMIZED);
    EXPECT_EQ(r.u16(), 0u);  // hot key
    EXPECT_EQ(r.u16(), 0u);  // three reserved fields
    EXPECT_EQ(r.u32(), 0u);
    EXPECT_EQ(r.u32(), 0u);
    // The reads above add up to 4 + 16 + 4 + 4 + 3 × 8 + 4 + 4 + 4 + 2 + 2 + 4 + 4 = 76 bytes,
    // 0x4C.
    ASSERT_EQ(r.at, size_t(SHELL_LINK_HEADER_SIZE));

    // Link target information; its offsets count from its own start.
    size_t info = r.at;
    uint32_t info_size = r.u32();
    EXPECT_EQ(r.u32(), SHELL_LINK_INFO_HEADER_SIZE);
    EXPECT_EQ(r.u32(), SHELL_LINK_VOLUME_ID_AND_LOCAL_BASE_PATH);
    uint32_t volume = r.u32(), local_path = r.u32();
    EXPECT_EQ(r.u32(), 0u);                           // no network location
    uint32_t suffix = r.u32();
    // The volume block follows the information header directly.
    EXPECT_EQ(volume, SHELL_LINK_INFO_HEADER_SIZE);
    r.at = info + volume;
    uint32_t volume_size = r.u32();
    EXPECT_EQ(r.u32(), SHELL_LINK_DRIVE_FIXED);
    r.u32();                                          // serial number
    // The label offset counts from the volume block; 0x10 is just past its four 32-bit fields,
    // where the empty label sits.
    uint32_t label = r.u32();
    EXPECT_EQ(label, 0x10u);
    EXPECT_EQ(r.zero_terminated(info + volume + label), "");
    EXPECT_EQ(volume + volume_size, local_path);
    // Only the drive letter is raised: c:\games\GAME.EXE is stored as C:\games\GAME.EXE.
    EXPECT_EQ(r.zero_terminated(info + local_path), "C:\\games\\GAME.EXE");
    EXPECT_EQ(r.zero_terminated(info + suffix), "");
    // The suffix is an empty string and holds the information block's last byte.
    EXPECT_EQ(suffix + 1, info_size);

    // String data in the fixed order, then the terminal block and nothing more.
    r.at = info + info_size;
    // Counted strings appear only for flags that are set: description, then working folder, then
    // icon location.
    EXPECT_EQ(r.counted(), "My Game");
    EXPECT_EQ(r.counted(), "C:\\Games");
    EXPECT_EQ(r.counted(), "C:\\Games\\game.exe");
    EXPECT_EQ(r.u32(), 0u);
    EXPECT_EQ(r.at, bytes.size());
    host_shell_exit();
}

// The relative target and the relative link name both resolve against the current folder C:\Games.
// Only the target is given, so only the information flag is set.
TEST_F(ShellLink, OptionalFieldsAreLeftOutAndPathsMadeFull) {
    ASSERT_EQ(host_set_cwd("C:\\Games"), 0);
    host_shortcut link = {"missing.exe", nullptr, nullptr, nullptr, 0, HOST_SHOW_MINIMIZED};
    ASSERT_EQ(host_create_shortcut("plain.lnk", &link), 0) << host_last_error_text();
    std::string bytes = read_file(drive_c + "/Games/plain.lnk");
    reader r{bytes, 20};
    EXPECT_EQ(r.u32(), SHELL_LINK_HAS_LINK_INFO);
    EXPECT_EQ(r.u32(), 0u);  // the target does not exist: no attributes
    // Offset 60 holds the show command; minimized is stored as minimized without activation.
    r.at = 60;
    EXPECT_EQ(r.u32(), SHELL_LINK_SHOW_MIN_NO_ACTIVE);
    // The local path offset is the fifth field of the information block, 16 bytes past its start,
    // and it counts from that start.
    r.at = SHELL_LINK_HEADER_SIZE + 16;
    uint32_t local_path = r.u32();
    EXPECT_EQ(r.zero_terminated(SHELL_LINK_HEADER_SIZE + local_path), "C:\\Games\\missing.exe");

    // A name with characters Windows does not allow makes the save fail.
    EXPECT_EQ(host_create_shortcut("C:\\Games\\What?.lnk", &link), -1);
    EXPECT_EQ(host_last_error(), HOST_ERROR_INVALID_NAME);
    // The link's folder must exist.
    EXPECT_EQ(host_create_shortcut("C:\\No Folder\\x.lnk", &link), -1);
    // A show command of 5 is refused, and no file is left behind.
    link.show_command = 5;
    EXPECT_EQ(host_create_shortcut("C:\\Games\\x.lnk", &link), -1);
    EXPECT_FALSE(exists(drive_c + "/Games/x.lnk"));
}

TEST_F(ShellLink, TheTargetReadsBackAndAnythingElseIsRefused) {
    // The .. in the target is resolved when the link is made.
    host_shortcut link = {"c:\\games\\..\\Games\\game.exe", "C:\\Games", "Game", "C:\\icon.ico", 2, 0};
    ASSERT_EQ(host_create_shortcut("C:\\Game.lnk", &link), 0);
    char target[HOST_PATH_MAX];
    // The link is found under another case of its name.
    ASSERT_EQ(host_read_shortcut_target("C:\\GAME.LNK", target, sizeof target), 0)
        << host_last_error_text();
    EXPECT_STREQ(target, "C:\\Games\\game.exe");
    char small[8];
    // Eight bytes cannot hold the 17-character target and its terminator.
    EXPECT_EQ(host_read_shortcut_target("C:\\Game.lnk", small, sizeof small), -1);
    EXPECT_EQ(host_last_error(), HOST_ERROR_BUFFER_TOO_SMALL);
    EXPECT_EQ(host_read_shortcut_target("C:\\None.lnk", target, sizeof target), -1);
    EXPECT_EQ(host_last_error(), HOST_ERROR_NOT_FOUND);
    // A file that is not a link is refused as an argument error.
    EXPECT_EQ(host_read_shortcut_target("C:\\Games\\game.exe", target, sizeof target), -1);
    EXPECT_EQ(host_last_error(), HOST_ERROR_INVALID_ARGUMENT);

    // Cut anywhere, the bytes are refused; an item list before the target information is
    // stepped over.
    std::string bytes = read_file(drive_c + "/Game.lnk");
    // Every shorter prefix of the file is tried. None up to 0x4C + 0x1C bytes may be accepted, and
    // any accepted prefix must give the full target.
    for (size_t length = 0; length < bytes.size(); length++) {
        int result = shell_link_read_target(reinterpret_cast<const uint8_t*>(bytes.data()), length,
                                            target, sizeof target);
        if (result == 0) {
            EXPECT_STREQ(target, "C:\\Games\\game.exe") << length;
        }
        EXPECT_TRUE(result == -1 || length > 0x4C + 0x1C) << length;
    }
    std::string listed = bytes;
    // Byte 0x14 is the low byte of the flags. The item list sits right after the header: a 16-bit
    // size of 3, then 3 bytes that the reader steps over.
    listed[0x14] = char(listed[0x14] | SHELL_LINK_HAS_ID_LIST);
    listed.insert(0x4C, std::string("\x03\x00xyz", 5));
    ASSERT_EQ(shell_link_read_target(reinterpret_cast<const uint8_t*>(listed.data()), listed.size(),
                                     target, sizeof target),
              0);
    EXPECT_STREQ(target, "C:\\Games\\game.exe");
    listed.replace(0x4C, 2, "\xff\xff", 2);  // an item list running past the end
    EXPECT_EQ(shell_link_read_target(reinterpret_cast<const uint8_t*>(listed.data()), listed.size(),
                                     target, sizeof target),
              -1);
}

TEST_F(ShellLink, AStandardReaderAcceptsTheLink) {
    // The test is skipped rather than failed when the tool is missing.
    if (system("command -v lnkinfo >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "lnkinfo (Debian package liblnk-utils) is not installed";
    host_shortcut link = {"C:\\Games\\game.exe", "C:\\Games", "My Game", nullptr, 0, 0};
    ASSERT_EQ(host_create_shortcut("C:\\My Game.lnk", &link), 0);
    // Single quotes keep the space in the file name inside one argument.
    std::string command = "lnkinfo '" + drive_c + "/My Game.lnk' 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string output;
    char block[512];
    size_t count;
    while ((count = fread(block, 1, sizeof block, pipe)) > 0) output.append(block, count);
    // A nonzero exit from lnkinfo fails the test and shows its output.
    EXPECT_EQ(pclose(pipe), 0) << output;
    // Each label and value only has to appear somewhere in the output.
    for (const char* expected : {"Local path", "C:\\Games\\game.exe", "Description", "My Game",
                                 "Working directory", "C:\\Games", "File size", "1234"})
        EXPECT_NE(output.find(expected), std::string::npos) << expected << " in\n" << output;
}

TEST(ShellLinkBuild, MeasuresBeforeItWritesAndRefusesSmallBuffers) {
    shell_link_fields fields = {};
    fields.target = "C:\\x.exe";
    // A null buffer of size 0 only measures: the return is the byte count the link needs.
    long length = shell_link_build(&fields, nullptr, 0);
    ASSERT_GT(length, 0);
    std::string buffer(size_t(length), '\0');
    auto* out = reinterpret_cast<uint8_t*>(buffer.data());
    // A buffer one byte short is refused; the exact size writes the same count.
    EXPECT_EQ(shell_link_build(&fields, out, buffer.size() - 1), -1);
    EXPECT_EQ(shell_link_build(&fields, out, buffer.size()), length);
    // 70000 characters do not fit a 16-bit count, so the build is refused.
    std::string long_text(70000, 'd');
    fields.description = long_text.c_str();
    EXPECT_EQ(shell_link_build(&fields, nullptr, 0), -1);
    fields.description = nullptr;
    // With no target the link cannot be built.
    fields.target = nullptr;
    EXPECT_EQ(shell_link_build(&fields, nullptr, 0), -1);
}

} // namespace
