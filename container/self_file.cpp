// Opening the program's own file and the two start-up checks.
#include <cstring>

#include "container/container.h"
#include "engine/crc32.h"
#include "engine/engine.h"
#include "platform/kernel.h"

void ReportHeaderCorrupt(void) { EngineFail(HEADER_CORRUPT_TEXT); }

void OpenSelf(void) {
  HFILE file = _lopen(engine.modulePath, OF_READ | OF_SHARE_DENY_WRITE);
  if (file == HFILE_ERROR) ReportHeaderCorrupt();
  engine.selfFile = file;
}

// The first position where all eight bytes of the magic match.
static bool FindMagic(const uint8_t* block, uint32_t size, const uint8_t* magic, uint32_t* found) {
  if (size < 8) return false;
  for (uint32_t p = 0; p <= size - 8; p++) {
    if (block[p] == magic[0] && memcmp(block + p, magic, 8) == 0) {
      *found = p;
      return true;
    }
  }
  return false;
}

static bool PrefixMatches(uint8_t* block, uint32_t zip_start, const SfxHeader& record,
                          uint32_t prefix_crc) {
  if (_llseek(engine.selfFile, 0, FILE_BEGIN) != 0 || zip_start == 0) return false;
  if (_hread(engine.selfFile, block, zip_start) != zip_start) return false;
  uint32_t position;
  if (!FindMagic(block, zip_start, record.magic, &position)) return false;
  if (zip_start - position < SFX_OFFSET_PREFIX_CRC + 4) return false;  // its CRC field cut off
  memset(block + position + SFX_OFFSET_PREFIX_CRC, 0, 4);
  crcRegister = 0xFFFFFFFFu;
  UpdateCrc(block, zip_start);
  return ~crcRegister == prefix_crc;
}

void VerifyPrefix(const SfxHeader& record, uint32_t prefix_crc, uint32_t zip_start) {
  // A zip_start past the end of the file fails the read below.
  HGLOBAL handle = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, zip_start ? zip_start : 1);
  uint8_t* block = handle ? (uint8_t*)GlobalLock(handle) : nullptr;
  if (!block) ReportHeaderCorrupt();
  bool good = PrefixMatches(block, zip_start, record, prefix_crc);
  GlobalUnlock(handle);
  GlobalFree(handle);
  if (!good) ReportHeaderCorrupt();
}

void CheckEndRecord(uint32_t end_record_offset, const char* endRecordText) {
  if (end_record_offset == 0) return;
  static const uint8_t expected[4] = {'P', 'K', 0x05, 0x06};
  uint8_t found[4];
  if (_llseek(engine.selfFile, end_record_offset, FILE_BEGIN) != end_record_offset ||
      _lread(engine.selfFile, found, 4) != 4 || memcmp(found, expected, 4) != 0) {
    EngineFail(endRecordText);
  }
}
