// The services beyond DOS that a member needs: links made along the target
// only, replacing a file or a link but no folder; a file's permission bits
// from its mode less the umask, whatever the file had; a folder's time and
// mode along the target only; a scratch file that no name reaches.
#include <gtest/gtest.h>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "platform/base/program_paths.h"
#include "platform/dos.h"
#include "platform/exact_names.h"
#include "platform/kernel.h"
#include "tests/platform/test_support.h"

namespace {

// Gives each test an output folder inside the scratch folder and an unzip run that is open from
// SetUp to TearDown. A test names its member through Target, which fixes the one path the services
// may then touch; Host gives the same place for direct checks.
class MemberServices : public ::testing::Test {
 protected:
  void SetUp() override {
    ForgetProgramNames();
    // A fixed umask makes the expected permission bits independent of the user's own; TearDown
    // restores it.
    savedMask_ = umask(022);
    out_ = dir_.Join("out");
    ASSERT_EQ(mkdir(out_.c_str(), 0755), 0);
    HostUnzipRunStarts();
  }
  void TearDown() override {
    HostUnzipRunEnds();
    ForgetProgramNames();
    umask(savedMask_);
  }
  // The engine's steps for one member: its name, then its target path.
  std::string Target(const char* stored) {
    // The name must fit with its terminator. HostMemberName gets the buffer itself, and the path
    // is built from what it leaves there.
    char name[262];
    strcpy(name, stored);
    HostMemberName(name, false);
    std::string path = out_ + "\\" + name;
    for (char& c : path) c = c == '/' ? '\\' : c;
    // The second argument is where the member's name begins in the path, after the output folder
    // and one separator. The folder part is given apart from the name because only the latter
    // comes from the member.
    HostUnzipTarget(path.c_str(), out_.size() + 1);
    return path;
  }
  std::string Host(const std::string& name) const { return out_ + "/" + name; }
  ScratchDir dir_;
  std::string out_;
  mode_t savedMask_ = 0;
};

std::string LinkAt(const std::string& path) {
  char target[256];
  // readlink adds no terminator, so the string is built from the returned length. A missing name
  // and a file that is no link both give "(no link)".
  ssize_t n = readlink(path.c_str(), target, sizeof target);
  return n < 0 ? std::string("(no link)") : std::string(target, (size_t)n);
}

TEST_F(MemberServices, ALinkIsMadeAlongTheTargetAndReplacesAFileOrALink) {
  ASSERT_EQ(mkdir(Host("a").c_str(), 0755), 0);
  std::string path = Target("a/lnk");
  ASSERT_EQ(DosMakeLink(path.c_str(), "../x", 4), 0);
  EXPECT_EQ(LinkAt(Host("a/lnk")), "../x");
  ASSERT_EQ(DosMakeLink(path.c_str(), "again", 5), 0);
  EXPECT_EQ(LinkAt(Host("a/lnk")), "again");

  WriteFile(Host("file"), "old");
  // A second hard link to the same file. Its content is still "old" below, which shows that the
  // name was replaced and the shared file not written to.
  ASSERT_EQ(link(Host("file").c_str(), dir_.Join("other name").c_str()), 0);
  path = Target("file");
  ASSERT_EQ(DosMakeLink(path.c_str(), "t", 1), 0);
  EXPECT_EQ(LinkAt(Host("file")), "t");
  EXPECT_EQ(ReadFile(dir_.Join("other name")), "old");
  EXPECT_EQ(ListTree(out_), "a/\na/lnk\nfile\n");  // nothing left beside them
}

TEST_F(MemberServices, ALinkMakesNothingWhereItMayNot) {
  ASSERT_EQ(mkdir(Host("folder").c_str(), 0755), 0);
  WriteFile(Host("read-only"), "kept");
  ASSERT_EQ(chmod(Host("read-only").c_str(), 0444), 0);
  ASSERT_EQ(mkdir(dir_.Join("elsewhere").c_str(), 0755), 0);
  // The link leads out of the output folder, so making "through/lnk" would put something in
  // "elsewhere"; the empty listing below shows that nothing arrived.
  ASSERT_EQ(symlink("../elsewhere", Host("through").c_str()), 0);
  for (const char* name : {"folder", "read-only"}) {
    SCOPED_TRACE(name);
    std::string path = Target(name);
    EXPECT_EQ(DosMakeLink(path.c_str(), "t", 1), DOS_ERROR_ACCESS_DENIED);
    EXPECT_EQ(LinkAt(Host(name)), "(no link)");
  }
  EXPECT_NE(DosMakeLink(Target("through/lnk").c_str(), "t", 1), 0);
  // From here on "member" is the target, so the next two paths are refused because they are not
  // it, one within the output folder and one outside.
  Target("member");
  EXPECT_NE(DosMakeLink((out_ + "\\not the target").c_str(), "t", 1), 0);
  EXPECT_NE(DosMakeLink(dir_.Join("outside").c_str(), "t", 1), 0);
  EXPECT_EQ(ListTree(dir_.Join("elsewhere")), "");
  EXPECT_EQ(LinkAt(dir_.Join("outside")), "(no link)");
  EXPECT_EQ(LinkAt(Host("not the target")), "(no link)");
}

// Columns: the file's mode before, whether the member has a Unix mode, that
// mode, the umask, the bits expected.
struct ModeCase {
  mode_t before;
  bool hasUnixMode;
  WORD unixMode;
  mode_t mask;
  mode_t expected;
};

TEST_F(MemberServices, AFileGetsTheMembersBitsWhateverItHad) {
  // The result is the member's permission bits less the umask, for example 0777 with mask 077
  // gives 0700. Without a Unix mode it starts from 0666, so mask 027 gives 0640.
  const ModeCase cases[] = {
      {0755, true, 0100600, 022, 0600},  // a replaced file does not keep the old mode
      {0600, true, 0100755, 022, 0755},
      {0644, true, 0100777, 077, 0700},
      {0644, true, 0107755, 022, 0755},  // no set-id, no sticky bit
      {0755, false, 0, 022, 0644},       // no mode: that of a new file
      {0600, false, 0, 027, 0640},
  };
  for (const ModeCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.before) + " " + std::to_string(c.unixMode));
    WriteFile(Host("f"), "x");
    ASSERT_EQ(chmod(Host("f").c_str(), c.before), 0);
    HFILE file = 0;
    ASSERT_EQ(DosOpen(Host("f").c_str(), DOS_OPEN_READWRITE, &file), 0);
    // Changed only once the file is open, so the expected bits depend on the mask in force when
    // DosSetFileMode is called. It goes back to 022 before the next row.
    umask(c.mask);
    EXPECT_EQ(DosSetFileMode(file, c.hasUnixMode, c.unixMode), 0);
    umask(022);
    ASSERT_EQ(DosClose(file), 0);
    struct stat info;
    ASSERT_EQ(stat(Host("f").c_str(), &info), 0);
    // 07777 keeps the set-id and sticky bits in the comparison, so a leftover one would show.
    EXPECT_EQ(info.st_mode & 07777, c.expected);
  }
}

TEST_F(MemberServices, AFolderTimeAndModeAlongTheTargetOnly) {
  ASSERT_EQ(mkdir(Host("d").c_str(), 0755), 0);
  ASSERT_EQ(mkdir(Host("other").c_str(), 0755), 0);
  std::string path = Target("d/");
  // Drops the separator that Target made of the final slash; the folder calls get the path without
  // it.
  path.pop_back();
  ASSERT_EQ(DosSetFolderTimeUtc(path.c_str(), 1600000000), 0);
  // 042750 holds the folder type, the set-group-id bit and 0750; just the last part may reach the
  // folder.
  ASSERT_EQ(DosSetFolderMode(path.c_str(), 042750), 0);
  struct stat info;
  ASSERT_EQ(stat(Host("d").c_str(), &info), 0);
  EXPECT_EQ(info.st_mtime, 1600000000);
  EXPECT_EQ(info.st_mode & 07777, 0750u);
  WORD noon = 12 << 11;
  // A DOS date packs the years since 1980 from bit 9, the month from bit 5 and the day below; a
  // DOS time has its hour from bit 11. Together they say 3 February 2001, 12:00.
  WORD day = ((2001 - 1980) << 9) | (2 << 5) | 3;
  ASSERT_EQ(DosSetFolderTime(path.c_str(), noon, day), 0);
  ASSERT_EQ(stat(Host("d").c_str(), &info), 0);
  struct tm local {};
  // tm_year counts from 1900 and tm_mon from 0. The -1 lets mktime work out daylight saving, as a
  // DOS time is local time.
  local.tm_year = 101, local.tm_mon = 1, local.tm_mday = 3, local.tm_hour = 12, local.tm_isdst = -1;
  EXPECT_EQ(info.st_mtime, mktime(&local));

  // An existing folder beside the target, so the refusal is not due to a missing name; its time
  // and mode must stay as they were.
  std::string other = out_ + "\\other";
  EXPECT_NE(DosSetFolderTimeUtc(other.c_str(), 1600000000), 0);
  EXPECT_NE(DosSetFolderMode(other.c_str(), 040700), 0);
  ASSERT_EQ(stat(Host("other").c_str(), &info), 0);
  EXPECT_NE(info.st_mtime, 1600000000);
  EXPECT_EQ(info.st_mode & 07777, 0755u);
}

TEST_F(MemberServices, AScratchFileHasNoName) {
  ScratchDir temporary;
  ScopedEnv tmpdir("TMPDIR", temporary.path().c_str());
  HFILE scratch = 0;
  ASSERT_EQ(DosCreateScratchFile(&scratch), 0);
  std::string data(30000, 'q');
  EXPECT_EQ(_lwrite(scratch, data.data(), (UINT)data.size()), data.size());
  // Listed while the file is open and holds 30000 bytes: it takes up space but shows no name in
  // the folder TMPDIR gives.
  EXPECT_EQ(ListTree(temporary.path()), "");
  // The write left the position at the end, so reading back needs this return to the start.
  EXPECT_EQ(_llseek(scratch, 0, FILE_BEGIN), 0u);
  std::string back(data.size(), '\0');
  EXPECT_EQ(_lread(scratch, &back[0], (UINT)back.size()), back.size());
  EXPECT_TRUE(back == data);
  EXPECT_EQ(_lclose(scratch), 0);
  EXPECT_EQ(ListTree(temporary.path()), "");
}

}  // namespace
