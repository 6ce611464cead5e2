// A self-extractor cut short at every possible length: each run ends with
// one clean message and status 1, leaves nothing outside its folder, and the
// files it wrote are whole, but for the one it was writing, which holds
// whole staging buffers only.
#include <gtest/gtest.h>

#include <zlib.h>

#include <filesystem>

#include "container/container.h"
#include "dos/console.h"
#include "engine/engine.h"
#include "tests/faults/console_child.h"
#include "tests/faults/fault_container.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/zip_writer.h"

namespace {

std::string ExpectedMessage(const Container& c, size_t length, const std::string& ownPath) {
  if (length < c.record + SFX_HEADER_SIZE) return INTERNAL_ERROR_3;
  if (length < c.zipStart) return HEADER_CORRUPT_TEXT;
  if (c.endRecordOffset != 0 && length < c.endRecordOffset + 4u) {
    return "ZIP is damaged or has been changed since it was created";
  }
  return "Error reading " + ownPath + ".  Possible cause: bad disk or file transfer error.";
}

// One workspace per child that runs at a time: the container, the folder to
// unzip to, and an empty current folder.
struct Slot {
  ScratchDir ws;
  std::string sfx = ws.Join("sfx"), out = ws.Join("out"), cwd = ws.Join("cwd");
  size_t length = 0;
  ConsoleChild child{};
};

void CheckRun(const Container& c, const Slot& slot, const ConsoleRun& run) {
  SCOPED_TRACE("cut at " + std::to_string(slot.length) + " of " + std::to_string(c.bytes.size()));
  ASSERT_EQ(run.signal, 0);
  ASSERT_EQ(run.status, 1) << run.output;
  std::string ending = FailureEnding(ExpectedMessage(c, slot.length, Dos(slot.sfx)));
  ASSERT_GE(run.output.size(), ending.size()) << run.output;
  ASSERT_EQ(run.output.substr(run.output.size() - ending.size()), ending);
  std::string top = ListTree(slot.ws.path());
  ASSERT_EQ(top.substr(0, 5), "cwd/\n") << top;
  ASSERT_EQ(top.substr(top.size() - 4), "sfx\n") << top;
  ASSERT_EQ(ListTree(slot.cwd), "");
  int partial = 0;
  for (const MemberSpan& m : c.members) {
    std::string path = slot.out + "/" + m.name;
    if (m.name.back() == '/' || !FileExists(path)) continue;
    std::string written = ReadFile(path), expected = SmallArchiveContent(m.name);
    if (slot.length >= m.dataEnd) {
      ASSERT_EQ(written, expected) << m.name;
    } else {
      partial++;
      ASSERT_EQ(written.size() % STAGING_SIZE, 0u) << m.name;
      ASSERT_EQ(written, expected.substr(0, written.size())) << m.name;
    }
  }
  ASSERT_LE(partial, 1);
}

void CheckEveryLength(const ContainerOptions& options) {
  ScratchDir build;
  Container c = BuildContainer(build.path(), SmallArchive(), options);
  std::vector<Slot> slots(8);
  for (Slot& slot : slots) std::filesystem::create_directory(slot.cwd);
  for (size_t first = 0; first < c.bytes.size(); first += slots.size()) {
    size_t used = std::min(slots.size(), c.bytes.size() - first);
    for (size_t i = 0; i < used; i++) {
      Slot& slot = slots[i];
      slot.length = first + i;
      std::filesystem::remove_all(slot.out);
      WriteFile(slot.sfx, c.bytes.substr(0, slot.length));
      slot.child = StartConsoleChild(Dos(slot.sfx), {slot.out}, slot.cwd);
    }
    bool failed = false;
    for (size_t i = 0; i < used; i++) {
      ConsoleRun run = FinishConsoleChild(slots[i].child);
      if (!failed) CheckRun(c, slots[i], run);
      failed = failed || ::testing::Test::HasFatalFailure();
    }
    if (failed) return;
  }
}

// Words drawn from a small vocabulary: text that deflates to about a third,
// in Deflate blocks of every kind of length.
std::string Prose(size_t size) {
  static const char* words[] = {"the", "archive", "member", "of", "a", "window", "is", "decoded", "block",
                                "and", "written", "whole", "to", "its", "file", "when", "stream", "ends"};
  std::string text;
  uint32_t x = 12345;
  while (text.size() < size) {
    x = x * 1103515245u + 12345u;
    text += words[(x >> 16) % (sizeof words / sizeof words[0])];
    text += (x >> 8) % 13 == 0 ? ".\n" : " ";
  }
  return text.substr(0, size);
}

// What zlib decodes from the first `available` bytes of the stream: how
// many bytes, and whether the stream ended in them.
std::pair<size_t, bool> DecodedFrom(const std::string& stream, size_t available) {
  z_stream z{};
  inflateInit2(&z, -15);
  z.next_in = (Bytef*)stream.data();
  z.avail_in = (uInt)available;
  std::string out(1 << 16, '\0');
  size_t total = 0;
  int status;
  do {
    z.next_out = (Bytef*)&out[0];
    z.avail_out = (uInt)out.size();
    status = inflate(&z, Z_NO_FLUSH);
    total += out.size() - z.avail_out;
  } while (status == Z_OK && z.avail_out == 0);
  inflateEnd(&z);
  return {total, status == Z_STREAM_END};
}

// The console's dots for flushes of 2,048 bytes and, for a member that was
// written whole, its remainder.
std::string DotsFor(size_t bytes, bool remainder) {
  std::vector<size_t> flushes(bytes / STAGING_SIZE, STAGING_SIZE);
  if (remainder && bytes % STAGING_SIZE > 0) flushes.push_back(bytes % STAGING_SIZE);
  std::string dots;
  long total = 0;
  for (size_t count : flushes) {
    for (total += (long)count; total > PROGRESS_DOT_BYTES; total -= PROGRESS_DOT_BYTES) dots += '.';
  }
  return dots;
}

// A large deflated member in an archive cut short at the lengths below,
// counted from the start of the member's data. The feed reads the data in
// 2,048-byte blocks and reports a block that comes up short when it reads
// it, so the decoder has had exactly the whole blocks that arrived: the file
// holds the whole 32,768-byte windows decoded from them (all of it when the
// stream ends in them), the member's line the dots of what was written, and
// then comes the read error.
TEST(Truncation, ACutMemberKeepsWhatItsWholeBlocksDecodeTo) {
  const std::string plain = Prose(3000000);
  ZipMember member = DeflatedMember("book.txt", plain);
  const std::string& stream = member.data;
  ZipWriter zip;
  zip.Add(member);
  ScratchDir build;
  Container c = BuildContainer(build.path(), zip.Finish(), {false, ""});
  ASSERT_EQ(c.members.size(), 1u);
  const size_t dataStart = c.members[0].dataEnd - stream.size();
  const size_t piece = 65536;
  const size_t cuts[] = {0, 5, 2047, 2048, 2049, piece - 1, piece, piece + 1, piece + 2048 * 7 + 1000,
                         3 * piece + 17, 5 * piece + 2047, stream.size() - 2049, stream.size() - 1,
                         stream.size(), stream.size() + 3};
  for (size_t cut : cuts) {
    SCOPED_TRACE("cut " + std::to_string(cut) + " bytes into the member's " + std::to_string(stream.size()));
    ScratchDir ws;
    std::string sfx = ws.Join("sfx");
    WriteFile(sfx, c.bytes.substr(0, dataStart + cut));
    std::filesystem::create_directory(ws.Join("cwd"));
    ConsoleRun run = RunConsoleChild(Dos(sfx), {ws.Join("out")}, ws.Join("cwd"));
    size_t wholeBlocks = cut >= stream.size() ? stream.size() : cut / STAGING_SIZE * STAGING_SIZE;
    auto [decoded, ended] = DecodedFrom(stream, wholeBlocks);
    size_t written = ended ? plain.size() : decoded / WINDOW_SIZE * WINDOW_SIZE;
    std::string file = ReadFile(ws.Join("out/book.txt"));
    EXPECT_EQ(file.size(), written);
    EXPECT_TRUE(file == plain.substr(0, written));
    std::string ending = "Unzipping book.txt" + DotsFor(written, ended) + (ended ? "\n" : "") +
                         FailureEnding("Error reading " + Dos(sfx) + ".  Possible cause: bad disk or file transfer error.");
    EXPECT_EQ(run.status, 1);
    ASSERT_GE(run.output.size(), ending.size()) << run.output;
    EXPECT_EQ(run.output.substr(run.output.size() - ending.size()), ending);
  }
}

TEST(Truncation, EveryLengthWithTheEndRecordCheck) { CheckEveryLength({true, "Read me."}); }

TEST(Truncation, EveryLengthWithoutTheEndRecordCheck) { CheckEveryLength({false, "Read me."}); }

}  // namespace
