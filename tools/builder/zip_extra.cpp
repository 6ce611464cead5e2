#include <zlib.h>

#include "engine/little_endian.h"
#include "tools/builder/builder.h"
#include "engine/zip_records.h"

std::vector<ExtraRecord> ExtraRecords(const Bytes& field) {
  std::vector<ExtraRecord> records;
  size_t p = 0;
  while (p + ZIP_EXTRA_HEADER_SIZE <= field.size()) {
    size_t size = ReadLe16(&field[p + 2]);
    if (p + ZIP_EXTRA_HEADER_SIZE + size > field.size()) break;
    records.push_back({ReadLe16(&field[p]), p + ZIP_EXTRA_HEADER_SIZE, size});
    p += ZIP_EXTRA_HEADER_SIZE + size;
  }
  return records;
}

Bytes WithoutExtraRecords(const Bytes& field, uint16_t id) {
  Bytes kept;
  for (const ExtraRecord& r : ExtraRecords(field)) {
    if (r.id == id) continue;
    kept.insert(kept.end(), field.begin() + (long)(r.at - ZIP_EXTRA_HEADER_SIZE), field.begin() + (long)(r.at + r.size));
  }
  return kept;
}

bool ResolveZip64(const Bytes& extra, bool want_uncompressed, bool want_compressed, bool want_offset,
                  Zip64Values* values) {
  for (const ExtraRecord& r : ExtraRecords(extra)) {
    if (r.id != ZIP64_EXTRA_ID) continue;
    size_t p = r.at, end = r.at + r.size;
    auto take = [&](bool wanted, uint64_t* value) {
      if (!wanted) return true;
      if (p + 8 > end) return false;
      *value = (uint64_t)ReadLe32(&extra[p]) | ((uint64_t)ReadLe32(&extra[p + 4]) << 32);
      p += 8;
      return true;
    };
    return take(want_uncompressed, &values->uncompressed) && take(want_compressed, &values->compressed) &&
           take(want_offset, &values->local_offset);
  }
  return !want_uncompressed && !want_compressed && !want_offset;
}

// Only a regular file's execute bits reach the file the stub writes, so only
// a mode that has one is carried; one without a file type is a regular file's
// unless the name says folder.
Bytes UnixModeRecord(const ZipEntry& entry) {
  if ((entry.made_by >> 8) != ZIP_HOST_UNIX) return Bytes();
  uint32_t mode = entry.external_attributes >> 16;
  bool folder = !entry.name.empty() && (entry.name.back() == '/' || entry.name.back() == '\\');
  if ((mode & UNIX_TYPE_MASK) == 0 && !folder) mode |= UNIX_REGULAR_FILE;
  if ((mode & UNIX_TYPE_MASK) != UNIX_REGULAR_FILE || (mode & 0111) == 0) return Bytes();
  Bytes record(ZIP_EXTRA_HEADER_SIZE + ZIP_ASI_UNIX_SIZE, 0);
  WriteLe16(&record[0], ZIP_ASI_UNIX_EXTRA_ID);
  WriteLe16(&record[2], ZIP_ASI_UNIX_SIZE);
  uint8_t* data = &record[ZIP_EXTRA_HEADER_SIZE];
  // Size, owner and group stay 0: the central record does not give them.
  WriteLe16(data + 4, (uint16_t)mode);
  WriteLe32(data, (uint32_t)crc32(crc32(0L, Z_NULL, 0), data + 4, ZIP_ASI_UNIX_SIZE - 4));
  return record;
}
