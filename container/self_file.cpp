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

// The prefix is read and folded into the CRC a piece at a time, through one
// buffer, instead of into one block of zip_start bytes: the same bytes are
// checked the same way, without a fresh block the size of the program to
// fault in and give back at every start. In front of each piece the buffer
// keeps the last 7 bytes of the one before, where a match of the magic may
// begin that ends in this one.
#define PREFIX_PIECE_SIZE 65536u
#define PREFIX_CARRY 7u

// The record's CRC field counts as zero: its bytes that lie in this piece.
static void ClearCrcField(uint32_t record, uint8_t* piece, uint32_t count, uint32_t offset) {
  for (uint32_t i = record + SFX_OFFSET_PREFIX_CRC; i < record + SFX_OFFSET_PREFIX_CRC + 4; i++) {
    if (i >= offset && i - offset < count) piece[i - offset] = 0;
  }
}

static bool PrefixMatches(uint8_t* buffer, uint32_t zip_start, const SfxHeader& record, uint32_t prefix_crc) {
  if (_llseek(engine.selfFile, 0, FILE_BEGIN) != 0 || zip_start == 0) return false;
  uint8_t* piece = buffer + PREFIX_CARRY;
  uint32_t carried = 0, position = 0;
  bool found = false;
  crcRegister = 0xFFFFFFFFu;
  for (uint32_t offset = 0, count = 0; offset < zip_start; offset += count) {
    count = zip_start - offset < PREFIX_PIECE_SIZE ? zip_start - offset : PREFIX_PIECE_SIZE;
    if (_hread(engine.selfFile, piece, count) != count) return false;
    if (!found && FindMagic(piece - carried, carried + count, record.magic, &position)) {
      found = true;
      position += offset - carried;
    }
    if (found) ClearCrcField(position, piece, count, offset);
    UpdateCrc(piece, count);
    uint32_t kept = carried + count < PREFIX_CARRY ? carried + count : PREFIX_CARRY;
    memmove(piece - kept, piece + count - kept, kept);
    carried = kept;
  }
  if (!found || zip_start - position < SFX_OFFSET_PREFIX_CRC + 4) return false;  // its CRC field cut off
  return ~crcRegister == prefix_crc;
}

void VerifyPrefix(const SfxHeader& record, uint32_t prefix_crc, uint32_t zip_start) {
  HGLOBAL handle = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, PREFIX_CARRY + PREFIX_PIECE_SIZE);
  uint8_t* buffer = handle ? (uint8_t*)GlobalLock(handle) : nullptr;
  if (!buffer) ReportHeaderCorrupt();
  bool good = PrefixMatches(buffer, zip_start, record, prefix_crc);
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
