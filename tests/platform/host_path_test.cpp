// Path translation: host paths to Windows form and back, letter case, drive mapping by links,
// and the paths that must be refused.
#include "host_fixture.h"

#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

class HostPath : public HostFixture {
protected:
    std::string windows(const std::string& host_path) {
        char out[HOST_PATH_MAX];
        if (host_to_windows_path(host_path.c_str(), out, sizeof out) != 0) return "(refused)";
        return out;
    }
    std::string native(const std::string& windows_path) {
        char out[4096];
        if (host_from_windows_path(windows_path.c_str(), out, sizeof out) != 0) return "(refused)";
        return out;
    }
    std::string full(const std::string& path) {
        char out[HOST_PATH_MAX];
        if (host_full_path(path.c_str(), out, sizeof out) != 0) return "(refused)";
        return out;
    }
};

TEST_F(HostPath, HostPathsGetTheLetterOfTheDriveThatHoldsThem) {
    EXPECT_EQ(windows(drive_c + "/Games/game.exe"), "C:\\Games\\game.exe");
    EXPECT_EQ(windows(drive_c), "C:\\");
    EXPECT_EQ(windows("/usr/bin"), "Z:\\usr\\bin");
    EXPECT_EQ(windows("/"), "Z:\\");
    // Relative host paths are taken from the current folder, "." and ".." folded.
    ASSERT_EQ(chdir(drive_c.c_str()), 0);
    EXPECT_EQ(windows("cd/./x/../setup"), "C:\\cd\\setup");

    // A drive mapped by a link, even one pointing inside drive C, wins by the longer match.
    mkdir((drive_c + "/media").c_str(), 0755);
    ASSERT_EQ(symlink((drive_c + "/media").c_str(), (root + "/drives/d").c_str()), 0);
    EXPECT_EQ(windows(drive_c + "/media/disk1/setup"), "D:\\disk1\\setup");
    EXPECT_EQ(windows(root + "/drives/d/disk1"), "D:\\disk1");
    EXPECT_EQ(native("d:\\disk1\\setup"), drive_c + "/media/disk1/setup");
}

TEST_F(HostPath, NamesWithoutAWindowsFormAreRefused) {
    EXPECT_EQ(windows("/tmp/a:b"), "(refused)");
    EXPECT_EQ(host_last_error(), HOST_ERROR_INVALID_NAME);
    EXPECT_EQ(windows("/tmp/back\\slash"), "(refused)");
    EXPECT_EQ(windows("/tmp/trailing."), "(refused)");
    char small[6];
    EXPECT_EQ(host_to_windows_path("/usr/bin", small, sizeof small), -1);
    EXPECT_EQ(host_last_error(), HOST_ERROR_BUFFER_TOO_SMALL);
    EXPECT_EQ(windows("/" + std::string(300, 'a')), "(refused)");
}

TEST_F(HostPath, ExistingNamesAreFoundWithoutRegardToCase) {
    mkdir((drive_c + "/Games").c_str(), 0755);
    mkdir((drive_c + "/Games/Data").c_str(), 0755);
    write_file(drive_c + "/Games/Data/file.TXT", "x");
    EXPECT_EQ(native("c:\\GAMES\\data\\FILE.txt"), drive_c + "/Games/Data/file.TXT");
    EXPECT_EQ(native("C:/games/DATA/file.txt"), drive_c + "/Games/Data/file.TXT");
    // Names that do not exist yet keep the case given, also below a missing folder.
    EXPECT_EQ(native("C:\\GAMES\\NewDir\\Sub"), drive_c + "/Games/NewDir/Sub");
    EXPECT_EQ(native("C:\\"), drive_c);
    EXPECT_EQ(native("Z:\\usr"), "/usr");

    // When several names differ only in case, an exact match wins, else the first in order.
    write_file(drive_c + "/Games/README", "1");
    write_file(drive_c + "/Games/readme", "2");
    EXPECT_EQ(native("C:\\Games\\readme"), drive_c + "/Games/readme");
    EXPECT_EQ(native("C:\\Games\\ReadMe"), drive_c + "/Games/README");
}

// The folder searched last is kept in memory; names this process adds go into it, and what
// other programs change there afterwards is seen, case ignored, as before.
TEST_F(HostPath, AKeptFolderListingFollowsTheFolder) {
    mkdir((drive_c + "/Many").c_str(), 0755);
    for (int i = 0; i < 300; i++) {
        FILE* file = host_fopen(("C:\\Many\\File" + std::to_string(i) + ".Dat").c_str(), "wb");
        ASSERT_NE(file, nullptr);
        fclose(file);
    }
    ASSERT_EQ(host_make_directory("C:\\Many\\Sub"), 0);
    EXPECT_EQ(native("C:\\MANY\\FILE7.DAT"), drive_c + "/Many/File7.Dat");
    EXPECT_EQ(native("C:\\many\\file299.dat"), drive_c + "/Many/File299.Dat");
    EXPECT_EQ(native("C:\\many\\SUB"), drive_c + "/Many/Sub");
    EXPECT_EQ(native("C:\\many\\file300.dat"), drive_c + "/Many/file300.dat");

    // Another program's changes: the folder's time moves on (a tick later), and the listing
    // is read again.
    usleep(20000);
    write_file(drive_c + "/Many/Other.TXT", "x");
    unlink((drive_c + "/Many/File8.Dat").c_str());
    EXPECT_EQ(native("C:\\Many\\other.txt"), drive_c + "/Many/Other.TXT");
    EXPECT_EQ(native("C:\\Many\\FILE8.DAT"), drive_c + "/Many/FILE8.DAT");
    EXPECT_EQ(host_path_type("C:\\Many\\file8.dat"), HOST_PATH_NONE);
    // A folder put in the place of the listed one is a new folder.
    std::string old_place = drive_c + "/Many.old";
    ASSERT_EQ(rename((drive_c + "/Many").c_str(), old_place.c_str()), 0);
    mkdir((drive_c + "/Many").c_str(), 0755);
    write_file(drive_c + "/Many/FILE7.DAT", "y");
    EXPECT_EQ(native("C:\\Many\\file7.dat"), drive_c + "/Many/FILE7.DAT");
}

TEST_F(HostPath, FullPathsFoldDotsAndStayOnTheirDrive) {
    mkdir((drive_c + "/Games").c_str(), 0755);
    ASSERT_EQ(host_set_cwd("c:\\games"), 0);
    EXPECT_EQ(full("data\\..\\x"), "C:\\Games\\x");
    EXPECT_EQ(full("\\top\\.\\file"), "C:\\top\\file");
    EXPECT_EQ(full("d:rel"), "D:\\rel");
    EXPECT_EQ(full("C:\\a\\\\b\\"), "C:\\a\\b");
    EXPECT_EQ(full("C:\\a\\.."), "C:\\");

    for (const char* refused : {"C:\\..", "..\\..\\..", "C:\\a\\..\\..\\b", "\\\\server\\share"}) {
        EXPECT_EQ(full(refused), "(refused)") << refused;
        EXPECT_EQ(host_last_error(), HOST_ERROR_INVALID_NAME) << refused;
    }
    for (const char* refused : {"C:\\a<b", "C:\\a?b", "C:\\a|b", "C:\\a\"b", "C:\\a*", "C:\\nul",
                                "C:\\con.txt", "C:\\Com1", "C:\\trail.", "C:\\trail ", "C:\\tab\t",
                                ""})
        EXPECT_EQ(full(refused), "(refused)") << refused;
    EXPECT_EQ(full("C:\\console\\com10\\nul_"), "C:\\console\\com10\\nul_");
}

TEST_F(HostPath, OverlongPathsAreRefusedNotCut) {
    // 259 characters is the longest path; one more is refused, as is a name over 255.
    std::string path = "C:";
    while (path.size() + 11 <= HOST_PATH_MAX - 1) path += "\\" + std::string(10, 'n');
    path += "\\" + std::string(HOST_PATH_MAX - 1 - path.size() - 1, 'e');
    ASSERT_EQ(path.size(), HOST_PATH_MAX - 1);
    EXPECT_EQ(full(path), path);
    EXPECT_EQ(full(path + "x"), "(refused)");
    EXPECT_EQ(host_last_error(), HOST_ERROR_TOO_LONG);
    EXPECT_EQ(full("C:\\" + std::string(256, 'n')), "(refused)");
    EXPECT_EQ(host_last_error(), HOST_ERROR_TOO_LONG);
    // A relative name that makes the full path too long is refused the same way.
    std::string deep = "C:\\" + std::string(200, 'd');
    mkdir((drive_c + "/" + std::string(200, 'd')).c_str(), 0755);
    ASSERT_EQ(host_set_cwd(deep.c_str()), 0);
    EXPECT_EQ(full(std::string(60, 'f')), "(refused)");
    EXPECT_EQ(host_last_error(), HOST_ERROR_TOO_LONG);
    char small[8];
    EXPECT_EQ(host_full_path("C:\\games", small, sizeof small), -1);
    EXPECT_EQ(host_last_error(), HOST_ERROR_BUFFER_TOO_SMALL);
}

TEST_F(HostPath, DrivesComeAndGoWithTheirFolders) {
    EXPECT_EQ(native("Q:\\x"), "(refused)");
    EXPECT_EQ(host_last_error(), HOST_ERROR_INVALID_DRIVE);
    // Once drives/z exists, Z: is that folder and host paths outside every drive have no
    // Windows form.
    mkdir((root + "/drives/z").c_str(), 0755);
    EXPECT_EQ(native("Z:\\usr"), root + "/drives/z/usr");
    EXPECT_EQ(windows("/usr/bin"), "(refused)");
    EXPECT_EQ(windows(drive_c + "/x"), "C:\\x");
}

TEST_F(HostPath, CurrentFolderGoesBothWays) {
    mkdir((drive_c + "/Setup Disk").c_str(), 0755);
    ASSERT_EQ(host_set_cwd("C:\\setup disk"), 0);
    char cwd[HOST_PATH_MAX];
    ASSERT_EQ(host_get_cwd(cwd, sizeof cwd), 0);
    EXPECT_STREQ(cwd, "C:\\Setup Disk");
    EXPECT_EQ(host_set_cwd("C:\\missing"), -1);
    EXPECT_EQ(host_last_error(), HOST_ERROR_NOT_FOUND);
    char small[4];
    EXPECT_EQ(host_get_cwd(small, sizeof small), -1);
}

TEST_F(HostPath, ProgramPathIsAbsoluteAndKeepsTheNameItWasStartedBy) {
    mkdir((drive_c + "/cd").c_str(), 0755);
    write_file(drive_c + "/cd/setup", "#!/bin/sh\n");
    chmod((drive_c + "/cd/setup").c_str(), 0755);
    ASSERT_EQ(symlink((drive_c + "/cd/setup").c_str(), (drive_c + "/install").c_str()), 0);
    ASSERT_EQ(chdir(drive_c.c_str()), 0);
    char program[HOST_PATH_MAX];
    ASSERT_EQ(host_program_path("cd/setup", program, sizeof program), 0);
    EXPECT_STREQ(program, "C:\\cd\\setup");
    ASSERT_EQ(host_program_path("./install", program, sizeof program), 0);
    EXPECT_STREQ(program, "C:\\install");

    // Without a slash the program was found on PATH.
    const char* saved = getenv("PATH");
    std::string old_path = saved ? saved : "";
    setenv("PATH", ("/nonexistent:" + drive_c + "/cd").c_str(), 1);
    ASSERT_EQ(host_program_path("setup", program, sizeof program), 0);
    setenv("PATH", old_path.c_str(), 1);
    EXPECT_STREQ(program, "C:\\cd\\setup");
}

} // namespace

TEST_F(HostPath, NamesAbove127AreUtf8OnTheHost) {
    // "Über Spiel.lnk" in Windows-1252 is a UTF-8 file on the host, and comes back as it was.
    ASSERT_EQ(native("C:\\Spiele\\\xdc" "ber Spiel.lnk"), drive_c + "/Spiele/\xc3\x9c" "ber Spiel.lnk");
    ASSERT_EQ(host_make_directory("C:\\Spiele"), 0) << host_last_error_text();
    FILE* file = host_fopen("C:\\Spiele\\\xdc" "ber Spiel \x80.lnk", "wb");
    ASSERT_NE(file, nullptr) << host_last_error_text();
    fclose(file);
    EXPECT_TRUE(exists(drive_c + "/Spiele/\xc3\x9c" "ber Spiel \xe2\x82\xac.lnk"));
    EXPECT_EQ(windows(drive_c + "/Spiele/\xc3\x9c" "ber Spiel \xe2\x82\xac.lnk"),
              "C:\\Spiele\\\xdc" "ber Spiel \x80.lnk");
    // Letters above 127 match without regard to case too, as Wine matches them.
    EXPECT_EQ(native("C:\\SPIELE\\\xfc" "BER SPIEL \x80.LNK"), drive_c + "/Spiele/\xc3\x9c" "ber Spiel \xe2\x82\xac.lnk");

    std::string listed;
    host_list_directory("C:\\Spiele", [](const char* name, bool, void* user) {
        *static_cast<std::string*>(user) += name;
    }, &listed);
    EXPECT_EQ(listed, "\xdc" "ber Spiel \x80.lnk");
}

TEST_F(HostPath, HostNamesWindows1252CannotHoldAreReported) {
    ASSERT_EQ(mkdir((drive_c + "/\xe4\xb8\xad").c_str(), 0755), 0);
    EXPECT_EQ(windows(drive_c + "/\xe4\xb8\xad"), "(refused)");
    EXPECT_EQ(host_last_error(), HOST_ERROR_INVALID_NAME);
    EXPECT_NE(std::string(host_last_error_text()).find("Windows-1252"), std::string::npos);
    // A name an older version wrote as raw Windows-1252 bytes is still found and read back.
    write_file(drive_c + "/alt\xfc", "x");
    EXPECT_EQ(windows(drive_c + "/alt\xfc"), "C:\\alt\xfc");
    EXPECT_EQ(native("C:\\ALT\xdc"), drive_c + "/alt\xfc");
}
