// What the run knows of folders it made or found answers in place of the
// host, and never differently from it: a name the run made is never taken
// for missing, by whatever spelling it is asked for.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <string>
#include <vector>

#include "platform/base/host_folders.h"
#include "platform/dos.h"
#include "platform/host_path.h"
#include "tests/platform/test_support.h"

namespace {

// Columns: what the run makes, in order (a trailing slash: a folder, with
// DosMakeDir; else a file, with DosCreate; "=" in front: the scratch
// folder's absolute path); the path then asked for; whether the run knows it
// is missing without asking the host.
struct KnowledgeCase {
  std::vector<std::string> made;
  std::string asked;
  bool knownMissing;
};

const KnowledgeCase kCases[] = {
    {{"m/"}, "m\\x", true},
    {{"m/", "m/x"}, "m\\x", false},
    {{"m/", "m/X"}, "m\\x", false},                     // one file where letter case does not count
    {{"m/", "m/\x82"}, "m\\\x90", false},                 // e acute made, E acute asked (code page 437)
    {{"m/", "=/m/x"}, "m\\x", false},                   // made by its absolute path
    {{"m/", "m/x"}, "=\\m\\x", false},                  // asked by its absolute path
    {{"=/m/"}, "m/x", true},
    {{"m/"}, "m\\.\\x", true},
    {{"m/"}, "m\\\\x", true},
    {{"m/", "m/n/"}, "m\\n\\..\\x", false},             // ".." is left to the host
    {{"m/", "m/n/"}, "m\\n\\..", false},
    {{"m/", "m/n/", "m/n/../k/", "m/k/z"}, "m\\n\\..\\k\\z", false},
    {{"m/"}, "m\\LONGNA~1.TXT", false},                 // may be a short alias
    {{"m/"}, "m\\x.", false},                           // may lose its dot
    {{"m/"}, "m\\x ", false},
    {{"m/", "m/n/"}, "m\\n", false},
    {{"m/", "m/n/"}, "m\\n\\y", true},
    {{"m/", "m/x~1"}, "m\\y", false},                   // a name it cannot keep: the folder is unknown
    {{}, "old\\x", false},                              // a folder the run found, not made
    {{"old/m/"}, "old\\y", false},
};

std::string Spelled(const std::string& path, const ScratchDir& dir) {
  return path[0] == '=' ? "C:" + dir.path() + path.substr(1) : path;
}

// The answer find-first gives when the host is asked.
WORD HostAnswer(const std::string& hostPath) {
  struct stat info;
  if (stat(hostPath.c_str(), &info) == 0) return 0;
  return errno == ENOENT ? DOS_ERROR_FILE_NOT_FOUND : DOS_ERROR_PATH_NOT_FOUND;
}

TEST(HostFolders, TheRunsKnowledgeAnswersAsTheHostWould) {
  for (const KnowledgeCase& c : kCases) {
    std::string label = c.asked;
    for (const std::string& m : c.made) label = m + " " + label;
    SCOPED_TRACE(label);
    ScratchDir dir;
    ScopedCwd cwd(dir.path());
    HostForgetFolders();
    ASSERT_EQ(0, mkdir(dir.Join("old").c_str(), 0755));
    DOS_FIND found;
    DosSetDta(&found);
    ASSERT_EQ(0, DosFindFirst("old", DOS_ATTR_HIDDEN | DOS_ATTR_DIRECTORY));
    for (const std::string& m : c.made) {
      std::string path = Spelled(m, dir);
      if (path.back() == '/') {
        ASSERT_EQ(0, DosMakeDir(path.substr(0, path.size() - 1).c_str()));
      } else {
        HFILE file = 0;
        ASSERT_EQ(0, DosCreate(path.c_str(), 0, &file));
        DosClose(file);
      }
    }
    std::string asked = Spelled(c.asked, dir);
    std::string hostPath;
    ASSERT_TRUE(HostPathFromDos(asked.c_str(), CodePage::Oem437, &hostPath));
    EXPECT_EQ(c.knownMissing, HostKnownMissing(hostPath));
    EXPECT_EQ(HostAnswer(hostPath), DosFindFirst(asked.c_str(), DOS_ATTR_HIDDEN | DOS_ATTR_DIRECTORY));
    HFILE opened = 0;
    WORD openResult = DosOpen(asked.c_str(), DOS_OPEN_READ, &opened);
    if (openResult == 0) DosClose(opened);
    struct stat info;
    bool isFile = stat(hostPath.c_str(), &info) == 0 && S_ISREG(info.st_mode);
    EXPECT_EQ(isFile, openResult == 0);
    if (!isFile && HostAnswer(hostPath) != 0) {
      EXPECT_EQ(HostAnswer(hostPath), openResult);
    }
    DosSetDta(nullptr);
  }
  HostForgetFolders();
}

// What is known follows each step: a folder found, a folder made, a folder
// entered by DosChangeDir (the same folder by its new relative name), a file
// made there.
TEST(HostFolders, WhatIsKnownFollowsEachStep) {
  ScratchDir dir;
  ScopedCwd cwd(dir.path());
  HostForgetFolders();
  // Each question is asked just before its answer changes, so that nothing
  // is kept too long.
  ASSERT_EQ(0, mkdir(dir.Join("found").c_str(), 0755));
  EXPECT_FALSE(HostKnownFolder("found"));
  DOS_FIND area;
  DosSetDta(&area);
  EXPECT_EQ(0, DosFindFirst("found", DOS_ATTR_DIRECTORY));
  DosSetDta(nullptr);
  EXPECT_TRUE(HostKnownFolder("found"));
  EXPECT_FALSE(HostKnownFolder("told"));
  struct stat told {};
  HostRememberFolderFound("told", told);
  EXPECT_TRUE(HostKnownFolder("told"));
  EXPECT_FALSE(HostKnownMissing("m/f"));
  ASSERT_EQ(0, DosMakeDir("m"));
  EXPECT_TRUE(HostKnownMissing("m/f"));
  EXPECT_FALSE(HostKnownMissing("f"));
  ASSERT_EQ(0, DosChangeDir("m"));
  EXPECT_TRUE(HostKnownMissing("f"));
  HFILE file = 0;
  ASSERT_EQ(0, DosCreate("f", 0, &file));
  DosClose(file);
  EXPECT_FALSE(HostKnownMissing("f"));
  ASSERT_EQ(0, DosChangeDir(("C:" + dir.path()).c_str()));
  EXPECT_FALSE(HostKnownMissing("m/f"));
  EXPECT_TRUE(HostKnownMissing("m/g"));
  HostForgetFolders();
  EXPECT_FALSE(HostKnownMissing("m/g"));
}

}  // namespace
