// The product check: a clean product gives nothing, each mistake gives its file, line and
// exit status, the reference page agrees with the table of keys, and the demo passes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include "app/settings_keys.h"
#include "tools/product_check.h"

namespace fs = std::filesystem;

namespace {

// Reads the whole file as raw bytes; a file that cannot be opened yields an empty string, which
// the callers would then treat as empty text.
std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The parent folders are created first, so a path such as "lists/one.lst" can be written into a
// fresh folder; binary mode keeps each "\n" byte for byte.
void write_file(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// A product folder made from the demo's pictures, fonts and uninstaller with small settings
// and lists that the test then spoils one mistake at a time.
struct ProductCheck : testing::Test {
    fs::path dir;
    void SetUp() override {
        // The process id and the test name make the folder unique per test and per test process,
        // and removing it first clears whatever an interrupted earlier run left behind.
        dir = fs::temp_directory_path() / ("product_check_" + std::to_string(getpid()) + "_" +
                                           testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        // These are the demo's built assets; the pictures, fonts and colour table are the ones the
        // settings below name, and qvuninst.exe is the uninstaller that the check expects to find.
        fs::path assets = fs::path(DEMO_BUILD_DIR) / "database";
        for (const char* name : {"color.pal", "font0.fon", "font1.fon", "font0.aaf", "install.pcx", "installing.pcx",
                                 "alldone.pcx", "progress_empty.pcx", "progress_full.pcx", "cursor.pcx",
                                 "qvuninst.exe"})
            fs::copy_file(assets / name, dir / name);
        // game.exe is 4 bytes and readme.txt is 7, so the files in the list total 11 bytes;
        // run.exe is the program that [End] Run names.
        write_file(dir / "files/game.exe", "game");
        write_file(dir / "files/readme.txt", "read me");
        write_file(dir / "run.exe", "x");
        // `s=100` is above the 11 bytes that the two `f=` lines copy, so the clean folder raises
        // no disk-space finding; a size below that total raises one in
        // ListLinesAreCheckedAgainstTheMedium.
        write_file(dir / "lists/one.lst", "s=100\nd=data\nf=files\\game.exe game.exe\nf=files\\readme.txt readme.txt\n");
        write_file(dir / "setup.ini", settings());
    }
    void TearDown() override { fs::remove_all(dir); }
    static std::string settings() {
        return "[Startup]\nFont=0\nTextColor=white\nMouse=cursor.pcx\n"
               "[Install]\nTitle=Game\nTitleFont=100\nBackground=install.pcx\nDefaultDirectory=\\GAMES\\GAME\n"
               "InstallTypes=One\n"
               "[One]\nList=lists\\one.lst\nFullName=One (%.2f MB)\n"
               "[Installing]\nBackground=installing.pcx\nProgressEmpty=progress_empty.pcx\nProgressFull=progress_full.pcx\n"
               "[Shortcuts]\nFolder=Maker\nProductTitle=Game\nProductExe=game.exe\nReadme=Read me\nReadmeFile=readme.txt\n"
               "[Registry Settings]\nTitle=Game\nCompany=Maker\nExecutable=game.exe\nVersion=1\n"
               "[AllDone]\nBackground=alldone.pcx\nMessage=Done.\n"
               "[End]\nRun=run.exe %destdir%\n" +
               strings();
    }
    static std::string strings() {
        std::string text = "[Strings]\n";
        // Writes one line for every key of section Strings that is marked SETTING_WANTED. Keys
        // whose arguments are "ii" get "%d %d" so that their conversions fit, and all others get a
        // plain "Text"; a clean folder therefore has no [Strings] findings.
        for (int i = 0; i < SETTINGS_KEY_COUNT; i++)
            if (std::string(settings_keys[i].section) == "Strings" && settings_keys[i].need == SETTING_WANTED)
                text += std::string(settings_keys[i].key) + "=" + (std::string(settings_keys[i].arguments) == "ii" ? "%d %d" : "Text") + "\n";
        return text;
    }
    // Replaces the first `from` of a file with `to`.
    void change(const char* name, const std::string& from, const std::string& to) {
        std::string text = read_file(dir / name);
        size_t at = text.find(from);
        // An ASSERT inside a helper ends only the helper. The test goes on with the file
        // unchanged, but the failure is recorded together with the text that was not found.
        ASSERT_NE(at, std::string::npos) << from;
        write_file(dir / name, text.replace(at, from.size(), to));
    }
    // The findings as "file-name:line: kind: text" with the folder left out.
    std::vector<std::string> findings() {
        std::vector<std::string> out;
        for (const check_finding& f : product_check_findings(dir.string())) {
            // Paths relative to the product folder with forward slashes let the expectations say
            // "lists/one.lst" whatever the temporary folder and the platform separator are.
            std::string file = fs::path(f.file).lexically_relative(dir).generic_string();
            out.push_back(file + ":" + std::to_string(f.line) + ": " + (f.error ? "error" : "warning") + ": " + f.text);
        }
        return out;
    }
    // Whether one finding starts with `start` and holds `part`.
    bool reports(const std::string& start, const std::string& part) {
        for (const std::string& f : findings())
            if (f.rfind(start, 0) == 0 && f.find(part) != std::string::npos) return true;
        // The non-fatal failure lists every finding, running the check a second time to do so, and
        // the false result then also fails the caller's EXPECT_TRUE.
        ADD_FAILURE() << "no \"" << start << "... " << part << "\" among:\n" << testing::PrintToString(findings());
        return false;
    }
    int instdb_check() {
        // Single quotes keep a folder path that contains spaces as one argument; the output is
        // thrown away because only the exit status matters.
        std::string command = std::string(SETUP_BIN_DIR) + "/instdb check '" + dir.string() + "' > /dev/null";
        // WEXITSTATUS takes the tool's exit code out of the wait status that system returns. The
        // tests expect 0 when there are no findings or only warnings, and 1 when there is any
        // error.
        return WEXITSTATUS(system(command.c_str()));
    }
};

TEST_F(ProductCheck, CleanFolderGivesNothing) {
    EXPECT_EQ(findings(), std::vector<std::string>{});
    EXPECT_EQ(instdb_check(), 0);
}

TEST_F(ProductCheck, SettingsMistakesAreReportedWithTheirLines) {
    change("setup.ini", "InstallTypes=One", "InstallType=One");
    EXPECT_TRUE(reports("setup.ini:10: error:", "unknown key `InstallType` in [Install] (did you mean `InstallTypes`?)"));
    EXPECT_TRUE(reports("setup.ini:5: error:", "`InstallTypes` is missing"));
    EXPECT_EQ(instdb_check(), 1);
    // With InstallTypes restored, the next four mistakes are made together, and each of them must
    // still be reported at its own line in a single pass.
    change("setup.ini", "InstallType=One", "InstallTypes=One");
    change("setup.ini", "TextColor=white", "TextColor=whit");
    change("setup.ini", "TitleFont=100", "TitleFont=105");
    change("setup.ini", "[Shortcuts]", "[Shortcut]");
    change("setup.ini", "Run=run.exe %destdir%", "Run=run.exe %destdr%");
    EXPECT_TRUE(reports("setup.ini:3: error:", "`whit` is not a colour name (did you mean `white`?)"));
    // Only font0.aaf is copied into the folder, so TitleFont=100 passes, while 105 names a font
    // file that the folder lacks.
    EXPECT_TRUE(reports("setup.ini:7: error:", "font 105 needs font5.aaf"));
    EXPECT_TRUE(reports("setup.ini:18: error:", "unknown section [Shortcut] (did you mean `Shortcuts`?)"));
    EXPECT_TRUE(reports("setup.ini:1: error:", "`Folder` is missing from [Shortcuts]"));
    EXPECT_TRUE(reports("setup.ini:33: error:", "unknown macro `%destdr%` (did you mean `%destdir%`?)"));
    // With the macro gone, the program that Run names must itself exist in the folder.
    change("setup.ini", "Run=run.exe %destdr%", "Run=gone.exe");
    EXPECT_TRUE(reports("setup.ini:33: error:", "`gone.exe` (Run) is not on the medium"));
}

TEST_F(ProductCheck, MissingTextsAndPlaceholdersAreWarnings) {
    change("setup.ini", "ButtonNext=Text\n", "");
    EXPECT_EQ(findings(), std::vector<std::string>{"setup.ini:34: warning: `ButtonNext` is missing from [Strings]: the "
                                                   "installer would show `ButtonNext` instead of a text"});
    EXPECT_EQ(instdb_check(), 0);
    change("setup.ini", "ErrSpawn=Text", "ErrSpawn=Error %s");
    EXPECT_TRUE(reports("setup.ini:", "`ErrSpawn` has a conversion that does not suit its arguments (is)"));
}

TEST_F(ProductCheck, InstallTypesNeedTheirSectionAndList) {
    // "One,Two,," splits into four entries, and the check counts them from 1: `Two` has no
    // section, and entry 3 is empty.
    change("setup.ini", "InstallTypes=One", "InstallTypes=One,Two,,");
    EXPECT_TRUE(reports("setup.ini:10: error:", "install type `Two` has no section [Two]"));
    EXPECT_TRUE(reports("setup.ini:10: error:", "install type 3 of 4 in `InstallTypes` has no name"));
    change("setup.ini", "InstallTypes=One,Two,,", "InstallTypes=One");
    change("setup.ini", "List=lists\\one.lst", "List=lists\\none.lst");
    EXPECT_TRUE(reports("setup.ini:12: error:", "the file list `lists\\none.lst` of `One` is not in the install database"));
    change("setup.ini", "List=lists\\none.lst\n", "");
    EXPECT_TRUE(reports("setup.ini:11: error:", "install type `One` has no `List`"));
}

TEST_F(ProductCheck, ListLinesAreCheckedAgainstTheMedium) {
    change("setup.ini", "DefaultDirectory=\\GAMES\\GAME", "DefaultDirectory=\\GAMES\\GAME\\" + std::string(30, 'd'));
    write_file(dir / "lists/one.lst",
               "s=1\n"                                  // 1: smaller than the files
               "x=what\n"                               // 2
               "f=files\\gone.txt gone.txt\n"           // 3
               "f=files folder\n"                       // 4
               "f=files\\game.exe game.exe\n"           // 5
               "f=files\\readme.txt GAME.EXE\n"         // 6: same destination by letter case
               "f=files\\game.exe game.exe\n"           // 7: duplicate
               "f=files\\readme.txt a|b\n"              // 8
               "d=CON\n"                                // 9
               "f=files\\readme.txt " + std::string(230, 'n') + "\n" // 10
               "f=files\\*.txt docs\\\n"                // 11
               "f=\"files\\readme.txt readme.txt\n"     // 12
               "f=files\\readme.txt readme.txt\n");
    EXPECT_TRUE(reports("lists/one.lst:1: error:", "the disk could fill"));
    EXPECT_TRUE(reports("lists/one.lst:2: error:", "unknown kind of line"));
    EXPECT_TRUE(reports("lists/one.lst:3: error:", "`files\\gone.txt` is not on the medium"));
    EXPECT_TRUE(reports("lists/one.lst:4: error:", "`files` is a folder, not a file"));
    EXPECT_TRUE(reports("lists/one.lst:6: error:", "two files go to `GAME.EXE`: this one and the one of line 5"));
    EXPECT_TRUE(reports("lists/one.lst:7: warning:", "listed twice"));
    EXPECT_TRUE(reports("lists/one.lst:8: error:", "destination `a|b`: the system refuses it"));
    EXPECT_TRUE(reports("lists/one.lst:9: error:", "folder `CON`: the system refuses it"));
    EXPECT_TRUE(reports("lists/one.lst:10: error:", "paths hold 259"));
    EXPECT_TRUE(reports("lists/one.lst:11: warning:", "not expanded: run instdb build"));
    EXPECT_TRUE(reports("lists/one.lst:12: error:", "a quote is not closed"));
    // Even though some of these findings are warnings, the errors among them make the tool exit
    // with 1.
    EXPECT_EQ(instdb_check(), 1);
}

TEST_F(ProductCheck, ExpandedLinesKeepTheirOrigin) {
    std::vector<check_finding> out;
    list_summary summary;
    // Feeding lines that carry their own file and line imitates an expanded list: a line made from
    // another file must be reported at that file and line, not at the product folder.
    list_context context{dir.string(), "\\GAMES", {}};
    product_check_list({{"s=11", "src/one.lst", 1},
                        {"f=files\\game.exe a.exe", "src/one.lst", 4},
                        {"f=files\\readme.txt A.EXE", "src/one.lst", 4}},
                       context, &summary, &out);
    // The two `f=` lines come from the same source line and their destinations differ only in
    // case, which gives exactly one finding. `s=11` equals the 4 + 7 = 11 bytes of game.exe and
    // readme.txt, so no disk-space finding is added.
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].file, "src/one.lst");
    EXPECT_EQ(out[0].line, 4);
    EXPECT_EQ(summary.real_size, 11u);
}

TEST_F(ProductCheck, PicturesAndFontsGoThroughTheLoaders) {
    // Swapping the two pictures gives the background the progress bar's size, and gives the two
    // progress pictures different sizes, so each error comes from the loader's real dimensions.
    change("setup.ini", "Background=install.pcx", "Background=progress_full.pcx");
    change("setup.ini", "ProgressFull=progress_full.pcx", "ProgressFull=install.pcx");
    change("setup.ini", "[AllDone]\nBackground=alldone.pcx", "[AllDone]\nBackground=gone.pcx");
    change("setup.ini", "Mouse=cursor.pcx", "Mouse=cursor.png");
    EXPECT_TRUE(reports("setup.ini:8: error:", "a background must be 640 x 480"));
    EXPECT_TRUE(reports("setup.ini:17: error:", "the progress bar pictures differ in size"));
    EXPECT_TRUE(reports("setup.ini:30: error:", "gone.pcx cannot be found"));
    EXPECT_TRUE(reports("setup.ini:4: error:", "cursor.png is not a PCX picture"));
    // A picture on another colour table: the palette's first colour changed.
    std::string picture = read_file(dir / "alldone.pcx");
    // In a 256-colour PCX file the last 768 bytes are the palette, so this byte is the red part of
    // entry 0. Flipping one bit of it makes the picture's colour table differ from the product's.
    picture[picture.size() - 768] = char(picture[picture.size() - 768] ^ 0x40);
    write_file(dir / "alldone.pcx", picture);
    // The name is restored so that the loader reaches the altered file instead of stopping at
    // "cannot be found".
    change("setup.ini", "Background=gone.pcx", "Background=alldone.pcx");
    EXPECT_TRUE(reports("setup.ini:30: error:", "alldone.pcx is not on the colour table"));
}

TEST_F(ProductCheck, TextsMustFitTheirPanels) {
    // The 13 written line breaks alone give 14 lines, so the 40 letters followed by 40 spaces
    // account for the fifteenth.
    change("setup.ini", "Message=Done.", "Message=" + std::string(40, 'w') + std::string(40, ' ') + "\\n\\n\\n\\n\\n\\n\\n\\n\\n\\n\\n\\n\\nend");
    EXPECT_TRUE(reports("setup.ini:31: error:", "the closing message takes 15 lines; the completion panel shows 12"));
}

TEST_F(ProductCheck, RegistryAndUninstaller) {
    change("setup.ini", "[Registry Settings]\nTitle=Game\nCompany=Maker\nExecutable=game.exe\nVersion=1\n", "");
    fs::remove(dir / "qvuninst.exe");
    EXPECT_TRUE(reports("setup.ini:5: error:", "[Registry Settings] is missing"));
    EXPECT_TRUE(reports("setup.ini:1: error:", "qvuninst.exe, the uninstaller, is not in the install database"));
    fs::copy_file(fs::path(DEMO_BUILD_DIR) / "database/qvuninst.exe", dir / "qvuninst.exe");
    // With RegisterProduct=0 and the uninstaller back, the folder is clean again even without
    // [Registry Settings].
    change("setup.ini", "InstallTypes=One", "InstallTypes=One\nRegisterProduct=0");
    EXPECT_EQ(findings(), std::vector<std::string>{});
    change("setup.ini", "ProductExe=game.exe", "ProductExe=gmae.exe");
    EXPECT_TRUE(reports("setup.ini:22: error:", "`gmae.exe` (ProductExe) is installed by no file list"));
}

TEST_F(ProductCheck, ClosestNameIsOfferedOnlyForSlips) {
    // "installtype" differs from "InstallTypes" only in case and one missing letter, so it gets a
    // suggestion; "Colour" is near neither name and gets an empty string.
    EXPECT_EQ(product_check_closest("installtype", {"InstallTypes", "Title"}), "InstallTypes");
    EXPECT_EQ(product_check_closest("Colour", {"InstallTypes", "Title"}), "");
}

TEST(SettingsReference, PageAgreesWithTheTable) {
    std::string page = read_file(fs::path(SETUP_SOURCE_DIR) / "docs/settings.md");
    // The page must equal the generated text byte for byte, and the failure message gives the
    // command that rewrites it.
    EXPECT_EQ(page, settings_reference_page()) << "run: instdb settings-doc docs/settings.md";
}

TEST(SettingsReference, DemoMediumPasses) {
    std::vector<check_finding> found = product_check_findings((fs::path(DEMO_BUILD_DIR) / "medium").string());
    // The demo medium must give no findings at all, not even warnings, and each one found is
    // reported on its own.
    for (const check_finding& f : found) ADD_FAILURE() << f.file << ":" << f.line << ": " << f.text;
}

} // namespace
