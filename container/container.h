// The container: what the self-extractor carries besides the archive, and
// the start-up checks that guard it.
//
//   sfx_header.h     the header record SfxHeader and its option bits
//   crc32.h          BuildCrcTable, UpdateCrc, crcRegister
//   self_file.cpp    OpenSelf, VerifyPrefix, CheckEndRecord
//   message_table.cpp  LoadMessageTable and MessageText, window and console forms
//   settings.cpp     LoadArchiveSettings
#ifndef PACKLY_CONTAINER_CONTAINER_H
#define PACKLY_CONTAINER_CONTAINER_H

#include "container/crc32.h"
#include "container/message_data.h"
#include "container/sfx_header.h"

#define HEADER_CORRUPT_TEXT \
  "Packly Self-Extractor header corrupt.  Possible cause:  bad disk or file transfer error"

#define SETTINGS_BLOCK_LIMIT 1000

// Each reports through engineHooks.reportError and does not return on failure.
[[noreturn]] void ReportHeaderCorrupt(void);
void OpenSelf(void);
void VerifyPrefix(const SfxHeader& record, uint32_t prefix_crc, uint32_t zip_start);
// endRecordText is the front end's text for a damaged end record.
void CheckEndRecord(uint32_t end_record_offset, const char* endRecordText);

void LoadMessageTable(void);     // the window table, converted to ANSI
const char* MessageText(int index);
void LoadDosMessageTable(void);  // the console table, kept in OEM
const char* DosMessageText(int index);

void LoadArchiveSettings(uint32_t settings_offset, uint32_t zip_start);

#endif
