// A self-extractor cut short at every possible length: each run ends with
// one clean message and status 1, leaves nothing outside its folder, and the
// files it wrote are whole, but for the one it was writing, which holds
// whole staging buffers only.
#include <gtest/gtest.h>

#include <filesystem>

#include "container/container.h"
#include "dos/console.h"
#include "engine/engine.h"
#include "tests/faults/console_child.h"
#include "tests/faults/fault_container.h"
#include "tests/support/scratch_dir.h"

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

TEST(Truncation, EveryLengthWithTheEndRecordCheck) { CheckEveryLength({true, "Read me."}); }

TEST(Truncation, EveryLengthWithoutTheEndRecordCheck) { CheckEveryLength({false, "Read me."}); }

}  // namespace
