// Directory entries: each makes its folder below the unzip folder, or is
// named and skipped as a file with that name would be; the folders' times
// and modes are set once everything below them is written, however many
// entries there are.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "tests/support/engine_harness.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/zip_writer.h"

namespace {

const uint32_t kMoment = 1600000000;  // 2020-09-13 12:26:40 UTC
const uint16_t kDosDate2001 = ((2001 - 1980) << 9) | (2 << 5) | 3;
const uint16_t kDosTime0405 = (4 << 11) | (5 << 5) | 3;

std::string Dos(std::string path) {
  for (char& c : path) c = c == '/' ? '\\' : c;
  return path;
}

struct Outcome {
  int code;
  std::string error;
  std::string tree;
  std::vector<std::string> skipped;
  uint32_t extracted;
};

Outcome Extract(const ScratchDir& dir, const ZipWriter& zip, const std::string& folder) {
  WriteFile(dir.Join("archive.zip"), zip.Finish());
  StartEngine(dir.Join("archive.zip"));
  strcpy(engine.targetFolder, folder.c_str());
  int code = RunExtractionRecorded();
  Outcome run{code, engineRecord.error, ListTree(dir.Join("out")), engineRecord.skipped, engine.filesExtracted};
  StopEngine();
  return run;
}

struct stat Stat(const std::string& path) {
  struct stat info {};
  EXPECT_EQ(lstat(path.c_str(), &info), 0) << path;
  return info;
}

class FolderEntries : public ::testing::Test {
 protected:
  void SetUp() override { savedMask_ = umask(022); }
  void TearDown() override { umask(savedMask_); }
  mode_t savedMask_ = 0;
};

struct NameCase {
  const char* label;
  std::string name;
  std::string tree;     // below out/
  std::string skipped;  // as the harness records it, "" for none
};

TEST_F(FolderEntries, EachNameMakesItsFolderOrIsNamedAsAFileWouldBe) {
  const std::string longName = std::string(300, 'n') + "/";
  // Columns: label, the entry's name, the tree made below the unzip folder,
  // the skip recorded.
  const NameCase cases[] = {
      {"an empty folder", "empty/", "empty/\n", ""},
      {"folders within folders", "a/b/c/", "a/\na/b/\na/b/c/\n", ""},
      {"a backslash", "back\\", "back/\n", ""},
      {"the unzip folder itself", "./", "", ""},
      {"a separator alone", "/", "", ""},
      {"a parent component", "../up/", "", "outside ../up/"},
      {"a parent component further in", "a/../../up/", "", "outside a/../../up/"},
      {"a last component of one dot", "a/./", "", "not a name a/./"},
      {"a name too long", longName, "", "too long " + longName.substr(0, MEMBER_NAME_MAX)},
  };
  for (const NameCase& c : cases) {
    SCOPED_TRACE(c.label);
    ScratchDir dir;
    ZipWriter zip;
    zip.Add(FolderMember(c.name));
    zip.Add(StoredMember("last.txt", "last"));
    Outcome run = Extract(dir, zip, dir.Join("out"));
    ASSERT_EQ(run.code, 0) << run.error;
    EXPECT_EQ(run.tree, c.tree + "last.txt\n");
    EXPECT_EQ(run.skipped, c.skipped.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.skipped});
    EXPECT_EQ(run.extracted, 1u);  // folders are not counted as files
  }
}

time_t LocalMoment(uint16_t time, uint16_t date) {
  struct tm local {};
  local.tm_year = 80 + (date >> 9), local.tm_mon = ((date >> 5) & 0x0F) - 1, local.tm_mday = date & 0x1F;
  local.tm_hour = time >> 11, local.tm_min = (time >> 5) & 0x3F, local.tm_sec = (time & 0x1F) * 2;
  local.tm_isdst = -1;
  return mktime(&local);
}

// The files written into a folder after its entry, and the folders made in
// it, leave its time as the entry says; its mode is the entry's less the
// umask, without set-id or sticky bits, and a folder whose entry has no
// Unix mode keeps what it was made with.
TEST_F(FolderEntries, TimesAndModesAreSetOnceEverythingBelowIsWritten) {
  ScratchDir dir;
  ZipWriter zip;
  ZipMember outer = FolderMember("outer/", 0700);
  outer.extra += TimestampExtra(kMoment);
  zip.Add(outer);
  ZipMember inner = FolderMember("outer/inner/", 07775);
  inner.time = kDosTime0405, inner.date = kDosDate2001;
  zip.Add(inner);
  ZipMember plain = StoredMember("plain/", "");
  plain.time = kDosTime0405, plain.date = kDosDate2001;
  zip.Add(plain);
  zip.Add(StoredMember("outer/inner/file.txt", "below both"));
  zip.Add(StoredMember("outer/later/file.txt", "a folder made after the entry"));
  zip.Add(StoredMember("plain/file.txt", "below a folder without a mode"));
  Outcome run = Extract(dir, zip, dir.Join("out"));
  ASSERT_EQ(run.code, 0) << run.error;
  EXPECT_EQ(Stat(dir.Join("out/outer")).st_mtime, (time_t)kMoment);
  EXPECT_EQ(Stat(dir.Join("out/outer")).st_mode & 07777, 0700u);
  EXPECT_EQ(Stat(dir.Join("out/outer/inner")).st_mtime, LocalMoment(kDosTime0405, kDosDate2001));
  EXPECT_EQ(Stat(dir.Join("out/outer/inner")).st_mode & 07777, 0755u);
  EXPECT_EQ(Stat(dir.Join("out/plain")).st_mtime, LocalMoment(kDosTime0405, kDosDate2001));
  EXPECT_EQ(Stat(dir.Join("out/plain")).st_mode & 07777, 0755u);
  EXPECT_EQ(ReadFile(dir.Join("out/outer/inner/file.txt")), "below both");
}

// A folder that was there before the run gets the entry's time too, as
// unzip gives it; a file where the folder belongs is no folder.
TEST_F(FolderEntries, AnExistingFolderIsTakenAndAFileInItsPlaceIsAnError) {
  ScratchDir dir;
  ASSERT_EQ(mkdir(dir.Join("out").c_str(), 0755), 0);
  ASSERT_EQ(mkdir(dir.Join("out/there").c_str(), 0755), 0);
  WriteFile(dir.Join("out/file"), "a file");
  ZipWriter zip;
  ZipMember there = FolderMember("there/");
  there.extra += TimestampExtra(kMoment);
  zip.Add(there);
  zip.Add(FolderMember("file/"));
  zip.Add(StoredMember("never.txt", "not reached"));
  Outcome run = Extract(dir, zip, dir.Join("out"));
  EXPECT_EQ(run.code, UNWIND_ABORT);
  EXPECT_EQ(run.error, "folder " + Dos(dir.Join("out/file")));
  EXPECT_EQ(run.tree, "file\nthere/\n");
  EXPECT_EQ(ReadFile(dir.Join("out/file")), "a file");

  ZipWriter only;
  only.Add(there);
  run = Extract(dir, only, dir.Join("out"));
  ASSERT_EQ(run.code, 0) << run.error;
  EXPECT_EQ(Stat(dir.Join("out/there")).st_mtime, (time_t)kMoment);
}

// More entries than the run keeps in memory: each still gets its own time.
TEST_F(FolderEntries, EveryEntryOfAManyFolderArchiveGetsItsTime) {
  const int kFolders = 4000;
  ScratchDir dir;
  ZipWriter zip;
  for (int i = 0; i < kFolders; i++) {
    ZipMember folder = FolderMember("f" + std::to_string(i) + "/", 0750);
    folder.extra += TimestampExtra(kMoment + 2 * i);
    zip.Add(folder);
  }
  zip.Add(StoredMember("f0/last.txt", "written after every entry"));
  Outcome run = Extract(dir, zip, dir.Join("out"));
  ASSERT_EQ(run.code, 0) << run.error;
  int wrong = 0;
  for (int i = 0; i < kFolders; i++) {
    struct stat info = Stat(dir.Join("out/f" + std::to_string(i)));
    wrong += info.st_mtime != (time_t)(kMoment + 2 * i) || (info.st_mode & 07777) != 0750;
  }
  EXPECT_EQ(wrong, 0);
}

}  // namespace
