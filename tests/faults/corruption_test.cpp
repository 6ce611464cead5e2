// Every single-byte change in the header record and in the settings block is
// caught at start-up, before anything is written: a changed magic hides the
// record ("Internal error 3"), any other change fails the prefix check.
#include <gtest/gtest.h>

#include <filesystem>

#include "container/container.h"
#include "dos/console.h"
#include "tests/faults/console_child.h"
#include "tests/faults/fault_container.h"
#include "tests/support/scratch_dir.h"

namespace {

TEST(Corruption, EverySingleByteChangeInTheRecordAndTheSettingsBlock) {
  ScratchDir build, ws;
  Container c = BuildContainer(build.path(), SmallArchive(), {true, "A startup message."});
  ASSERT_GT(c.settingsOffset, 0u);
  std::vector<size_t> positions;
  for (size_t p = c.record; p < c.record + SFX_HEADER_SIZE; p++) positions.push_back(p);
  for (size_t p = c.settingsOffset; p < c.zipStart; p++) positions.push_back(p);
  std::string out = ws.Join("out");
  for (size_t position : positions) {
    for (uint8_t mask : {0x01, 0x80, 0xFF}) {
      SCOPED_TRACE("byte " + std::to_string(position) + " xor " + std::to_string(mask));
      std::string changed = c.bytes;
      changed[position] = (char)(changed[position] ^ mask);
      WriteFile(ws.Join("sfx"), changed);
      ConsoleRun run = RunConsoleChild(Dos(ws.Join("sfx")), {out}, ws.path());
      bool inMagic = position < c.record + 8;
      EXPECT_EQ(run.status, 1) << run.output;
      EXPECT_EQ(run.output, FailureEnding(inMagic ? INTERNAL_ERROR_3 : HEADER_CORRUPT_TEXT));
      EXPECT_FALSE(FileExists(out));
    }
  }
}

}  // namespace
