// What a system root holds, for tests that check that an installation undone leaves the
// machine as it found it.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

// The registry files of both layouts of a system root, and the uninstaller's copy in the
// Windows directory of each.
inline const char* const REGISTRY_FILES[] = {"registry.reg", "system.reg", "user.reg"};
inline const char* const SHARED_UNINSTALLERS[] = {"drives/c/WINDOWS/qvuninst.exe",
                                                  "drive_c/windows/qvuninst.exe"};

// Every file and folder below the system root `root` with its contents, the registry among
// them; the lock files carry nothing and are left out. A link is recorded as its target and
// not followed: a prefix's drive Z: is the host's root.
inline std::map<std::string, std::string> machine_snapshot(const std::string& root) {
    std::map<std::string, std::string> files;
    for (auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        std::string name = std::filesystem::relative(entry.path(), root).string();
        if (name == "registry.lock" || name.rfind("locks", 0) == 0) continue;
        if (entry.is_symlink()) {
            files[name] = "link to " + std::filesystem::read_symlink(entry.path()).string();
        } else if (entry.is_directory()) {
            files[name + "/"] = "";
        } else {
            std::ifstream in(entry.path(), std::ios::binary);
            files[name] = std::string(std::istreambuf_iterator<char>(in), {});
        }
    }
    return files;
}

// Expects the machine `after` to be the machine `before` again, but for two things an undone
// installation may leave: the uninstaller's copy in the Windows directory, which serves every
// product, and a registry that came into being with the installation, which must then hold
// none of `names`.
inline void expect_machine_restored(std::map<std::string, std::string> after,
                                    const std::map<std::string, std::string>& before,
                                    const std::vector<std::string>& names,
                                    const std::string& note = "") {
    for (const char* uninstaller : SHARED_UNINSTALLERS)
        after.erase(uninstaller);
    for (const char* registry : REGISTRY_FILES) {
        if (before.count(registry) || !after.count(registry)) continue;
        for (const std::string& name : names)
            EXPECT_EQ(after[registry].find(name), std::string::npos) << name << " " << note;
        after.erase(registry);
    }
    EXPECT_EQ(after, before) << note;
}
