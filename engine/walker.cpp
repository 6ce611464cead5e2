// The record walker: strictly front to back from zip_start, every record
// skipped by the lengths it carries, the central directory never used to find
// members. The archive position is the only cursor and never moves back.
#include <cstring>

#include "container/little_endian.h"
#include "engine/engine.h"

#define SIGNATURE_LOCAL 0x04034B50u
#define SIGNATURE_CENTRAL 0x02014B50u
#define SIGNATURE_END 0x06054B50u
#define LOCAL_HEADER_SIZE 26
#define CENTRAL_HEADER_SIZE 42
#define END_RECORD_SIZE 18
#define DATA_DESCRIPTOR_SIZE 16

static char lastNameByte;  // the name's last byte, also when the name was cut

static void ReadExactly(void* buffer, UINT count) {
  if (_lread(engine.selfFile, buffer, count) != count) ReportReadError();
}

static void SkipForward(uint32_t count) {
  // A skip past the end is not examined here: the next read comes up short.
  if (count > 0) _llseek(engine.selfFile, (LONG)count, FILE_CURRENT);
}

static void CloseOutputAfterUnwind(void) {
  if (engine.outputFile != 0) {
    _lclose(engine.outputFile);
    engine.outputFile = 0;
  }
}

int RunExtraction(void) {
  int code = Catch(&abortPoint);
  if (code != 0) {
    CloseOutputAfterUnwind();
    if (engineHooks.runEnding) engineHooks.runEnding();
    return code;
  }
  if (engineHooks.runStarting) engineHooks.runStarting();
  if (_llseek(engine.selfFile, (LONG)engine.zipStart, FILE_BEGIN) != (LONG)engine.zipStart) {
    ReportEngineError(TEXT_SEEK_ERROR);
  }
  WalkArchive();
  if (engineHooks.runEnding) engineHooks.runEnding();
  return 0;
}

void WalkArchive(void) {
  for (;;) {
    uint8_t signature[4];
    ReadExactly(signature, sizeof signature);
    switch (ReadLe32(signature)) {
      case SIGNATURE_LOCAL:
        ReadLocalEntry();
        break;
      case SIGNATURE_CENTRAL:
        SkipCentralEntry();
        break;
      case SIGNATURE_END:
        ReadEndRecord();
        return;
      default:
        ReportEngineError(TEXT_INVALID_HEADER);
    }
  }
}

static void ParseLocalHeader(const uint8_t* record, LocalHeader* header) {
  header->flags = ReadLe16(record + 2);
  header->method = ReadLe16(record + 4);
  header->mod_time = ReadLe16(record + 6);
  header->mod_date = ReadLe16(record + 8);
  header->crc32 = ReadLe32(record + 10);
  header->compressed_size = ReadLe32(record + 14);
  header->name_length = ReadLe16(record + 22);
  header->extra_length = ReadLe16(record + 24);
}

void ReadLocalEntry(void) {
  uint8_t record[LOCAL_HEADER_SIZE];
  ReadExactly(record, sizeof record);
  ParseLocalHeader(record, &engine.localHeader);
  LocalHeader& header = engine.localHeader;
  ReadEntryName(header.name_length, engine.memberName);
  ReadLocalExtraField(header.extra_length);
  // A directory entry creates nothing; what data or descriptor it carries is
  // skipped by its own lengths below, like any member not extracted.
  bool directory = header.name_length > 0 && IsSeparator(lastNameByte);
  if (!directory && !engine.memberNameTooLong && PrepareTarget()) {
    ExtractMember();
    if (engineHooks.memberDone) engineHooks.memberDone();
  }
  // Whatever of the data was not read: all of it for a skipped member, the
  // tail behind a Deflate stream that ended early.
  SkipForward(header.compressed_size);
  header.compressed_size = 0;
  if (header.flags & ZIP_FLAG_DATA_DESCRIPTOR) SkipForward(DATA_DESCRIPTOR_SIZE);
}

void SkipCentralEntry(void) {
  uint8_t record[CENTRAL_HEADER_SIZE];
  ReadExactly(record, sizeof record);
  ReadEntryName(ReadLe16(record + 24), engine.memberName);
  SkipForward(ReadLe16(record + 26));
  SkipForward(ReadLe16(record + 28));
}

void ReadEndRecord(void) {
  uint8_t record[END_RECORD_SIZE];
  ReadExactly(record, sizeof record);
  SkipForward(ReadLe16(record + 16));
}

// A name longer than the buffer is read to its end (so the walk stays in
// step) but only its start is kept, and the member is not extracted.
void ReadEntryName(uint16_t length, char* buffer) {
  uint16_t kept = length < MEMBER_NAME_MAX ? length : MEMBER_NAME_MAX;
  ReadExactly(buffer, kept);
  buffer[kept] = '\0';
  lastNameByte = kept > 0 ? buffer[kept - 1] : '\0';
  engine.memberNameTooLong = length > MEMBER_NAME_MAX;
  uint16_t rest = (uint16_t)(length - kept);
  while (rest > 0) {
    char discard[256];
    uint16_t piece = rest < sizeof discard ? rest : (uint16_t)sizeof discard;
    ReadExactly(discard, piece);
    lastNameByte = discard[piece - 1];
    rest = (uint16_t)(rest - piece);
  }
}
