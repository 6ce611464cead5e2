/*
 * Checks the translation of DOS paths to host paths and back, and the choice of the current drive.
 * A drive letter finds its host folder through a PACKLY_SFX_DRIVE_ variable, backslashes become
 * slashes, and names pass between the given code page and UTF-8. The selected drive outlasts a
 * single call and decides where a path without a letter is rooted, so a test that changes it has
 * to put C back.
 */
#include "platform/host_path.h"

#include <gtest/gtest.h>

#include "tests/platform/test_support.h"

namespace {

struct PathCase {
  const char* driveC;  // PACKLY_SFX_DRIVE_C, nullptr for unset
  const char* driveD;  // PACKLY_SFX_DRIVE_D, nullptr for unset
  const char* dosPath;
  const char* hostPath;  // nullptr: the drive is unmapped
};

// Relative paths on C stay relative even when C is mapped, whereas "d:f.zip" is rooted in the
// folder of D, which is not the current drive. The trailing slash of "/srv/c/" is not doubled:
// "\\a" gives "/srv/c/a".
const PathCase kPathCases[] = {
    // driveC     driveD        dosPath                 hostPath
    {nullptr, nullptr, "C:\\home\\ann\\out", "/home/ann/out"},
    {nullptr, nullptr, "c:/home/ann/out", "/home/ann/out"},
    {nullptr, nullptr, "\\home\\ann\\out", "/home/ann/out"},
    {nullptr, nullptr, "/home/ann/out", "/home/ann/out"},
    {nullptr, nullptr, "out\\sub/x.txt", "out/sub/x.txt"},
    {nullptr, nullptr, "C:out", "out"},
    {nullptr, nullptr, "C:\\", "/"},
    {nullptr, nullptr, "C:", "."},
    {nullptr, nullptr, "D:\\x", nullptr},
    {nullptr, nullptr, "Z:x", nullptr},
    {"/srv/c", nullptr, "C:\\a\\b", "/srv/c/a/b"},
    {"/srv/c/", nullptr, "\\a", "/srv/c/a"},
    {"/srv/c", nullptr, "rel\\a", "rel/a"},
    {nullptr, "/mnt/d", "D:\\data\\f.zip", "/mnt/d/data/f.zip"},
    {nullptr, "/mnt/d", "d:f.zip", "/mnt/d/f.zip"},
    {nullptr, "/mnt/d", "D:", "/mnt/d"},
    {nullptr, "/mnt/d", "D:\\", "/mnt/d/"},
    {nullptr, "/mnt/d", "E:\\f.zip", nullptr},
    {nullptr, nullptr, "*?.txt", "*?.txt"},
};

TEST(HostPath, MappingTable) {
  for (const PathCase& c : kPathCases) {
    // Both variables are set or unset for every row, so neither the caller's environment nor the
    // row before can change the outcome.
    ScopedEnv driveC("PACKLY_SFX_DRIVE_C", c.driveC);
    ScopedEnv driveD("PACKLY_SFX_DRIVE_D", c.driveD);
    std::string host = "unchanged";
    bool mapped = HostPathFromDos(c.dosPath, CodePage::Oem437, &host);
    if (c.hostPath == nullptr) {
      EXPECT_FALSE(mapped) << c.dosPath;
    } else {
      EXPECT_TRUE(mapped) << c.dosPath;
      EXPECT_EQ(c.hostPath, host) << c.dosPath;
    }
  }
}

TEST(HostPath, NamesReachUtf8FromEitherPage) {
  std::string fromOem;
  std::string fromAnsi;
  ASSERT_TRUE(HostPathFromDos("\\tmp\\M\x81ller.txt", CodePage::Oem437, &fromOem));
  ASSERT_TRUE(HostPathFromDos("\\tmp\\M\xFCller.txt", CodePage::Ansi1252, &fromAnsi));
  EXPECT_EQ("/tmp/M\u00FCller.txt", fromOem);
  EXPECT_EQ(fromOem, fromAnsi);
}

TEST(HostPath, SelectedDriveRootsAbsolutePaths) {
  ScopedEnv driveD("PACKLY_SFX_DRIVE_D", "/mnt/d");
  EXPECT_FALSE(HostSelectDrive('E'));
  // The refused choice of E leaves C selected.
  EXPECT_EQ('C', HostCurrentDrive());
  ASSERT_TRUE(HostSelectDrive('d'));
  std::string host;
  EXPECT_TRUE(HostPathFromDos("\\x", CodePage::Oem437, &host));
  EXPECT_EQ("/mnt/d/x", host);
  EXPECT_TRUE(HostPathFromDos("rel", CodePage::Oem437, &host));
  // Selecting D roots absolute paths only; a relative one still follows the host's current folder.
  EXPECT_EQ("rel", host);
  // A path under the selected drive is written without its letter, one that belongs to another
  // drive with it.
  EXPECT_EQ("\\x", DosPathFromHost("/mnt/d/x", CodePage::Oem437));
  EXPECT_EQ("C:\\home", DosPathFromHost("/home", CodePage::Oem437));
  // Later tests expect paths without a letter to mean C.
  ASSERT_TRUE(HostSelectDrive('C'));
}

TEST(HostPath, HostPathsWrittenTheDosWay) {
  EXPECT_EQ("\\home\\ann\\setup.exe", DosPathFromHost("/home/ann/setup.exe", CodePage::Oem437));
  EXPECT_EQ("\\tmp\\M\x81ller", DosPathFromHost("/tmp/M\u00FCller", CodePage::Oem437));
  EXPECT_EQ("\\tmp\\M\xFCller", DosPathFromHost("/tmp/M\u00FCller", CodePage::Ansi1252));
  ScopedEnv driveC("PACKLY_SFX_DRIVE_C", "/srv/c");
  ScopedEnv driveE("PACKLY_SFX_DRIVE_E", "/mnt/e");
  EXPECT_EQ("\\x\\y", DosPathFromHost("/srv/c/x/y", CodePage::Oem437));
  EXPECT_EQ("\\", DosPathFromHost("/srv/c", CodePage::Oem437));
  EXPECT_EQ("E:\\f", DosPathFromHost("/mnt/e/f", CodePage::Oem437));
  // "/srv/cc" begins with the text "/srv/c" but does not lie in that folder, so a mapping must
  // match whole folder names.
  EXPECT_EQ("\\srv\\cc", DosPathFromHost("/srv/cc", CodePage::Oem437));
}

}  // namespace
