// Input feed, staging buffer and window flush.
//
// Contract of the streams (file mode):
//   input   The feed reads the current member's compressed data from selfFile
//           in blocks of at most INPUT_BLOCK_SIZE bytes and never beyond
//           localHeader.compressed_size, which it counts down. inputPtr is
//           the next byte to deliver and inputLeft the bytes still there; 0
//           means the next pull refills. After a member the file position is
//           at most at the end of its data. (The Deflate path reads larger
//           pieces to the same effect: deflate_input.cpp.)
//   output  Every output byte passes through a flush of STAGING_SIZE bytes:
//           progress, CRC, write, write check, abort poll, in that order. A
//           block that lies whole in the window or in the input block is
//           flushed from there; the rest is gathered in stagingBuffer, and
//           what is left of it at the end of a member goes out through
//           FlushRemainder. The decoder hands whole windows of WINDOW_SIZE
//           bytes to FlushWindow, and the last partial window of a stream
//           that ended well. No member's output passes the uncompressed size
//           its local header declares (TakeMemberOutput).
// Memory mode (start-up decoding of the message table and the settings
// block): input is the bytes at inputPtr alone, output goes on from outputPtr
// without reset up to memoryEnd; nothing is counted, folded or written.
#include <cstring>

#include "engine/crc32.h"
#include "engine/engine.h"
#include "platform/kernel.h"

bool PullByte(uint8_t* target) {
  if (engine.inputLeft == 0) {
    if (RefillInput() == 0) return false;
  } else {
    engine.inputLeft--;
  }
  *target = *engine.inputPtr++;
  return true;
}

uint16_t RefillInput(void) {
  uint32_t remaining = engine.localHeader.compressed_size;
  if (remaining == 0) {
    engine.inputLeft = 0;
    return 0;
  }
  uint16_t count = remaining < INPUT_BLOCK_SIZE ? (uint16_t)remaining : INPUT_BLOCK_SIZE;
  UINT got = _lread(engine.selfFile, engine.inputBuffer, count);
  if (got != count) ReportReadError();
  engine.localHeader.compressed_size -= count;
  engine.inputPtr = engine.inputBuffer;
  engine.inputLeft = (uint16_t)(count - 1);  // the byte about to be delivered is taken
  return count;
}

void StageByte(uint8_t byte) {
  *engine.outputPtr++ = byte;
  if (++engine.stagingCount == STAGING_SIZE) FlushStaging();
}

void TakeMemberOutput(uint32_t count) {
  if (count > engine.localHeader.uncompressed_size) ReportEngineError(TEXT_ARCHIVE_DAMAGED);
  engine.localHeader.uncompressed_size -= count;
}

// One flush of `count` bytes wherever they lie: the steps of a full staging
// buffer, or of the remainder (which is not counted before its write).
static void FlushBlock(const uint8_t* bytes, uint16_t count, bool full) {
  if (full && engineHooks.progressBeforeWrite) engineHooks.progressBeforeWrite(count);
  UpdateCrc(bytes, count);
  CheckedWrite(_lwrite(engine.outputFile, bytes, count), count);
  if (engineHooks.progressAfterWrite) engineHooks.progressAfterWrite(count);
}

// Appends bytes to the staging buffer, flushing it each time it fills.
static void Stage(const uint8_t* bytes, uint32_t count) {
  while (count > 0) {
    uint32_t room = STAGING_SIZE - engine.stagingCount;
    uint32_t piece = count < room ? count : room;
    memcpy(engine.outputPtr, bytes, piece);
    bytes += piece;
    count -= piece;
    engine.outputPtr += piece;
    engine.stagingCount = (uint16_t)(engine.stagingCount + piece);
    if (engine.stagingCount == STAGING_SIZE) FlushStaging();
  }
}

// The stored copy, a block at a time: the same bytes reach the same flushes
// as pulling and staging them one by one. A whole input block is flushed
// where it was read.
void CopyStoredData(void) {
  uint8_t first;
  while (PullByte(&first)) {
    const uint8_t* block = engine.inputPtr - 1;
    uint16_t count = (uint16_t)(engine.inputLeft + 1);
    TakeMemberOutput(count);
    engine.inputPtr += engine.inputLeft;
    engine.inputLeft = 0;
    if (engine.stagingCount == 0 && count == STAGING_SIZE) {
      FlushBlock(block, count, true);
    } else {
      Stage(block, count);
    }
  }
}

static void CopyToMemory(const uint8_t* source, uint32_t count) {
  uint32_t room = (uint32_t)(engine.memoryEnd - engine.outputPtr);
  if (count > room) {
    count = room;
    engine.memoryOverflow = true;
  }
  memcpy(engine.outputPtr, source, count);
  engine.outputPtr += count;
}

void FlushWindow(const uint8_t* window, uint32_t count) {
  if (engine.memoryMode) {
    CopyToMemory(window, count);
    return;
  }
  TakeMemberOutput(count);
  while (engine.stagingCount == 0 && count >= STAGING_SIZE) {
    FlushBlock(window, STAGING_SIZE, true);
    window += STAGING_SIZE;
    count -= STAGING_SIZE;
  }
  Stage(window, count);
}

void FlushStaging(void) {
  if (engine.memoryMode) {
    engine.stagingCount = 0;
    return;
  }
  FlushBlock(engine.stagingBuffer, engine.stagingCount, true);
  engine.outputPtr = engine.stagingBuffer;
  engine.stagingCount = 0;
}

void FlushRemainder(void) { FlushBlock(engine.stagingBuffer, engine.stagingCount, false); }

void CheckedWrite(UINT written, UINT expected) {
  if (written == (UINT)HFILE_ERROR || written != expected) {
    ReportEngineError(TEXT_WRITE_ERROR);
  }
  if (engineHooks.pollForAbort && engineHooks.pollForAbort()) Throw(&abortPoint, UNWIND_ABORT);
}
