/*
 * Checks that a program can open its own executable by its module name even when the path has
 * characters outside code page 437. The outer test copies the running binary into a folder with
 * such a name and starts the copy with a filter that selects just the disabled test. That test
 * opens the file and checks its first bytes, and the copy's exit status carries the result back.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <fstream>
#include <string>

#include "platform/kernel.h"
#include "platform/keyboard.h"
#include "tests/platform/test_support.h"

namespace {

// Run by OwnFileUnderANameOutsideCodePage437 from a copy of this program.
TEST(SelfFile, DISABLED_OpensItselfByItsModuleName) {
  char oem[262];
  ASSERT_GT(GetModuleFileName(PlatformInstance(), oem, sizeof oem), 0);
  EXPECT_NE(0, GetModuleHandle(oem));
  char ansi[262];
  // The module name comes in OEM characters while _lopen is given ANSI ones, so the name is
  // converted in between.
  OemToAnsi(oem, ansi);
  HFILE self = _lopen(ansi, OF_READ | OF_SHARE_DENY_WRITE);
  ASSERT_NE(HFILE_ERROR, self);
  char magic[4] = {};
  EXPECT_EQ(4u, _lread(self, magic, 4));
  EXPECT_EQ(std::string("\x7F" "ELF"), std::string(magic, 4));
  EXPECT_EQ(0, _lclose(self));
}

TEST(SelfFile, OwnFileUnderANameOutsideCodePage437) {
  char own[PATH_MAX];
  // readlink adds no NUL, so one byte is held back for the one set below.
  ssize_t n = readlink("/proc/self/exe", own, sizeof own - 1);
  ASSERT_GT(n, 0);
  own[n] = '\0';
  ScratchDir dir;
  std::string folder = dir.Join("\u0416\u2592 \u00E9");  // Cyrillic Zhe, a shade, e acute
  ASSERT_EQ(0, mkdir(folder.c_str(), 0755));
  std::string copy = folder + "/setup";
  {
    std::ifstream in(own, std::ios::binary);
    std::ofstream out(copy, std::ios::binary);
    out << in.rdbuf();
  }
  // The stream creates the copy without execute permission, and the shell could not start it.
  ASSERT_EQ(0, chmod(copy.c_str(), 0755));
  std::string command = "'" + copy +
                        "' --gtest_also_run_disabled_tests --gtest_filter=SelfFile.DISABLED_OpensItselfByItsModuleName"
                        " > /dev/null 2>&1";
  int status = std::system(command.c_str());
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

}  // namespace
