// Input feed, staging buffer and window flush.
//
// Contract of the streams (file mode):
//   input   The feed reads the current member's compressed data from selfFile
//           in blocks of at most INPUT_BLOCK_SIZE bytes and never beyond
//           localHeader.compressed_size, which it counts down. inputPtr is
//           the next byte to deliver and inputLeft the bytes still there; 0
//           means the next pull refills. After a member the file position is
//           at most at the end of its data.
//   output  Every output byte passes through stagingBuffer. A full buffer
//           (STAGING_SIZE bytes) is flushed at once: progress, CRC, write,
//           write check, abort poll. The bytes left at the end of a member go
//           out through FlushRemainder. The decoder hands whole windows of
//           WINDOW_SIZE bytes to FlushWindow, and the last partial window of a
//           stream that ended well.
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

// The stored copy, a block at a time: the same bytes reach the same flushes
// as pulling and staging them one by one.
void CopyStoredData(void) {
  uint8_t first;
  while (PullByte(&first)) {
    StageByte(first);
    while (engine.inputLeft > 0) {
      uint16_t room = (uint16_t)(STAGING_SIZE - engine.stagingCount);
      uint16_t piece = engine.inputLeft < room ? engine.inputLeft : room;
      memcpy(engine.outputPtr, engine.inputPtr, piece);
      engine.inputPtr += piece;
      engine.inputLeft = (uint16_t)(engine.inputLeft - piece);
      engine.outputPtr += piece;
      engine.stagingCount = (uint16_t)(engine.stagingCount + piece);
      if (engine.stagingCount == STAGING_SIZE) FlushStaging();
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

void FlushWindow(uint32_t count) {
  const uint8_t* source = engine.inflateWindow;
  if (engine.memoryMode) {
    CopyToMemory(source, count);
    return;
  }
  while (count > 0) {
    uint32_t room = STAGING_SIZE - engine.stagingCount;
    uint32_t piece = count < room ? count : room;
    memcpy(engine.outputPtr, source, piece);
    source += piece;
    count -= piece;
    engine.outputPtr += piece;
    engine.stagingCount = (uint16_t)(engine.stagingCount + piece);
    if (engine.stagingCount == STAGING_SIZE) FlushStaging();
  }
}

void FlushStaging(void) {
  if (engine.memoryMode) {
    engine.stagingCount = 0;
    return;
  }
  if (engineHooks.progressBeforeWrite) engineHooks.progressBeforeWrite(engine.stagingCount);
  UpdateCrc(engine.stagingBuffer, engine.stagingCount);
  CheckedWrite(_lwrite(engine.outputFile, engine.stagingBuffer, engine.stagingCount));
  if (engineHooks.progressAfterWrite) engineHooks.progressAfterWrite(engine.stagingCount);
  engine.outputPtr = engine.stagingBuffer;
  engine.stagingCount = 0;
}

void FlushRemainder(void) {
  UpdateCrc(engine.stagingBuffer, engine.stagingCount);
  CheckedWrite(_lwrite(engine.outputFile, engine.stagingBuffer, engine.stagingCount));
  if (engineHooks.progressAfterWrite) engineHooks.progressAfterWrite(engine.stagingCount);
}

void CheckedWrite(UINT written) {
  if (written == (UINT)HFILE_ERROR || written != engine.stagingCount) {
    ReportEngineError(TEXT_WRITE_ERROR);
  }
  if (engineHooks.pollForAbort && engineHooks.pollForAbort()) Throw(&abortPoint, UNWIND_ABORT);
}
