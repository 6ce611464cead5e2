// Target paths under the unzip-to folder.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/zip_records.h"
#include "tests/support/engine_harness.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/zip_writer.h"

namespace {

// Columns: unzip-to folder, member name, target path ("" = not extracted).
struct TargetCase {
  std::string folder;
  std::string name;
  std::string target;
};

const TargetCase kTargets[] = {
    {"C:\\OUT", "/X.TXT", "C:\\OUT\\X.TXT"},
    {"C:\\OUT", "//X.TXT", "C:\\OUT\\\\X.TXT"},
    {"C:\\OUT\\", "A/B.TXT", "C:\\OUT\\A\\B.TXT"},
    {"C:/OUT/", "A", "C:\\OUT\\A"},
    {"C:", "A", "C:\\A"},
    {"", "A/B.TXT", "A\\B.TXT"},
    {"", "/X.TXT", ""},
    {"", "\\X.TXT", ""},
    {"", "C:X.TXT", ""},
    {"OUT", "../X", ""},
    {"OUT", "A/../../X", ""},
    {"OUT", "A\\..\\X", ""},
    {"OUT", "..", ""},
    {"OUT", "A/..", ""},
    {"OUT", "..A/B..", "OUT\\..A\\B.."},
    {"OUT", ".../x", "OUT\\...\\x"},
    {"OUT", "C:\\X", "OUT\\C:\\X"},
    {std::string(200, 'f'), std::string(60, 'n'), std::string(200, 'f') + "\\" + std::string(60, 'n')},
    {std::string(200, 'f'), std::string(61, 'n'), ""},
};

TEST(PrefixTargetFolder, TargetPathTable) {
  for (const TargetCase& c : kTargets) {
    SCOPED_TRACE(c.folder + " + " + c.name);
    strcpy(engine.targetFolder, c.folder.c_str());
    strcpy(engine.memberName, c.name.c_str());
    bool extract = PrefixTargetFolder();
    EXPECT_EQ(extract, !c.target.empty());
    if (extract) {
      EXPECT_EQ(std::string(engine.memberName), c.target);
    }
  }
}

// Unzips stored members, each holding its own name, with the flags given,
// into the folder "out" of `dir`; the engine's error text, empty when none.
std::string UnzipMembersNamedForThemselves(const ScratchDir& dir, const std::vector<const char*>& names,
                                           uint16_t flags) {
  ZipWriter zip;
  for (const char* name : names) {
    ZipMember member = StoredMember(name, name);
    member.flags |= flags;
    zip.Add(member);
  }
  WriteFile(dir.Join("archive.zip"), zip.Finish());
  StartEngine(dir.Join("archive.zip"));
  strcpy(engine.targetFolder, dir.Join("out").c_str());
  int code = RunExtractionRecorded();
  std::string error = code == 0 ? std::string() : "status " + std::to_string(code) + ": " + engineRecord.error;
  StopEngine();
  return error;
}

// Each member's folders are made whatever the member before it had: ones
// whose names begin alike but are other folders, deeper and shallower ones,
// a file in the unzip folder between, and a folder there before the run.
TEST(CreateFolders, EachMembersFoldersWhateverTheMemberBeforeHad) {
  const std::vector<const char*> kMembers = {
      "ab/1.txt", "a/2.txt", "a/b/3.txt", "a/bc/4.txt", "a/b/5.txt", "a/6.txt",
      "7.txt",    "a/b/c/8.txt", "ab/9.txt", "abc/d/10.txt", "ab/c/11.txt", "there/12.txt",
  };
  ScratchDir dir;
  ASSERT_EQ(mkdir(dir.Join("out").c_str(), 0755), 0);
  ASSERT_EQ(mkdir(dir.Join("out/there").c_str(), 0755), 0);
  ASSERT_EQ(UnzipMembersNamedForThemselves(dir, kMembers, 0), "");
  for (const char* name : kMembers) EXPECT_EQ(ReadFile(dir.Join("out/") + name), name);
  EXPECT_EQ(ListTree(dir.Join("out")),
            "7.txt\na/\na/2.txt\na/6.txt\na/b/\na/b/3.txt\na/b/5.txt\na/b/c/\na/b/c/8.txt\na/bc/\na/bc/4.txt\n"
            "ab/\nab/1.txt\nab/9.txt\nab/c/\nab/c/11.txt\nabc/\nabc/d/\nabc/d/10.txt\nthere/\nthere/12.txt\n");
}

// Names that 437 cannot hold share a text ("_" for each letter it lacks, and
// for each byte that is no UTF-8) and are still other folders: each member's
// folders are its own, also right after a member whose folders read alike.
TEST(CreateFolders, FoldersWhoseNamesShareATextAreEachMade) {
  const std::vector<const char*> kMembers = {
      "\xE6\x97\xA5\xE6\x9C\xAC/1.txt", "\xE4\xB8\xAD\xE5\x9B\xBD/2.txt", "\xC4/b/3.txt", "\x84/b/4.txt", "__/5.txt",
  };
  ScratchDir dir;
  ASSERT_EQ(mkdir(dir.Join("out").c_str(), 0755), 0);
  ASSERT_EQ(UnzipMembersNamedForThemselves(dir, kMembers, ZIP_FLAG_UTF8_NAME), "");
  for (const char* name : kMembers) EXPECT_EQ(ReadFile(dir.Join("out/") + name), name) << name;
}

// Columns: path, base name.
TEST(BaseName, LastComponentTable) {
  const std::pair<const char*, const char*> cases[] = {
      {"C:\\OUT\\A.TXT", "A.TXT"}, {"A.TXT", "A.TXT"}, {"\\A.TXT", "\\A.TXT"},
      {"C:A.TXT", "C:A.TXT"},      {"a/b/", ""},       {"/home/ann/setup", "setup"},
  };
  for (auto& c : cases) EXPECT_STREQ(BaseName(c.first), c.second) << c.first;
}

}  // namespace
