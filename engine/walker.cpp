// The record walker: strictly front to back from zip_start, every record
// skipped by the lengths it carries, the central directory never used to find
// members. The archive position is the only cursor and never moves back:
// positions are unsigned 32-bit, a skip goes forward and never past the end
// of the file, and each record must lie behind the one before it.
#include <cstring>

#include "engine/engine.h"
#include "engine/little_endian.h"
#include "engine/zip_records.h"
#include "platform/exact_names.h"

// The fixed part of the record being read, from its signature on; the
// central directory record's is the largest.
static uint8_t record[ZIP_CENTRAL_SIZE];
static char lastNameByte;  // the name's last byte, also when the name was cut
static char storedName[PATH_BUFFER_SIZE];  // a folder's or a link's name as stored

static void ReadExactly(void* buffer, UINT count) {
  if (_lread(engine.selfFile, buffer, count) != count) ReportReadError();
}

// The rest of the fixed part of a record whose signature has been read.
static void ReadRecordRest(UINT size) { ReadExactly(record + ZIP_SIGNATURE_SIZE, size - ZIP_SIGNATURE_SIZE); }

static bool SeekArchive(DWORD position) {
  return position != (DWORD)HFILE_ERROR && _llseek(engine.selfFile, position, FILE_BEGIN) == position;
}

DWORD ArchivePosition(void) {
  DWORD here = _llseek(engine.selfFile, 0, FILE_CURRENT);
  if (here == (DWORD)HFILE_ERROR) ReportReadError();
  return here;
}

void SkipForward(uint32_t count) {
  if (count == 0) return;
  DWORD here = ArchivePosition();
  if (here > engine.archiveEnd || count > engine.archiveEnd - here) ReportReadError();
  if (!SeekArchive(here + count)) ReportReadError();
}

// A link's target may have been decoding into memory.
static void CleanUpAfterUnwind(void) {
  if (engine.outputFile != 0) {
    _lclose(engine.outputFile);
    engine.outputFile = 0;
  }
  engine.memoryMode = false;
  DiscardPending();
}

// The point is disarmed on the way out, either way: once the run has
// returned, a Throw to it is an internal error, not a jump into a dead frame.
int RunExtraction(void) {
  int code = Catch(&abortPoint);
  if (code != 0) {
    CleanUpAfterUnwind();
    HostUnzipRunEnds();
    if (engineHooks.runEnding) engineHooks.runEnding();
    DisarmCatch(&abortPoint);
    return code;
  }
  HostUnzipRunStarts();
  if (engineHooks.runStarting) engineHooks.runStarting();
  // A file whose end no 32-bit position reaches gets the seek's failure
  // value, 0xFFFFFFFF, the farthest position there is: its reads still come
  // up short where it really ends.
  engine.archiveEnd = _llseek(engine.selfFile, 0, FILE_END);
  if (!SeekArchive(engine.zipStart)) ReportEngineError(TEXT_SEEK_ERROR);
  WalkArchive();
  MakePendingLinks();
  SetFolderEntries();
  DiscardPending();
  HostUnzipRunEnds();
  if (engineHooks.runEnding) engineHooks.runEnding();
  DisarmCatch(&abortPoint);
  return 0;
}

void WalkArchive(void) {
  bool first = true;
  DWORD previous = 0;
  for (;;) {
    DWORD here = ArchivePosition();
    if (!first && here <= previous) ReportEngineError(TEXT_ARCHIVE_DAMAGED);
    first = false;
    previous = here;
    ReadExactly(record, ZIP_SIGNATURE_SIZE);
    switch (ReadLe32(record + ZIP_SIGNATURE)) {
      case ZIP_LOCAL_SIGNATURE:
        ReadLocalEntry();
        break;
      case ZIP_CENTRAL_SIGNATURE:
        SkipCentralEntry();
        break;
      case ZIP_END_SIGNATURE:
        ReadEndRecord();
        return;
      default:
        ReportEngineError(TEXT_INVALID_HEADER);
    }
  }
}

static void ParseLocalHeader(LocalHeader* header) {
  header->flags = ReadLe16(record + ZIP_LOCAL_FLAGS);
  header->method = ReadLe16(record + ZIP_LOCAL_METHOD);
  header->mod_time = ReadLe16(record + ZIP_LOCAL_TIME);
  header->mod_date = ReadLe16(record + ZIP_LOCAL_DATE);
  header->crc32 = ReadLe32(record + ZIP_LOCAL_CRC);
  header->compressed_size = ReadLe32(record + ZIP_LOCAL_COMPRESSED);
  header->uncompressed_size = ReadLe32(record + ZIP_LOCAL_UNCOMPRESSED);
  header->name_length = ReadLe16(record + ZIP_LOCAL_NAME_LENGTH);
  header->extra_length = ReadLe16(record + ZIP_LOCAL_EXTRA_LENGTH);
}

void ReadLocalEntry(void) {
  ReadRecordRest(ZIP_LOCAL_SIZE);
  ParseLocalHeader(&engine.localHeader);
  LocalHeader& header = engine.localHeader;
  ReadEntryName(header.name_length, engine.memberName);
  ReadLocalExtraField(header.extra_length);
  bool utf8 = (header.flags & ZIP_FLAG_UTF8_NAME) != 0;
  engine.memberIsFolder = header.name_length > 0 && IsSeparator(lastNameByte);
  bool link = !engine.memberIsFolder && IsLinkMember();
  if (engine.memberIsFolder || link) strcpy(storedName, engine.memberName);
  // The layer knows each member by its stored name before anything names it.
  HostMemberName(engine.memberName, utf8);
  bool extracted = false;
  if (engine.memberNameTooLong) {
    SkipMember(SKIP_NAME_TOO_LONG);
  } else if (engine.memberIsFolder) {
    UnzipFolderEntry(storedName, utf8);
  } else if (link) {
    UnzipLinkEntry(storedName, utf8);
  } else if (PrepareTarget()) {
    ExtractMember();
    if (engineHooks.memberDone) engineHooks.memberDone();
    extracted = true;
  }
  // A directory entry is taken to carry neither data nor a descriptor: the
  // next record starts right after its extra field.
  if (engine.memberIsFolder) return;
  // A member not written is passed over whole, and so is the rest of a link's
  // data. After a file that was written, the walk goes on from where its
  // feed stopped: the end of its data, or for a Deflate stream that ended in
  // an earlier block, the end of that block.
  if (!extracted) SkipForward(header.compressed_size);
  header.compressed_size = 0;
  if (header.flags & ZIP_FLAG_DATA_DESCRIPTOR) SkipForward(ZIP_DESCRIPTOR_SIZE);
}

void SkipCentralEntry(void) {
  ReadRecordRest(ZIP_CENTRAL_SIZE);
  ReadEntryName(ReadLe16(record + ZIP_CENTRAL_NAME_LENGTH), engine.memberName);
  SkipForward(ReadLe16(record + ZIP_CENTRAL_EXTRA_LENGTH));
  SkipForward(ReadLe16(record + ZIP_CENTRAL_COMMENT_LENGTH));
}

// The walk ends here, so the comment is not passed over: nothing behind the
// end record is read, and a comment length that runs past the end of the
// file costs a complete run nothing.
void ReadEndRecord(void) { ReadRecordRest(ZIP_END_SIZE); }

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
