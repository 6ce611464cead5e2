// Size fields crafted to send the walk round: taken as signed seeks, sizes
// of 2 GiB and more would move it backwards, onto records it has read. Each
// run must end at once with the message for a skip past the end of the file
// and status 1, name the member it left out, and write nothing outside its
// folder. A member whose data go on past its declared uncompressed size ends
// the run as a damaged archive. The archive part is outside the prefix CRC,
// so the sizes are patched into a built self-extractor, as anyone could.
#include <gtest/gtest.h>

#include "engine/little_endian.h"
#include "engine/zip_records.h"
#include "tests/faults/console_child.h"
#include "tests/faults/fault_container.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/zip_writer.h"

namespace {

const std::string kLongName = std::string(150, 'l') + "/" + std::string(149, 'n');

// Columns: the member whose size is crafted, the member as the archive
// holds it, the end of the console line that names it as left out ("": it
// is not named).
struct CraftedMember {
  const char* what;
  ZipMember member;
  const char* skipped;
};

// Columns: the size, and how it is made from where the member's data starts
// and where the archive starts.
struct CraftedSize {
  const char* what;
  uint32_t (*size)(uint32_t dataStart, uint32_t zipStart);
};

// A directory entry is not among them: it has no data, and its size is
// never read.
const CraftedMember kMembers[] = {
    {"a member skipped for its .. name", StoredMember("../x.txt", "xx"), "../x.txt: name leads outside the folder"},
    {"a member skipped for its long name", StoredMember(kLongName, "long"), ": name or path too long"},
    {"a deflated member whose stream ends early", DeflatedMember("short.txt", std::string(3000, 's')), ""},
};

const CraftedSize kSizes[] = {
    {"0x7FFFFFFF", [](uint32_t, uint32_t) -> uint32_t { return 0x7FFFFFFFu; }},
    {"0x80000000", [](uint32_t, uint32_t) -> uint32_t { return 0x80000000u; }},
    {"0xFFFFFFE0", [](uint32_t, uint32_t) -> uint32_t { return 0xFFFFFFE0u; }},
    {"back onto the first header", [](uint32_t dataStart, uint32_t zipStart) { return zipStart - dataStart; }},
};

std::string Archive(const ZipMember& crafted) {
  ZipWriter zip;
  zip.Add(StoredMember("first.txt", "first"));
  zip.Add(crafted);
  zip.Add(StoredMember("last.txt", "last"));
  return zip.Finish();
}

// The crafted member is the second local record.
size_t SecondHeader(const Container& c) { return c.members.at(0).dataEnd; }

TEST(CraftedSizes, EndAtOnceWithTheSkipPastTheEnd) {
  for (const CraftedMember& m : kMembers) {
    for (const CraftedSize& size : kSizes) {
      SCOPED_TRACE(std::string(m.what) + ", size " + size.what);
      ScratchDir build, ws;
      Container c = BuildContainer(build.path(), Archive(m.member), {true, ""});
      size_t header = SecondHeader(c);
      uint8_t* bytes = (uint8_t*)&c.bytes[0];
      ASSERT_EQ(ReadLe32(bytes + header), ZIP_LOCAL_SIGNATURE);
      uint32_t dataStart = (uint32_t)(header + ZIP_LOCAL_SIZE + ReadLe16(bytes + header + ZIP_LOCAL_NAME_LENGTH) +
                                      ReadLe16(bytes + header + ZIP_LOCAL_EXTRA_LENGTH));
      WriteLe32(bytes + header + ZIP_LOCAL_COMPRESSED, size.size(dataStart, c.zipStart));
      WriteFile(ws.Join("sfx"), c.bytes);
      ConsoleChild child = StartConsoleChild(Dos(ws.Join("sfx")), {ws.Join("out")}, ws.path(), {-1, 20});
      ConsoleRun run = FinishConsoleChild(child);
      ASSERT_EQ(run.signal, 0) << "the run did not end";
      EXPECT_EQ(run.status, 1) << run.output;
      std::string ending =
          FailureEnding("Error reading " + Dos(ws.Join("sfx")) + ".  Possible cause: bad disk or file transfer error.");
      ASSERT_GE(run.output.size(), ending.size()) << run.output;
      EXPECT_EQ(run.output.substr(run.output.size() - ending.size()), ending);
      EXPECT_EQ(run.output.find("Unzipping first.txt"), run.output.rfind("Unzipping first.txt")) << run.output;
      if (*m.skipped) {
        EXPECT_NE(run.output.find("\nSkipped "), std::string::npos) << run.output;
        EXPECT_NE(run.output.find(m.skipped), std::string::npos) << run.output;
      }
      EXPECT_EQ(ReadFile(ws.Join("out/first.txt")), "first");
      EXPECT_FALSE(FileExists(ws.Join("out/last.txt")));
      EXPECT_FALSE(FileExists(ws.Join("x.txt")));
      std::string tree = ListTree(ws.path());
      for (size_t start = 0; start < tree.size();) {
        size_t end = tree.find('\n', start);
        std::string line = tree.substr(start, end - start);
        EXPECT_TRUE(line == "sfx" || line.compare(0, 4, "out/") == 0) << line;
        start = end + 1;
      }
    }
  }
}

// A member whose data would go on past the size its local header declares
// (a size bomb): the console ends with the damaged-archive message right
// after the member's dots, and the file holds no more than the declared
// size, in whole windows.
TEST(CraftedSizes, AMemberLongerThanItsDeclaredSizeIsDamage) {
  std::string plain;
  for (int i = 0; plain.size() < 100000; i++) plain += "line " + std::to_string(i) + " of a member\n";
  ScratchDir build, ws;
  ZipWriter zip;
  zip.Add(StoredMember("first.txt", "first"));
  zip.Add(DeflatedMember("bomb.txt", plain));
  zip.Add(StoredMember("last.txt", "last"));
  Container c = BuildContainer(build.path(), zip.Finish(), {true, ""});
  size_t header = SecondHeader(c);
  ASSERT_EQ(ReadLe32((const uint8_t*)c.bytes.data() + header), ZIP_LOCAL_SIGNATURE);
  WriteLe32((uint8_t*)&c.bytes[header + ZIP_LOCAL_UNCOMPRESSED], 40000);
  WriteFile(ws.Join("sfx"), c.bytes);
  ConsoleRun run = RunConsoleChild(Dos(ws.Join("sfx")), {ws.Join("out")}, ws.path());
  EXPECT_EQ(run.status, 1) << run.output;
  // One window of 32,768 bytes, in 16 flushes: three dots.
  std::string ending = "Unzipping bomb.txt..." + FailureEnding("ZIP is damaged or has been changed since it was created");
  ASSERT_GE(run.output.size(), ending.size()) << run.output;
  EXPECT_EQ(run.output.substr(run.output.size() - ending.size()), ending);
  EXPECT_EQ(ReadFile(ws.Join("out/bomb.txt")), plain.substr(0, 32768));
  EXPECT_FALSE(FileExists(ws.Join("out/last.txt")));
}

}  // namespace
