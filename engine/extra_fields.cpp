// The local header's extra field, read as the walk passes over it: a run of
// records, each a 16-bit id, a 16-bit size and that many bytes. Two of them
// matter for the file written:
//   0x5455  extended timestamp: a flags byte, then (flag 0x01) the
//           modification time in seconds since 1970, UTC
//   0x756E  ASi Unix: CRC-32 of what follows, the 16-bit Unix mode, then
//           size or device, owner and group, and a link's target
// The walk's position after the field is always the field's end, whatever
// the records inside say: a record that claims more than is left ends the
// reading and the rest is passed over.
#include <zlib.h>

#include "engine/little_endian.h"
#include "engine/engine.h"
#include "engine/zip_records.h"
#include "platform/dos.h"

#define DOS_DATE_YEAR_2038 ((2038 - 1980) << 9)

static void ReadExtraBytes(void* buffer, UINT count) {
  if (_lread(engine.selfFile, buffer, count) != count) ReportReadError();
}

// The field is a signed 32-bit count in its first definition; writers that
// reach past 2038 store it unsigned, which only the DOS date can tell apart.
static int64_t UtcSeconds(uint32_t stored) {
  bool pastSigned = stored >= 0x80000000u && engine.localHeader.mod_date >= DOS_DATE_YEAR_2038;
  return pastSigned ? (int64_t)stored : (int64_t)(int32_t)stored;
}

// Reads what the record of `id` and `size` holds for the file; returns how
// many of its bytes were read.
static uint16_t ReadExtraRecord(uint16_t id, uint16_t size) {
  MemberExtras& extras = engine.memberExtras;
  uint8_t data[ZIP_ASI_UNIX_SIZE];
  if (id == ZIP_TIMESTAMP_EXTRA_ID && size >= ZIP_TIMESTAMP_SIZE) {
    ReadExtraBytes(data, ZIP_TIMESTAMP_SIZE);
    if (data[0] & ZIP_TIMESTAMP_HAS_MTIME) {
      extras.hasUtcTime = true;
      extras.utcTime = UtcSeconds(ReadLe32(data + 1));
    }
    return ZIP_TIMESTAMP_SIZE;
  }
  // A record with a link's target names no regular file; it is passed over.
  if (id == ZIP_ASI_UNIX_EXTRA_ID && size == ZIP_ASI_UNIX_SIZE) {
    ReadExtraBytes(data, ZIP_ASI_UNIX_SIZE);
    uint32_t crc = (uint32_t)crc32(crc32(0L, Z_NULL, 0), data + 4, ZIP_ASI_UNIX_SIZE - 4);
    if (crc == ReadLe32(data)) {
      extras.hasUnixMode = true;
      extras.unixMode = ReadLe16(data + 4);
    }
    return ZIP_ASI_UNIX_SIZE;
  }
  return 0;
}

void ReadLocalExtraField(uint16_t length) {
  engine.memberExtras = MemberExtras{};
  uint16_t left = length;
  while (left >= ZIP_EXTRA_HEADER_SIZE) {
    uint8_t header[ZIP_EXTRA_HEADER_SIZE];
    ReadExtraBytes(header, sizeof header);
    left = (uint16_t)(left - ZIP_EXTRA_HEADER_SIZE);
    uint16_t size = ReadLe16(header + 2);
    if (size > left) break;
    uint16_t used = ReadExtraRecord(ReadLe16(header), size);
    SkipForward((uint16_t)(size - used));
    left = (uint16_t)(left - size);
  }
  SkipForward(left);
}

// A regular file's mode gives its permission bits; anything else, or no
// mode, the bits a new file gets. The platform takes no set-id or sticky bit.
void SetOutputFileMode(void) {
  const MemberExtras& extras = engine.memberExtras;
  bool regular = extras.hasUnixMode && (extras.unixMode & UNIX_TYPE_MASK) == UNIX_REGULAR_FILE;
  DosSetFileMode(engine.outputFile, regular, extras.unixMode);
}
