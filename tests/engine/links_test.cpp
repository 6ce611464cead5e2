// Symbolic links: a link is made once every other member is written, and
// only when its target stays below the unzip folder; any other link is
// named and skipped. No member is ever written through a link.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/support/engine_harness.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/zip_writer.h"

namespace {

std::string Dos(std::string path) {
  for (char& c : path) c = c == '/' ? '\\' : c;
  return path;
}

// What a path is: "-> target" for a link, else the file's contents.
std::string Look(const std::string& path) {
  char target[4096];
  ssize_t n = readlink(path.c_str(), target, sizeof target);
  if (n >= 0) return "-> " + std::string(target, (size_t)n);
  return FileExists(path) ? ReadFile(path) : "(missing)";
}

struct Outcome {
  int code;
  std::string error;
  std::vector<std::string> statuses;
  std::vector<std::string> skipped;
  uint32_t extracted;
};

Outcome Extract(const ScratchDir& dir, const ZipWriter& zip) {
  WriteFile(dir.Join("archive.zip"), zip.Finish());
  StartEngine(dir.Join("archive.zip"));
  strcpy(engine.targetFolder, dir.Join("out").c_str());
  int code = RunExtractionRecorded();
  Outcome run{code, engineRecord.error, engineRecord.statuses, engineRecord.skipped, engine.filesExtracted};
  StopEngine();
  return run;
}

ZipMember DeflatedLink(const std::string& name, const std::string& target) {
  ZipMember member = DeflatedMember(name, target);
  member.extra = UnixModeExtra(0120777);
  return member;
}

struct TargetCase {
  const char* name;
  std::string target;
  LinkTargetCheck check;
};

TEST(LinkTargets, OnlyTargetsThatStayBelowTheUnzipFolder) {
  // Columns: the link's member name, its target, what the check says.
  const TargetCase cases[] = {
      {"lnk", "file", LINK_TARGET_INSIDE},
      {"lnk", ".", LINK_TARGET_INSIDE},
      {"lnk", "./a/./b/", LINK_TARGET_INSIDE},
      {"lnk", "a//b", LINK_TARGET_INSIDE},
      {"a/lnk", "../file", LINK_TARGET_INSIDE},
      {"a/b/lnk", "../../file", LINK_TARGET_INSIDE},
      {"a/b/lnk", "./../.././file", LINK_TARGET_INSIDE},
      {"a\\b\\lnk", "../../file", LINK_TARGET_INSIDE},  // either separator in a name
      {"/a/lnk", "../file", LINK_TARGET_INSIDE},        // a separator in front names no folder
      {"a/./lnk", "../file", LINK_TARGET_INSIDE},
      {"a//lnk", "../file", LINK_TARGET_INSIDE},
      {"a/lnk", "..\\..\\file", LINK_TARGET_INSIDE},    // one host name, backslashes and all
      {"lnk", "..", LINK_TARGET_OUTSIDE},
      {"lnk", "../lnk", LINK_TARGET_OUTSIDE},
      {"a/b/lnk", "../../..", LINK_TARGET_OUTSIDE},
      {"a/./lnk", "../../file", LINK_TARGET_OUTSIDE},
      {"a/lnk", "b/../c", LINK_TARGET_OUTSIDE},         // b may itself be a link
      {"a/b/c/lnk", "../x/../../y", LINK_TARGET_OUTSIDE},
      {"lnk", "/etc/passwd", LINK_TARGET_OUTSIDE},
      {"lnk", "//host/share", LINK_TARGET_OUTSIDE},
      {"lnk", "", LINK_TARGET_NONE},
      {"lnk", std::string("a\0/../../b", 10), LINK_TARGET_NONE},
  };
  for (const TargetCase& c : cases) {
    EXPECT_EQ(CheckLinkTarget(c.name, (const uint8_t*)c.target.data(), (uint16_t)c.target.size()), c.check)
        << c.name << " -> " << c.target;
  }
}

// The file a link names comes first, the link after it and after every
// other member, and the folder it is in still gets its entry's time.
TEST(Links, AreMadeAfterEveryOtherMember) {
  ScratchDir dir;
  ZipWriter zip;
  zip.Add(LinkMember("lnk", "real/file.txt"));
  zip.Add(DeflatedLink("dir/up", "../real"));
  ZipMember folder = FolderMember("dir/");
  folder.extra += TimestampExtra(1600000000);
  zip.Add(folder);
  zip.Add(StoredMember("real/file.txt", "data"));
  Outcome run = Extract(dir, zip);
  ASSERT_EQ(run.code, 0) << run.error;
  EXPECT_EQ(run.statuses,
            (std::vector<std::string>{Dos(dir.Join("out/real/file.txt")), Dos(dir.Join("out/lnk")),
                                      Dos(dir.Join("out/dir/up"))}));
  EXPECT_EQ(run.extracted, 3u);
  EXPECT_EQ(Look(dir.Join("out/lnk")), "-> real/file.txt");
  EXPECT_EQ(Look(dir.Join("out/dir/up")), "-> ../real");
  EXPECT_EQ(ReadFile(dir.Join("out/lnk")), "data");
  struct stat info;
  ASSERT_EQ(stat(dir.Join("out/dir").c_str(), &info), 0);
  EXPECT_EQ(info.st_mtime, 1600000000);
}

struct SkipCase {
  const char* label;
  ZipMember member;
  std::string skipped;  // the harness's word, then the member's name
};

TEST(Links, ThoseThatMayLeaveTheFolderOrNameNothingAreNamedAndSkipped) {
  // Columns: label, the link member, the skip recorded.
  const SkipCase cases[] = {
      {"absolute", LinkMember("abs", "/etc/passwd"), "link outside abs"},
      {"leaving", LinkMember("a/out", "../../x"), "link outside a/out"},
      {"climbing after a name", LinkMember("a/in", "b/../../x"), "link outside a/in"},
      {"empty", LinkMember("empty", ""), "not a link empty"},
      {"holding a NUL", LinkMember("nul", std::string("x\0y", 3)), "not a link nul"},
      {"longer than a target can be", LinkMember("long", std::string(5000, 'x')), "not a link long"},
      {"longer, deflated", DeflatedLink("deflated", std::string(5000, 'x')), "not a link deflated"},
  };
  for (const SkipCase& c : cases) {
    SCOPED_TRACE(c.label);
    ScratchDir dir;
    ZipWriter zip;
    zip.Add(c.member);
    zip.Add(StoredMember("after.txt", "the walk goes on"));
    Outcome run = Extract(dir, zip);
    ASSERT_EQ(run.code, 0) << run.error;
    EXPECT_EQ(run.skipped, std::vector<std::string>{c.skipped});
    EXPECT_EQ(ListTree(dir.Join("out")), "after.txt\n");
    EXPECT_EQ(run.extracted, 1u);
  }
}

// A member whose path goes through a link's name is written into a real
// folder of that name, never through the link, which then cannot be made.
TEST(Links, NoMemberIsWrittenThroughALink) {
  ScratchDir dir;
  ASSERT_EQ(mkdir(dir.Join("elsewhere").c_str(), 0755), 0);
  ZipWriter zip;
  zip.Add(LinkMember("sub", "../elsewhere"));  // named and skipped: it leaves the folder
  zip.Add(LinkMember("near", "inside"));
  zip.Add(StoredMember("sub/x", "X"));
  zip.Add(StoredMember("near/y", "Y"));
  zip.Add(StoredMember("inside/z", "Z"));
  Outcome run = Extract(dir, zip);
  EXPECT_EQ(run.code, UNWIND_ABORT);
  EXPECT_EQ(run.error, "create " + Dos(dir.Join("out/near")));
  EXPECT_EQ(ListTree(dir.Join("out")), "inside/\ninside/z\nnear/\nnear/y\nsub/\nsub/x\n");
  EXPECT_EQ(ListTree(dir.Join("elsewhere")), "");
}

// What is there already: a file or a link gives way, a folder or a
// read-only file stays and ends the run as a file member would.
TEST(Links, ReplaceAFileOrALinkButNoFolder) {
  ScratchDir dir;
  ASSERT_EQ(mkdir(dir.Join("out").c_str(), 0755), 0);
  WriteFile(dir.Join("out/file"), "old");
  ASSERT_EQ(symlink("nowhere", dir.Join("out/link").c_str()), 0);
  ZipWriter zip;
  zip.Add(LinkMember("file", "one"));
  zip.Add(LinkMember("link", "two"));
  Outcome run = Extract(dir, zip);
  ASSERT_EQ(run.code, 0) << run.error;
  EXPECT_EQ(Look(dir.Join("out/file")), "-> one");
  EXPECT_EQ(Look(dir.Join("out/link")), "-> two");

  for (const char* blocker : {"folder", "read-only"}) {
    SCOPED_TRACE(blocker);
    std::string path = dir.Join(std::string("out/") + blocker);
    if (std::string(blocker) == "folder") {
      ASSERT_EQ(mkdir(path.c_str(), 0755), 0);
    } else {
      WriteFile(path, "kept");
      ASSERT_EQ(chmod(path.c_str(), 0444), 0);
    }
    ZipWriter blocked;
    blocked.Add(LinkMember(blocker, "three"));
    run = Extract(dir, blocked);
    EXPECT_EQ(run.code, UNWIND_ABORT);
    EXPECT_EQ(run.error, "create " + Dos(path));
    struct stat info;
    ASSERT_EQ(lstat(path.c_str(), &info), 0);
    EXPECT_FALSE(S_ISLNK(info.st_mode));
  }
}

TEST(Links, ATargetWhoseCrcIsWrongIsDamage) {
  ScratchDir dir;
  ZipWriter zip;
  ZipMember link = DeflatedLink("lnk", "target");
  link.crcFromPlain = false;
  link.crc = Crc32Of("target") ^ 1;
  zip.Add(link);
  Outcome run = Extract(dir, zip);
  EXPECT_EQ(run.code, UNWIND_ABORT);
  EXPECT_EQ(run.error.rfind("crc " + Dos(dir.Join("out/lnk")), 0), 0u) << run.error;
  EXPECT_EQ(Look(dir.Join("out/lnk")), "(missing)");
}

// A target longer than its header says, stored or deflated, is damage as a
// file's data would be: nothing is made.
TEST(Links, ATargetLongerThanItsSizeIsDamage) {
  for (bool deflated : {false, true}) {
    SCOPED_TRACE(deflated ? "deflated" : "stored");
    ScratchDir dir;
    ZipWriter zip;
    ZipMember link = deflated ? DeflatedLink("lnk", "target") : LinkMember("lnk", "target");
    link.sizeFromPlain = false;
    link.size = 3;
    zip.Add(link);
    Outcome run = Extract(dir, zip);
    EXPECT_EQ(run.code, UNWIND_ABORT);
    EXPECT_EQ(run.error, "damaged");
    EXPECT_EQ(Look(dir.Join("out/lnk")), "(missing)");
  }
}

// More links than the run keeps in memory, each with a long target: every
// one is made, in the order of the archive.
TEST(Links, EveryLinkOfAManyLinkArchiveIsMade) {
  const int kLinks = 300;
  ScratchDir dir;
  ZipWriter zip;
  for (int i = 0; i < kLinks; i++) {
    zip.Add(LinkMember("l" + std::to_string(i), std::to_string(i) + std::string(400, 't')));
  }
  Outcome run = Extract(dir, zip);
  ASSERT_EQ(run.code, 0) << run.error;
  EXPECT_EQ(run.extracted, (uint32_t)kLinks);
  int wrong = 0;
  for (int i = 0; i < kLinks; i++) {
    std::string name = "l" + std::to_string(i);
    wrong += Look(dir.Join("out/" + name)) != "-> " + std::to_string(i) + std::string(400, 't');
    wrong += run.statuses[(size_t)i] != Dos(dir.Join("out/" + name));
  }
  EXPECT_EQ(wrong, 0);
}

}  // namespace
