// Finding the end record: scanning back from the end of the file over the
// comment and whatever follows it (a writer's block padding, NULs of a
// download), taking the last "PK\5\6" whose central directory is where the
// record's sizes put it. Where that is also tells where the writer counted
// its offsets from: the file's start, or an archive's start with other data
// put in front of it later.
#include <cstring>

#include "engine/little_endian.h"
#include "tools/builder/builder.h"
#include "engine/zip_records.h"

namespace {

// Bytes that may follow the comment.
const uint64_t kTrailingLimit = 1 << 20;
const uint64_t kTailLimit = ZIP_END_SIZE + ZIP_END_COMMENT_LIMIT + kTrailingLimit;

bool Fail(std::string* error, const std::string& message) {
  *error = message;
  return false;
}

uint64_t ReadLe64(const uint8_t* p) { return (uint64_t)ReadLe32(p) | ((uint64_t)ReadLe32(p + 4) << 32); }

bool HasSignatureAt(const InputFile& in, uint64_t at, uint32_t signature) {
  uint8_t bytes[4];
  std::string ignored;
  return ReadAt(in, at, bytes, 4, &ignored) && ReadLe32(bytes) == signature;
}

// The ZIP64 end record lies right before its locator; the locator's offset
// for it counts from where the writer counted, which is not yet known.
bool FindZip64End(const InputFile& in, uint64_t locator, uint64_t stored, uint64_t* at) {
  uint8_t record[ZIP64_END_SIZE];
  std::string ignored;
  for (uint64_t candidate : {locator >= ZIP64_END_SIZE ? locator - ZIP64_END_SIZE : UINT64_MAX, stored}) {
    if (candidate == UINT64_MAX || candidate >= locator || !ReadAt(in, candidate, record, sizeof record, &ignored))
      continue;
    if (ReadLe32(record) == ZIP64_END_SIGNATURE && candidate + 12 + ReadLe64(record + ZIP64_END_RECORD_SIZE) == locator) {
      *at = candidate;
      return true;
    }
  }
  return false;
}

bool ReadZip64End(const InputFile& in, ZipEnd* end, uint64_t* central_end, std::string* why) {
  uint64_t locator_at = end->at - ZIP64_LOCATOR_SIZE;
  uint8_t locator[ZIP64_LOCATOR_SIZE], record[ZIP64_END_SIZE];
  if (!ReadAt(in, locator_at, locator, sizeof locator, why)) return false;
  uint64_t at = 0;
  if (!FindZip64End(in, locator_at, ReadLe64(locator + ZIP64_LOCATOR_END_OFFSET), &at) ||
      !ReadAt(in, at, record, sizeof record, why))
    return Fail(why, "damaged ZIP64 archive: its ZIP64 end record is not in front of its locator");
  end->zip64 = true;
  end->disks = ReadLe32(locator + ZIP64_LOCATOR_DISKS);
  end->disk = ReadLe32(record + ZIP64_END_DISK);
  end->central_disk = ReadLe32(record + ZIP64_END_CENTRAL_DISK);
  end->disk_entries = ReadLe64(record + ZIP64_END_DISK_ENTRIES);
  end->entries = ReadLe64(record + ZIP64_END_TOTAL_ENTRIES);
  end->central_size = ReadLe64(record + ZIP64_END_CENTRAL_SIZE);
  end->central_offset = ReadLe64(record + ZIP64_END_CENTRAL_OFFSET);
  *central_end = at;
  return true;
}

// The entry counts alone may hold 0xFFFF without ZIP64: a writer that has
// exactly 65,535 entries stores that count as it is.
bool HasZip64Marks(const uint8_t* e) {
  return ReadLe16(e + ZIP_END_DISK) == ZIP_16BIT_MARK || ReadLe16(e + ZIP_END_CENTRAL_DISK) == ZIP_16BIT_MARK ||
         ReadLe32(e + ZIP_END_CENTRAL_SIZE) == ZIP_32BIT_MARK || ReadLe32(e + ZIP_END_CENTRAL_OFFSET) == ZIP_32BIT_MARK;
}

void ReadPlainEnd(const uint8_t* e, ZipEnd* end) {
  end->disk = ReadLe16(e + ZIP_END_DISK);
  end->central_disk = ReadLe16(e + ZIP_END_CENTRAL_DISK);
  end->disk_entries = ReadLe16(e + ZIP_END_DISK_ENTRIES);
  end->entries = ReadLe16(e + ZIP_END_TOTAL_ENTRIES);
  end->central_size = ReadLe32(e + ZIP_END_CENTRAL_SIZE);
  end->central_offset = ReadLe32(e + ZIP_END_CENTRAL_OFFSET);
}

// Where the central directory lies, from the values read and from where
// its end is; true when a central record starts there (or none is counted).
bool PlaceCentralDirectory(const InputFile& in, uint64_t central_end, ZipEnd* end, std::string* why) {
  if (end->central_size > central_end)
    return Fail(why, "damaged ZIP archive: central directory lies outside the archive");
  end->central_start = central_end - end->central_size;
  if (end->central_offset > end->central_start)
    return Fail(why, "damaged ZIP archive: central directory lies outside the archive (the end record puts it at " +
                         std::to_string(end->central_offset) + ", past where it can be)");
  end->shift = end->central_start - end->central_offset;
  if (end->entries > 0 && !HasSignatureAt(in, end->central_start, ZIP_CENTRAL_SIGNATURE))
    return Fail(why, "damaged ZIP archive: bad central directory record at offset " +
                         std::to_string(end->central_start));
  return true;
}

// The end record at `at`, whole in the file with its comment: true when its
// central directory is where it says, else false with the reason in *why.
// A ZIP64 locator's signature in front of it may be the end of the last
// file name; it counts only when the ZIP64 records it leads to hold.
bool ReadEndAt(const InputFile& in, const uint8_t* e, uint64_t at, ZipEnd* end, std::string* why) {
  *end = ZipEnd();
  end->at = at;
  end->comment.assign(e + ZIP_END_SIZE, e + ZIP_END_SIZE + ReadLe16(e + ZIP_END_COMMENT_LENGTH));
  if (at >= ZIP64_LOCATOR_SIZE && HasSignatureAt(in, at - ZIP64_LOCATOR_SIZE, ZIP64_LOCATOR_SIGNATURE)) {
    uint64_t central_end = 0;
    std::string zip64_why;
    if (ReadZip64End(in, end, &central_end, &zip64_why) && PlaceCentralDirectory(in, central_end, end, &zip64_why))
      return true;
    ZipEnd plain;
    plain.at = at;
    plain.comment = end->comment;
    *end = plain;
    ReadPlainEnd(e, end);
    std::string plain_why;
    if (!HasZip64Marks(e) && PlaceCentralDirectory(in, at, end, &plain_why)) return true;
    return Fail(why, zip64_why);
  } else if (HasZip64Marks(e)) {
    return Fail(why, "damaged ZIP64 archive: its end record holds ZIP64 marks but there is no ZIP64 end record");
  }
  ReadPlainEnd(e, end);
  return PlaceCentralDirectory(in, at, end, why);
}

bool CheckSingleDisk(const ZipEnd& end, std::string* error) {
  if (end.disk == 0 && end.central_disk == 0 && end.disk_entries == end.entries && end.disks <= 1) return true;
  return Fail(error, "multi-disk archives are not supported (this is part " + std::to_string(end.disk + 1) +
                         " of a split archive; join the parts with \"zip -s 0\" first)");
}

}  // namespace

// An end record that lies inside the comment of an earlier one is part of
// that comment, so the scan goes on back as far as a comment reaches.
bool FindZipEnd(const InputFile& in, ZipEnd* end, std::string* error) {
  static uint8_t tail[kTailLimit];
  uint64_t length = in.size < kTailLimit ? in.size : kTailLimit;
  uint64_t base = in.size - length;
  if (!ReadAt(in, base, tail, (size_t)length, error)) return false;
  std::string first_reason;
  bool found = false;
  uint64_t chosen = 0;
  for (uint64_t p = length >= ZIP_END_SIZE ? length - ZIP_END_SIZE + 1 : 0; p-- > 0;) {
    const void* letter = memrchr(tail, 'P', (size_t)p + 1);
    if (letter == nullptr) break;
    p = (uint64_t)((const uint8_t*)letter - tail);
    if (found && chosen - p > ZIP_END_SIZE + ZIP_END_COMMENT_LIMIT) break;
    if (ReadLe32(tail + p) != ZIP_END_SIGNATURE) continue;
    uint64_t comment_end = p + ZIP_END_SIZE + ReadLe16(tail + p + ZIP_END_COMMENT_LENGTH);
    if (comment_end > length || (found && comment_end <= chosen)) continue;
    ZipEnd candidate;
    std::string why;
    if (ReadEndAt(in, tail + p, base + p, &candidate, &why)) {
      *end = candidate;
      chosen = p;
      found = true;
    } else if (first_reason.empty()) {
      first_reason = why;
    }
  }
  if (found) return CheckSingleDisk(*end, error);
  return Fail(error, first_reason.empty() ? "not a ZIP archive (no end of central directory record)" : first_reason);
}
