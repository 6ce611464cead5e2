// The console front end's copy of the header record: a template whose magic
// has its first two letters exchanged, so that the only true magic in the
// file is the record the builder patched. The scan finds that one and copies
// it over the template.
#include <cstring>

#include "container/container.h"
#include "dos/console.h"
#include "engine/engine.h"
#include "platform/dos.h"

SfxHeader headerTemplate = {
    {'j', 'q', 'x', 0x01, 's', 'f', 'x', 0x02}, {0}, {0}, {0}, {0}, {0}, {0}, {0}, {0xFF, 0xFF}, {0x01, 0x00}};

static uint16_t ReadStart(uint8_t* buffer) {
  uint16_t total = 0;
  while (total < SFX_HEADER_SCAN_LIMIT) {
    WORD got = 0;
    if (DosRead(engine.selfFile, buffer + total, (WORD)(SFX_HEADER_SCAN_LIMIT - total), &got) != 0 || got == 0) break;
    total = (uint16_t)(total + got);
  }
  return total;
}

void FindHeaderRecord(void) {
  uint8_t* buffer = (uint8_t*)LocalAlloc(LMEM_FIXED | LMEM_ZEROINIT, SFX_HEADER_SCAN_LIMIT);
  if (!buffer) ConsoleFatal(HEADER_CORRUPT_TEXT);
  uint16_t count = ReadStart(buffer);
  uint8_t swap = headerTemplate.magic[0];
  headerTemplate.magic[0] = headerTemplate.magic[1];
  headerTemplate.magic[1] = swap;
  for (uint16_t p = 0; count >= 8 && p <= count - 8; p++) {
    if (buffer[p] == headerTemplate.magic[0] && CompareBytes(buffer + p, headerTemplate.magic, 8) == 0) {
      if ((uint32_t)p + SFX_HEADER_SIZE > count) break;
      memcpy(&headerTemplate, buffer + p, SFX_HEADER_SIZE);
      LocalFree(buffer);
      return;
    }
  }
  ConsoleFatal(INTERNAL_ERROR_3);
}
