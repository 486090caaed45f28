// A fresh system root in a temporary folder for every test of the host layer, with helpers
// to make files and read them back on the host side.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "platform/host.h"

class HostFixture : public ::testing::Test {
public:
    // Host-side helpers for files made and checked behind the host layer's back.
    static void write_file(const std::string& path, const std::string& bytes);
    static std::string read_file(const std::string& path);
    static bool exists(const std::string& path);

protected:
    void SetUp() override;
    void TearDown() override;

    // The temporary folder that holds the system root ("<temp>/root") and anything else.
    std::string temp;
    std::string root;
    std::string drive_c;  // root + "/drives/c"

    // A path inside the temporary folder.
    std::string host(const std::string& relative) const;

private:
    std::string saved_cwd;
};

// The same with a system root that the layer makes as a Wine prefix ("<temp>/prefix"), without
// the older layout the other tests ask for.
class PrefixFixture : public HostFixture {
protected:
    void SetUp() override;
    void TearDown() override;

    std::string prefix;
};
