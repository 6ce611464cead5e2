// The container: what the self-extractor carries besides the archive, and
// the start-up checks that guard it. It sits on the engine: its compressed
// blocks are decoded by DecodeInMemory, its failures reported by EngineFail,
// its checks use the engine's CRC-32 (engine/crc32.h).
//
//   sfx_header.h       the header record SfxHeader, its option bits and offsets
//   header_record.cpp  RunningHeader: the running program's own record
//   magic.cpp          SFX_MAGIC spelt out, for the builder and the tests only
//   self_file.cpp      OpenSelf, VerifyPrefix, CheckEndRecord, ReportHeaderCorrupt
//   message_data.h     the generated message tables (window_messages.txt,
//                      dos_messages.txt, main_dialog.txt)
//   message_table.cpp  LoadMessageTable and MessageText, window and console forms
//   settings.cpp       LoadArchiveSettings
#ifndef PACKLY_CONTAINER_CONTAINER_H
#define PACKLY_CONTAINER_CONTAINER_H

#include <cstdint>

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
