// Writing one member: create the file, copy or decode its data through the
// staging buffer, give it the member's time and permission bits, compare the
// CRC.
#include <cstring>

#include "engine/crc32.h"
#include "engine/engine.h"
#include "engine/zip_records.h"
#include "platform/dos.h"
#include "platform/wsprintf.h"

static void PrepareStreams(void) {
  engine.inputLeft = 0;
  engine.stagingCount = 0;
  engine.outputPtr = engine.stagingBuffer;
  crcRegister = 0xFFFFFFFFu;
}

void ReportBadCrc(uint32_t computed) {
  wsprintf(messageBuffer, engineHooks.text(TEXT_BAD_CRC), engineHooks.outputName(), computed,
           engine.localHeader.crc32);
  EngineFail(messageBuffer);
}

void ExtractMember(void) {
  PrepareStreams();
  if (!engineHooks.createOutputFile()) ReportEngineError(TEXT_CANT_CREATE_FILE);
  switch (engine.localHeader.method) {
    case ZIP_METHOD_STORED:
      if (engineHooks.showStatus) engineHooks.showStatus();
      CopyStoredData();
      break;
    case ZIP_METHOD_DEFLATED:
      if (engineHooks.showStatus) engineHooks.showStatus();
      Inflate();
      break;
    default:
      ReportEngineError(TEXT_UNSUPPORTED_METHOD);
  }
  engine.filesExtracted++;
  if (engine.stagingCount > 0) FlushRemainder();
  SetOutputFileTime();
  SetOutputFileMode();
  // Writes reach the disk behind the engine's back; the close reports one that failed.
  HFILE closed = _lclose(engine.outputFile);
  engine.outputFile = 0;
  if (closed == HFILE_ERROR) ReportEngineError(TEXT_WRITE_ERROR);
  uint32_t computed = ~crcRegister;
  if (computed != engine.localHeader.crc32) ReportBadCrc(computed);
}

// The extended timestamp is UTC and so means one moment wherever the archive
// was made; the DOS words are the local time of the machine that made it.
void SetOutputFileTime(void) {
  if (engine.memberExtras.hasUtcTime) {
    DosSetFileTimeUtc(engine.outputFile, engine.memberExtras.utcTime);
  } else {
    DosSetFileTime(engine.outputFile, engine.localHeader.mod_time, engine.localHeader.mod_date);
  }
}

// The position after the last separator; one in the first position does not
// count, and a drive colon is no separator.
const char* BaseName(const char* path) {
  size_t length = strlen(path);
  for (size_t i = length; i > 1; i--) {
    if (IsSeparator(path[i - 1])) return path + i;
  }
  return path;
}

char* BaseName(char* path) { return const_cast<char*>(BaseName(static_cast<const char*>(path))); }

int CompareBytes(const void* a, const void* b, uint16_t count) {
  const uint8_t* x = (const uint8_t*)a;
  const uint8_t* y = (const uint8_t*)b;
  for (uint16_t i = 0; i < count; i++) {
    if (x[i] != y[i]) return 1;
  }
  return 0;
}
