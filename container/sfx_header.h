// The header record of the self-extractor's container, shared by the stub and
// the builder (which links this layout and the magic, nothing else of the
// container).
//
// File layout: [stub program (holds the header record)] [settings block]
// [ZIP archive]. Everything before zip_start is the prefix that prefix_crc
// covers. Every offset in the record and inside the appended archive is
// absolute from the start of the file.
#ifndef PACKLY_CONTAINER_SFX_HEADER_H
#define PACKLY_CONTAINER_SFX_HEADER_H

#include <cstdint>

#include "engine/little_endian.h"

// The 46-byte header record as it lies in the file. Its fields are byte
// arrays read with the little-endian helpers, so the layout is the file's
// and no alignment or byte order of the host can creep in.
struct SfxHeader {
  uint8_t magic[8];            // "qjx" 01 "sfx" 02
  uint8_t prefix_crc[4];       // CRC-32 of [0, zip_start) with these 4 bytes as 0
  uint8_t zip_start[4];        // first local header; length of the prefix
  uint8_t settings_offset[4];  // 0: no settings block
  uint8_t end_record_offset[4];  // 0: end-record check skipped
  uint8_t total_size[4];       // sum of the members' uncompressed sizes
  uint8_t option_flags[2];
  uint8_t reserved1[12];       // 0
  uint8_t reserved2[2];        // 0xFFFF
  uint8_t reserved3[2];        // 0x0001
};
static_assert(sizeof(SfxHeader) == 46, "the header record is 46 bytes in the file");

#define SFX_HEADER_SIZE 46
#define SFX_OFFSET_MAGIC 0
#define SFX_OFFSET_PREFIX_CRC 8
#define SFX_OFFSET_ZIP_START 12
#define SFX_OFFSET_SETTINGS 16
#define SFX_OFFSET_END_RECORD 20
#define SFX_OFFSET_TOTAL_SIZE 24
#define SFX_OFFSET_OPTION_FLAGS 28

#define SFXF_CTL3D 0x01
#define SFXF_OVERWRITE 0x02
#define SFXF_SETUP_CAPTION 0x10

// The DOS front end scans no further than this for the record.
#define SFX_HEADER_SCAN_LIMIT 32767
#define SFX_HEADER_LATEST_START 32760

extern const uint8_t SFX_MAGIC[8];

// The running program's copy, patched into the stub file by the builder.
const SfxHeader& RunningHeader(void);

inline uint32_t HeaderPrefixCrc(const SfxHeader& h) { return ReadLe32(h.prefix_crc); }
inline uint32_t HeaderZipStart(const SfxHeader& h) { return ReadLe32(h.zip_start); }
inline uint32_t HeaderSettingsOffset(const SfxHeader& h) { return ReadLe32(h.settings_offset); }
inline uint32_t HeaderEndRecordOffset(const SfxHeader& h) { return ReadLe32(h.end_record_offset); }
inline uint32_t HeaderTotalSize(const SfxHeader& h) { return ReadLe32(h.total_size); }
inline uint16_t HeaderOptionFlags(const SfxHeader& h) { return ReadLe16(h.option_flags); }

#endif
