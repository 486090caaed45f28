// A fresh folder and a registry key of its own for every test of the Windows host layer, with
// helpers that make and read files behind the layer's back through the system directly.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "platform/host.h"

class WinHost : public ::testing::Test {
  public:
    static void write_file(const std::string& path, const std::string& bytes);
    static std::string read_file(const std::string& path);
    static bool exists(const std::string& path);

  protected:
    void SetUp() override;
    void TearDown() override;

    // The test's folder ("C:\...\setup-test-<process>-<n>") and a path inside it.
    std::string folder;
    std::string path(const std::string& relative) const { return folder + "\\" + relative; }
    // The test's registry key below HKEY_CURRENT_USER ("Software\SetupHostTest\<process>-<n>").
    std::string key;

  private:
    std::string saved_cwd;
};
