#include "container/crc32.h"

#include <zlib.h>

uint32_t crcRegister;
uint32_t crcTable[256];

void BuildCrcTable(void) {
  for (uint32_t i = 0; i < 256; i++) {
    uint32_t r = 0;
    uint32_t c = i;
    for (int bit = 0; bit < 8; bit++) {
      r = ((r ^ c) & 1) ? (r >> 1) ^ 0xEDB88320u : r >> 1;
      c >>= 1;
    }
    crcTable[i] = r;
  }
}

// zlib's crc32 computes the same CRC with a faster method than one table
// lookup per byte; it keeps its register complemented, ours is not.
void UpdateCrc(const uint8_t* data, uint32_t count) {
  if (count == 0) return;
  crcRegister = ~(uint32_t)crc32(~crcRegister & 0xFFFFFFFFu, data, count);
}
