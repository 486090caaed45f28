// The icons of Windows programs and the desktop entries of a Wine prefix's shortcuts: where an
// entry goes and what it starts, which entries the removal keeps, and the icon images read from
// the program's resources.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <png.h>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "host_fixture.h"
#include "platform/host.h"
#include "platform/pe_icon.h"
#include "platform/png_stored.h"
#include "tests/support/pe_builder.h"

namespace {

bool read_memory(void* user, uint64_t offset, void* out, size_t size) {
    const std::string& bytes = *static_cast<const std::string*>(user);
    if (offset > bytes.size() || size > bytes.size() - offset) return false;
    memcpy(out, bytes.data() + offset, size);
    return true;
}

// The pixels of a PNG file, RGBA, top row first; empty when it cannot be read.
std::vector<uint8_t> rgba_of(const uint8_t* png, size_t size, int* width = nullptr) {
    png_image image = {};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, png, size)) return {};
    image.format = PNG_FORMAT_RGBA;
    std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) return {};
    if (width) *width = int(image.width);
    return pixels;
}

std::string png_file(int side) {
    std::vector<uint8_t> pixels(size_t(side * side * 4), 0x7F);
    size_t length = 0;
    uint8_t* png = png_stored_image(side, side, PNG_STORED_RGBA, pixels.data(), side * 4, nullptr, &length);
    std::string out(reinterpret_cast<char*>(png), length);
    free(png);
    return out;
}

// A program with three images: 32 bits with alpha, 8 bits with a mask, and a PNG.
std::string icon_program() {
    using namespace pe_builder;
    std::string deep = bitmap(2, 2, 32, {1, 2, 3, 255, 4, 5, 6, 128, 7, 8, 9, 0, 10, 11, 12, 255},
                              {0, 0, 0, 0});
    std::string paletted = bitmap(3, 1, 8, {0, 1, 1}, {0, 1, 0}, {0x10, 0x20, 0x30, 0, 0xA0, 0xB0, 0xC0, 0});
    return program({{2, 2, 32, deep}, {3, 1, 8, paletted}, {16, 16, 32, png_file(16)}});
}

TEST(PeIcon, ImagesOfTheFirstGroupBecomePngs) {
    std::string file = icon_program();
    pe_icon_image images[PE_ICON_MAX_IMAGES];
    ASSERT_EQ(pe_icon_extract(read_memory, &file, file.size(), images), 3);

    // Colours come in blue, green, red order; the alpha of 32-bit pixels is kept.
    int width = 0;
    std::vector<uint8_t> deep = rgba_of(images[0].png, images[0].png_size, &width);
    EXPECT_EQ(width, 2);
    EXPECT_EQ(deep, (std::vector<uint8_t>{3, 2, 1, 255, 6, 5, 4, 128, 9, 8, 7, 0, 12, 11, 10, 255}));
    // A paletted image is transparent where its mask says so.
    std::vector<uint8_t> paletted = rgba_of(images[1].png, images[1].png_size, &width);
    EXPECT_EQ(width, 3);
    EXPECT_EQ(paletted, (std::vector<uint8_t>{0x30, 0x20, 0x10, 255, 0xC0, 0xB0, 0xA0, 0, 0xC0, 0xB0, 0xA0, 255}));
    // A PNG image is taken as it is.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(images[2].png), images[2].png_size), png_file(16));
    EXPECT_EQ(images[2].width, 16);
    pe_icon_free(images, 3);
}

TEST(PeIcon, ProgramsWithoutIconsAndDamagedFilesGiveNone) {
    pe_icon_image images[PE_ICON_MAX_IMAGES];
    std::string no_icons = pe_builder::program({});
    std::string text = "not a program at all";
    EXPECT_EQ(pe_icon_extract(read_memory, &no_icons, no_icons.size(), images), 0);
    EXPECT_EQ(pe_icon_extract(read_memory, &text, text.size(), images), 0);
    // Cut anywhere in its resources, a program yields only the images that are whole.
    std::string file = icon_program();
    for (size_t length = 0x200; length < file.size(); length += 7) {
        std::string cut = file.substr(0, length);
        int count = pe_icon_extract(read_memory, &cut, cut.size(), images);
        EXPECT_LE(count, 3);
        pe_icon_free(images, count);
    }
}

// A root made as a Wine prefix, with the desktop's folders in the test's own folder.
class DesktopEntry : public PrefixFixture {
protected:
    void SetUp() override {
        PrefixFixture::SetUp();
        data = host("data");
        setenv("XDG_DATA_HOME", data.c_str(), 1);
        setenv("XDG_CONFIG_HOME", host("config").c_str(), 1);
        host_reg_key key;
        char value[HOST_PATH_MAX] = {};
        ASSERT_EQ(host_reg_open_key(HOST_REG_CURRENT_USER,
                                    "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders",
                                    &key), 0) << host_last_error_text();
        ASSERT_EQ(host_reg_get_string(&key, "Programs", value, sizeof value), 0);
        programs = value;
        // A group and a shortcut named with letters above 127 (Windows-1252).
        group = programs + "\\Lantern \xC9" "dition";
        link = group + "\\Hollow \xFC" "ber.lnk";
        entry = data + "/applications/wine/Programs/Lantern \xC3\x89" "dition/Hollow \xC3\xBC" "ber.desktop";
        ASSERT_EQ(host_make_directory(group.c_str()), 0) << host_last_error_text();
    }
    void TearDown() override {
        unsetenv("XDG_DATA_HOME");
        unsetenv("XDG_CONFIG_HOME");
        PrefixFixture::TearDown();
    }
    void make_program(const std::string& path, const std::string& bytes) {
        host_make_directory("C:\\GAMES");
        host_make_directory("C:\\GAMES\\Hollow");
        FILE* file = host_fopen(path.c_str(), "wb");
        ASSERT_NE(file, nullptr);
        fwrite(bytes.data(), 1, bytes.size(), file);
        fclose(file);
    }
    // The shortcut file and its entry, both starting `target` in C:\GAMES\Hollow.
    void make_shortcut(const char* target) {
        host_shortcut details = {};
        details.target = target;
        details.working_folder = "C:\\GAMES\\Hollow";
        details.description = "Hollow \xFC" "ber";
        ASSERT_EQ(host_create_shortcut(link.c_str(), &details), 0) << host_last_error_text();
        ASSERT_EQ(host_desktop_entry_add(programs.c_str(), link.c_str(), &details), 0)
            << host_last_error_text();
    }
    std::string data, programs, group, link, entry;
};

TEST_F(DesktopEntry, EntryStartsTheProgramThroughWineInItsFolderWithItsIcon) {
    make_program("C:\\GAMES\\Hollow\\game.exe", icon_program());
    make_shortcut("C:\\GAMES\\Hollow\\game.exe");
    std::string text = read_file(entry);
    EXPECT_NE(text.find("\nName=Hollow \xC3\xBC" "ber\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\nExec=env WINEPREFIX=\"" + prefix +
                        "\" wine \"C:\\\\\\\\GAMES\\\\\\\\Hollow\\\\\\\\game.exe\"\n"),
              std::string::npos) << text;
    EXPECT_NE(text.find("\nPath=" + prefix + "/drive_c/GAMES/Hollow\n"), std::string::npos) << text;
    // The icon: one PNG a size, named in the entry.
    size_t icon = text.find("\nIcon=");
    ASSERT_NE(icon, std::string::npos);
    std::string name = text.substr(icon + 6, text.find('\n', icon + 6) - icon - 6);
    EXPECT_NE(name.find("_game.0"), std::string::npos) << name;
    EXPECT_TRUE(exists(data + "/icons/hicolor/2x2/apps/" + name + ".png"));
    EXPECT_TRUE(exists(data + "/icons/hicolor/16x16/apps/" + name + ".png"));
    std::string menu = read_file(host("config") + "/menus/applications-merged/wine-Programs-Lantern \xC3\x89" "dition-Hollow \xC3\xBC" "ber.menu");
    EXPECT_NE(menu.find("<Filename>wine-Programs-Lantern \xC3\x89" "dition-Hollow \xC3\xBC" "ber.desktop</Filename>"),
              std::string::npos) << menu;

    // A program without an icon gets the desktop's generic one.
    make_program("C:\\GAMES\\Hollow\\plain.exe", "plain");
    make_shortcut("C:\\GAMES\\Hollow\\plain.exe");
    EXPECT_NE(read_file(entry).find("\nIcon=application-x-executable\n"), std::string::npos);
}

// A document (a read-me) is opened by Wine's "start" with the program the prefix associates
// with it, and its entry is still known as the installation's.
TEST_F(DesktopEntry, DocumentsOpenThroughWinesStart) {
    make_program("C:\\GAMES\\Hollow\\read me.txt", "read");
    make_shortcut("C:\\GAMES\\Hollow\\read me.txt");
    std::string text = read_file(entry);
    EXPECT_NE(text.find("\nExec=env WINEPREFIX=\"" + prefix +
                        "\" wine start \"C:\\\\\\\\GAMES\\\\\\\\Hollow\\\\\\\\read me.txt\"\n"),
              std::string::npos) << text;
    EXPECT_EQ(text.find("StartupWMClass"), std::string::npos) << text;
    bool kept = true;
    ASSERT_EQ(host_desktop_entry_remove(programs.c_str(), link.c_str(), "C:\\GAMES\\Hollow", &kept), 0);
    EXPECT_FALSE(kept);
    EXPECT_FALSE(exists(entry));
}

TEST_F(DesktopEntry, RemovalTakesOnlyEntriesThatStartTheInstallationsFiles) {
    make_program("C:\\GAMES\\Hollow\\game.exe", icon_program());
    make_shortcut("C:\\GAMES\\Hollow\\game.exe");
    std::string ours = read_file(entry);
    // Another program's entry of the same name now: kept.
    std::string other = ours;
    size_t exec = other.find("GAMES");
    other.replace(exec, 5, "OTHER");
    write_file(entry, other);
    bool kept = false;
    ASSERT_EQ(host_desktop_entry_remove(programs.c_str(), link.c_str(), "C:\\GAMES\\Hollow", &kept), 0);
    EXPECT_TRUE(kept);
    EXPECT_TRUE(exists(entry));

    // Its own entry goes, with its menu file, its icons and the group's folder.
    write_file(entry, ours);
    ASSERT_EQ(host_desktop_entry_remove(programs.c_str(), link.c_str(), "C:\\GAMES\\Hollow", &kept), 0);
    EXPECT_FALSE(kept);
    EXPECT_FALSE(exists(entry));
    EXPECT_FALSE(exists(data + "/applications/wine/Programs/Lantern \xC3\x89" "dition"));
    EXPECT_FALSE(exists(host("config") + "/menus/applications-merged/wine-Programs-Lantern \xC3\x89" "dition-Hollow \xC3\xBC" "ber.menu"));
    size_t icon = ours.find("\nIcon=");
    std::string name = ours.substr(icon + 6, ours.find('\n', icon + 6) - icon - 6);
    EXPECT_FALSE(exists(data + "/icons/hicolor/2x2/apps/" + name + ".png"));
    // Nothing left to remove is no failure.
    EXPECT_EQ(host_desktop_entry_remove(programs.c_str(), link.c_str(), "C:\\GAMES\\Hollow", &kept), 0);
}

TEST_F(DesktopEntry, DeletingTheShortcutTakesItsEntry) {
    make_program("C:\\GAMES\\Hollow\\game.exe", "game");
    make_shortcut("C:\\GAMES\\Hollow\\game.exe");
    ASSERT_TRUE(exists(entry));
    ASSERT_EQ(host_delete_file(link.c_str()), 0) << host_last_error_text();
    EXPECT_FALSE(exists(entry));
}

TEST_F(DesktopEntry, WindowsProgramsStartThroughWineInThePrefix) {
    // A stand-in for Wine that notes what it was asked to start, and in which prefix.
    mkdir(host("bin").c_str(), 0755);
    write_file(host("bin/wine"), "#!/bin/sh\necho \"$WINEPREFIX|$*\" > '" + host("wine.out") + "'\n");
    chmod(host("bin/wine").c_str(), 0755);
    std::string path = getenv("PATH");
    setenv("PATH", (host("bin") + ":" + path).c_str(), 1);
    make_program("C:\\GAMES\\Hollow\\game.exe", pe_builder::program({}));
    // A script named as a Windows program is no Windows program: it starts as it is.
    make_program("C:\\GAMES\\Hollow\\readme.exe", "#!/bin/sh\nexit 7\n");
    host_mark_executable("C:\\GAMES\\Hollow\\readme.exe");
    int status = -1, script = -1;
    int result = host_spawn("C:\\GAMES\\Hollow\\game.exe", "/check \"two words\"", 1, &status);
    int native = host_spawn("C:\\GAMES\\Hollow\\readme.exe", "", 1, &script);
    setenv("PATH", path.c_str(), 1);
    ASSERT_EQ(result, 0) << host_last_error_text();
    EXPECT_EQ(status, 0);
    EXPECT_EQ(read_file(host("wine.out")), prefix + "|" + prefix + "/drive_c/GAMES/Hollow/game.exe /check two words\n");
    EXPECT_EQ(native, 0);
    EXPECT_EQ(script, 7);
}

TEST_F(DesktopEntry, OlderRootLayoutGetsNoEntries) {
    setenv("SETUP_ROOT", root.c_str(), 1);
    setenv("SETUP_ROOT_LAYOUT", "drives", 1);
    host_shortcut details = {};
    details.target = "C:\\GAMES\\game.exe";
    ASSERT_EQ(host_desktop_entry_add("C:\\WINDOWS\\Start Menu\\Programs",
                                     "C:\\WINDOWS\\Start Menu\\Programs\\Game.lnk", &details), 0);
    EXPECT_FALSE(exists(data));
}

} // namespace
