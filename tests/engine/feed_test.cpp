// The input feed and the staging buffer, driven directly.
#include <gtest/gtest.h>

#include <cstring>

#include "engine/crc32.h"
#include "tests/support/engine_harness.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/zip_writer.h"

namespace {

// Drives the engine's byte input and staged output without a whole archive. Each test calls
// StartEngine, sets the fields of the shared `engine` that the calls rely on, and ends with
// StopEngine. Input is pulled bytewise through PullByte; output goes through FlushWindow or
// StageByte into the staging buffer, then to outputFile.
TEST(Feed, EmptyMemberYieldsNoByte) {
  StartEngine("/dev/null");
  engine.localHeader.compressed_size = 0;
  engine.inputLeft = 0;
  uint8_t target = 0x5A;
  EXPECT_FALSE(PullByte(&target));
  EXPECT_EQ(target, 0x5A);
  StopEngine();
}

TEST(Feed, ReadsInBlocksAndNeverPastTheMember) {
  ScratchDir dir;
  std::string bytes(5000, '\0');
  for (size_t i = 0; i < bytes.size(); i++) bytes[i] = (char)(i * 7);
  WriteFile(dir.Join("data"), bytes + "BEYOND");
  StartEngine(dir.Join("data"));
  engine.localHeader.compressed_size = 5000;
  std::string pulled;
  uint8_t b;
  while (PullByte(&b)) pulled.push_back((char)b);
  EXPECT_EQ(pulled, bytes);
  // The member takes reads of 2048, 2048 and 904 bytes; a full third block would have run on to
  // 5006.
  EXPECT_EQ(_llseek(engine.selfFile, 0, FILE_CURRENT), 5000);
  StopEngine();
}

// Windows handed over in odd-sized pieces reach the file in whole staging
// buffers, and the CRC covers exactly what was written.
TEST(Feed, WindowPiecesOfOddSizesFlushAtBufferBoundaries) {
  ScratchDir dir;
  StartEngine("/dev/null");
  HFILE out = _lcreat((dir.Join("out.bin")).c_str(), 0);
  engine.outputFile = out;
  engine.outputPtr = engine.stagingBuffer;
  engine.stagingCount = 0;
  engine.localHeader.uncompressed_size = 0xFFFFFFFF;
  crcRegister = 0xFFFFFFFF;
  std::string expected;
  // The first two pieces fill one buffer exactly. All six total 38598 bytes: 18 full buffers and
  // 1734 left over.
  for (uint32_t piece : {1u, 2047u, 3000u, 5u, 32768u, 777u}) {
    for (uint32_t i = 0; i < piece; i++) engine.inflateWindow[i] = (uint8_t)(i * 13 + piece);
    expected.append((const char*)engine.inflateWindow, piece);
    FlushWindow(engine.inflateWindow, piece);
  }
  EXPECT_EQ(engine.stagingCount, expected.size() % 2048);
  FlushRemainder();
  _lclose(out);
  // The final 1734 bytes from FlushRemainder leave no record here.
  for (uint16_t w : engineRecord.beforeWrite) EXPECT_EQ(w, 2048);
  EXPECT_EQ(engineRecord.beforeWrite.size(), expected.size() / 2048);
  EXPECT_EQ(ReadFile(dir.Join("out.bin")), expected);
  // CRC-32 starts from all ones and is inverted at the end.
  EXPECT_EQ(~crcRegister, Crc32Of(expected));
  StopEngine();
}

TEST(Feed, ShortWriteIsReportedWithTheOutputName) {
  StartEngine("/dev/null");
  HFILE readOnly = _lopen("/dev/null", OF_READ);
  engine.outputFile = readOnly;
  engine.outputPtr = engine.stagingBuffer;
  engine.stagingCount = 0;
  std::string error = RunCatching([] {
    // The 2048th byte fills the buffer and forces the write, which fails on a read-only handle.
    for (int i = 0; i < 2048; i++) StageByte('x');
  });
  EXPECT_EQ(error.rfind("write ", 0), 0u) << error;
  _lclose(readOnly);
  StopEngine();
}

}  // namespace
