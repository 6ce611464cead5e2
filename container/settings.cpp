// The per-archive settings block: four NUL-terminated OEM strings, raw
// Deflate, between the programs and the archive.
#include <cstring>

#include "container/container.h"
#include "engine/engine.h"
#include "platform/kernel.h"

// The next string of the decoded block, cut to `limit` characters, copied
// into `destination`; returns where the string after it begins. A block that
// ends without a NUL ends the string there.
static const char* TakeString(const char* from, const char* end, char* destination, size_t limit) {
  const char* stop = (const char*)memchr(from, '\0', (size_t)(end - from));
  if (!stop) stop = end;
  size_t length = (size_t)(stop - from);
  if (destination) {
    size_t kept = length < limit ? length : limit;
    memcpy(destination, from, kept);
    destination[kept] = '\0';
  }
  return stop < end ? stop + 1 : end;
}

static void TakeStrings(const char* decoded, const char* end) {
  char startup[STARTUP_TEXT_SIZE];
  const char* next = TakeString(decoded, end, engine.targetFolder, PATH_BUFFER_SIZE - 1);
  next = TakeString(next, end, engine.runCommand, RUN_COMMAND_SIZE - 1);
  next = TakeString(next, end, nullptr, 0);
  TakeString(next, end, startup, STARTUP_TEXT_SIZE - 1);
  if (startup[0] == '\0') return;
  engine.startupText = (char*)LocalAlloc(LMEM_FIXED | LMEM_ZEROINIT, STARTUP_TEXT_SIZE);
  if (engine.startupText) strcpy(engine.startupText, startup);
}

static bool ReadBlock(uint32_t settings_offset, uint8_t* input, uint32_t length) {
  return _llseek(engine.selfFile, settings_offset, FILE_BEGIN) == settings_offset &&
         _lread(engine.selfFile, input, (UINT)length) == length;
}

void LoadArchiveSettings(uint32_t settings_offset, uint32_t zip_start) {
  if (settings_offset == 0) return;
  // A block that does not lie before the archive or overflows its buffer
  // would be damage, which the prefix check has ruled out for our builder.
  if (settings_offset >= zip_start || zip_start - settings_offset > SETTINGS_BLOCK_LIMIT) {
    ReportHeaderCorrupt();
  }
  uint32_t length = zip_start - settings_offset;
  uint8_t* input = (uint8_t*)LocalAlloc(LMEM_FIXED | LMEM_ZEROINIT, SETTINGS_BLOCK_LIMIT);
  char* decoded = (char*)LocalAlloc(LMEM_FIXED | LMEM_ZEROINIT, SETTINGS_BLOCK_LIMIT);
  if (!input || !decoded || !ReadBlock(settings_offset, input, length)) {
    // The report does not come back; the two blocks are released first.
    if (input) LocalFree(input);
    if (decoded) LocalFree(decoded);
    ReportHeaderCorrupt();
  }
  DecodeInMemory(input, (uint16_t)length, (uint8_t*)decoded, SETTINGS_BLOCK_LIMIT);
  TakeStrings(decoded, (const char*)engine.outputPtr);
  LocalFree(input);
  LocalFree(decoded);
}
