// Decoding a compressed block that is already in memory (the message tables
// and the settings block at start-up). No member is current, so the feed ends
// after exactly these bytes without touching the archive.
#include "engine/engine.h"

int DecodeInMemory(const uint8_t* source, uint16_t length, uint8_t* destination, uint32_t capacity) {
  engine.localHeader.compressed_size = 0;
  engine.inputPtr = source;
  engine.inputLeft = length;
  engine.outputPtr = destination;
  engine.memoryEnd = destination + capacity;
  engine.memoryOverflow = false;
  engine.memoryMode = true;
  int result = Inflate();
  engine.memoryMode = false;
  engine.inputLeft = 0;
  return result;
}
