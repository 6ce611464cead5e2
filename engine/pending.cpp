// The work left for the end of the run, in the order of the archive: each
// link to be made, and each directory entry whose folder gets its time and
// mode once everything below it is written.
//
// Entries are appended to a pool of PENDING_POOL_SIZE bytes. One that does
// not fit sends the pool to the scratch file (made at the first need) and
// starts it again empty, so that a run holds the pool and no more however
// many entries the archive has. Reading back gives the scratch file's
// entries in order, then the pool's. A scratch file that cannot be made,
// written or read ends the run: an entry is never lost.
//
// An entry: kind (1 byte), flags (1; bit 0: the name is UTF-8), name length
// (2), data length (2), then the name as stored and the data.
#include <cstring>

#include "engine/engine.h"
#include "engine/little_endian.h"
#include "platform/dos.h"
#include "platform/exact_names.h"

#define ENTRY_HEADER_SIZE 6
#define ENTRY_UTF8 0x01

static uint8_t pool[PENDING_POOL_SIZE];
static uint32_t poolUsed;
static HFILE scratch;          // 0 until the pool first overflows
static uint32_t scratchUsed;   // bytes the scratch file holds
static bool readingScratch;
static uint32_t readAt;        // in the scratch file, then in the pool
static PendingEntry current;

[[noreturn]] static void ScratchFailed(void) { EngineFail(NOT_ENOUGH_MEMORY_TEXT); }

static void SpillPool(void) {
  if (scratch == 0 && DosCreateScratchFile(&scratch) != 0) {
    scratch = 0;
    ScratchFailed();
  }
  if (_llseek(scratch, scratchUsed, FILE_BEGIN) != scratchUsed) ScratchFailed();
  if (_lwrite(scratch, pool, poolUsed) != poolUsed) ScratchFailed();
  scratchUsed += poolUsed;
  poolUsed = 0;
}

void NotePending(uint8_t kind, const char* storedName, bool utf8, const uint8_t* data, uint16_t dataLength) {
  uint16_t nameLength = (uint16_t)strlen(storedName);
  uint32_t size = ENTRY_HEADER_SIZE + nameLength + dataLength;
  if (poolUsed + size > PENDING_POOL_SIZE) SpillPool();
  uint8_t* entry = pool + poolUsed;
  entry[0] = kind;
  entry[1] = utf8 ? ENTRY_UTF8 : 0;
  WriteLe16(entry + 2, nameLength);
  WriteLe16(entry + 4, dataLength);
  memcpy(entry + ENTRY_HEADER_SIZE, storedName, nameLength);
  memcpy(entry + ENTRY_HEADER_SIZE + nameLength, data, dataLength);
  poolUsed += size;
}

void RewindPending(void) {
  readAt = 0;
  readingScratch = scratch != 0;
  if (readingScratch && _llseek(scratch, 0, FILE_BEGIN) != 0) ScratchFailed();
}

// The entry whose header is `header`, its name and data still to be copied.
static bool TakeHeader(const uint8_t* header, uint16_t* nameLength) {
  current.kind = header[0];
  current.utf8 = (header[1] & ENTRY_UTF8) != 0;
  *nameLength = ReadLe16(header + 2);
  current.dataLength = ReadLe16(header + 4);
  return *nameLength <= MEMBER_NAME_MAX && current.dataLength <= PENDING_DATA_MAX;
}

static void ReadScratch(void* buffer, UINT count) {
  if (_lread(scratch, buffer, count) != count) ScratchFailed();
}

static const PendingEntry* NextFromScratch(void) {
  uint8_t header[ENTRY_HEADER_SIZE];
  uint16_t nameLength;
  ReadScratch(header, sizeof header);
  if (!TakeHeader(header, &nameLength)) ScratchFailed();
  ReadScratch(current.storedName, nameLength);
  current.storedName[nameLength] = '\0';
  ReadScratch(current.data, current.dataLength);
  readAt += ENTRY_HEADER_SIZE + nameLength + current.dataLength;
  return &current;
}

static const PendingEntry* NextFromPool(void) {
  const uint8_t* entry = pool + readAt;
  uint16_t nameLength;
  TakeHeader(entry, &nameLength);
  memcpy(current.storedName, entry + ENTRY_HEADER_SIZE, nameLength);
  current.storedName[nameLength] = '\0';
  memcpy(current.data, entry + ENTRY_HEADER_SIZE + nameLength, current.dataLength);
  readAt += ENTRY_HEADER_SIZE + nameLength + current.dataLength;
  return &current;
}

const PendingEntry* NextPending(void) {
  if (readingScratch) {
    if (readAt < scratchUsed) return NextFromScratch();
    readingScratch = false;
    readAt = 0;
  }
  return readAt < poolUsed ? NextFromPool() : nullptr;
}

void DiscardPending(void) {
  if (scratch != 0) _lclose(scratch);
  scratch = 0;
  scratchUsed = 0;
  poolUsed = 0;
  readAt = 0;
  readingScratch = false;
}

void RenameMember(const PendingEntry* entry) {
  strcpy(engine.memberName, entry->storedName);
  engine.memberNameTooLong = false;
  engine.memberIsFolder = entry->kind == PENDING_FOLDER;
  HostMemberName(engine.memberName, entry->utf8);
}
