#include "engine/crc32.h"

#include <zlib.h>

uint32_t crcRegister;

// The table is zlib's, the standard one of this CRC; a zlib built to make its
// tables at run time makes them on this first request, before any check.
void BuildCrcTable(void) { (void)get_crc_table(); }

// zlib's crc32 computes the same CRC with a faster method than one table
// lookup per byte; it keeps its register complemented, ours is not.
void UpdateCrc(const uint8_t* data, uint32_t count) {
  if (count == 0) return;
  crcRegister = ~(uint32_t)crc32(~crcRegister & 0xFFFFFFFFu, data, count);
}
