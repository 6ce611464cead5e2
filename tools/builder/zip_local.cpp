// The local entries against the central directory. The stub finds members by
// their local headers alone, walking from the first one, so the rewritten
// entries in file order fill the archive from there to the central directory
// with nothing else between them, and each local header must say what its
// central record says. Whatever lies in front of the first local header is
// dropped; what lies between entries is dropped and named (zip_gaps.cpp).
#include <algorithm>

#include "engine/little_endian.h"
#include "tools/builder/builder.h"
#include "engine/zip_records.h"

namespace {

bool Fail(std::string* error, const std::string& message) {
  *error = message;
  return false;
}

std::string Member(const ZipEntry& entry) { return "member " + ShownName(entry.name, entry.flags); }

uint64_t ReadLe64(const uint8_t* p) { return (uint64_t)ReadLe32(p) | ((uint64_t)ReadLe32(p + 4) << 32); }

std::string Hex(uint32_t value) {
  char text[16];
  snprintf(text, sizeof text, "%08x", value);
  return text;
}

// CRC and sizes of the local header, ZIP64 values resolved.
struct LocalValues {
  uint32_t crc;
  uint64_t compressed, uncompressed;
};

bool CompareLocal(const ZipEntry& entry, const LocalValues& local, std::string* error) {
  bool descriptor = entry.flags & ZIP_FLAG_DATA_DESCRIPTOR;
  // With a data descriptor the writer may have left them zero.
  auto agrees = [descriptor](uint64_t local_value, uint64_t central_value) {
    return local_value == central_value || (descriptor && local_value == 0);
  };
  if (!agrees(local.crc, entry.crc))
    return Fail(error, Member(entry) + ": its local header gives CRC " + Hex(local.crc) + ", its central record " +
                           Hex(entry.crc));
  if (!agrees(local.compressed, entry.compressed) || !agrees(local.uncompressed, entry.uncompressed))
    return Fail(error, Member(entry) + ": its local header gives the sizes " + std::to_string(local.compressed) + "/" +
                           std::to_string(local.uncompressed) + ", its central record " +
                           std::to_string(entry.compressed) + "/" + std::to_string(entry.uncompressed));
  return true;
}

bool ReadLocalHeader(const InputFile& in, uint64_t central_start, ZipEntry* entry, std::string* error) {
  Bytes& l = entry->local_fixed;
  l.resize(ZIP_LOCAL_SIZE);
  if (entry->local_offset + ZIP_LOCAL_SIZE > central_start ||
      !ReadAt(in, entry->local_offset, l.data(), ZIP_LOCAL_SIZE, error) || ReadLe32(l.data()) != ZIP_LOCAL_SIGNATURE)
    return Fail(error, "damaged ZIP archive: an entry's local header offset does not point at a local header (" +
                           Member(*entry) + ", offset " + std::to_string(entry->local_offset) + ")");
  uint16_t name_length = ReadLe16(&l[ZIP_LOCAL_NAME_LENGTH]), extra_length = ReadLe16(&l[ZIP_LOCAL_EXTRA_LENGTH]);
  entry->data_offset = entry->local_offset + ZIP_LOCAL_SIZE + name_length + extra_length;
  if (entry->data_offset > central_start)
    return Fail(error, "damaged ZIP archive: a local header runs into the central directory (" + Member(*entry) + ")");
  Bytes rest((size_t)name_length + extra_length);
  if (!ReadAt(in, entry->local_offset + ZIP_LOCAL_SIZE, rest.data(), rest.size(), error)) return false;
  std::string name(rest.begin(), rest.begin() + name_length);
  if (name != entry->name)
    return Fail(error, Member(*entry) + ": its local header names it " + ShownName(name, entry->flags));
  uint16_t method = ReadLe16(&l[ZIP_LOCAL_METHOD]), flags = ReadLe16(&l[ZIP_LOCAL_FLAGS]);
  if (method != entry->method)
    return Fail(error, Member(*entry) + ": its local header gives method " + std::to_string(method) +
                           ", its central record " + std::to_string(entry->method));
  if (flags != entry->flags)
    return Fail(error, Member(*entry) + ": its local header gives the flags 0x" + Hex(flags).substr(4) +
                           ", its central record 0x" + Hex(entry->flags).substr(4));
  Bytes extra(rest.begin() + name_length, rest.end());
  LocalValues local{ReadLe32(&l[ZIP_LOCAL_CRC]), ReadLe32(&l[ZIP_LOCAL_COMPRESSED]), ReadLe32(&l[ZIP_LOCAL_UNCOMPRESSED])};
  Zip64Values values{local.uncompressed, local.compressed, 0, 0};
  if (!ResolveZip64(extra, local.uncompressed == ZIP_32BIT_MARK, local.compressed == ZIP_32BIT_MARK, false, false,
                    &values))
    return Fail(error, Member(*entry) + ": its local header marks ZIP64 sizes that its extra field does not hold");
  local.uncompressed = values.uncompressed;
  local.compressed = values.compressed;
  if (!CompareLocal(*entry, local, error)) return false;
  entry->local_extra = WithoutExtraRecords(extra, ZIP64_EXTRA_ID);
  return true;
}

// The descriptor's four forms: with or without its signature, 32-bit or
// 64-bit sizes. The one whose values are the central record's is the one;
// one that fills the room to the next entry exactly goes first, since
// small sizes read the same in two forms. Without one, what follows the data
// is a gap like any other: the central record's values serve, and the data
// are checked against them.
void SizeDescriptor(const InputFile& in, uint64_t at, uint64_t room, ZipEntry* entry) {
  uint8_t d[24];
  std::string ignored;
  for (int pass = 0; pass < 8; ++pass) {
    const uint8_t sizes[4] = {16, 24, 12, 20};
    uint8_t size = sizes[pass % 4];
    if (size > room || (pass < 4 && size != room) || !ReadAt(in, at, d, size, &ignored)) continue;
    bool signed_form = size == 16 || size == 24, wide = size == 20 || size == 24;
    const uint8_t* p = d + (signed_form ? 4 : 0);
    if (signed_form && ReadLe32(d) != ZIP_DESCRIPTOR_SIGNATURE) continue;
    uint64_t compressed = wide ? ReadLe64(p + 4) : ReadLe32(p + 4);
    uint64_t uncompressed = wide ? ReadLe64(p + 12) : ReadLe32(p + 8);
    if (ReadLe32(p) == entry->crc && compressed == entry->compressed && uncompressed == entry->uncompressed) {
      entry->descriptor_size = size;
      return;
    }
  }
}

}  // namespace

void LayOutArchive(ZipArchive* archive) {
  uint64_t at = 0;
  archive->total_size = 0;
  for (size_t index : archive->in_file_order) {
    ZipEntry& e = archive->entries[index];
    e.new_offset = at;
    at += ZIP_LOCAL_SIZE + e.name.size() + e.local_extra.size() + e.compressed;
    archive->total_size += e.uncompressed;
  }
  archive->central_size = 0;
  for (const ZipEntry& e : archive->entries)
    archive->central_size += ZIP_CENTRAL_SIZE + e.name.size() + e.central_extra.size() + e.comment.size();
  archive->end_record = at + archive->central_size;
  archive->size = archive->end_record + ZIP_END_SIZE + archive->comment.size();
}

bool ReadLocalEntries(const InputFile& in, uint64_t central_start, ZipArchive* archive, std::string* error) {
  std::vector<size_t>& order = archive->in_file_order;
  order.resize(archive->entries.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [archive](size_t a, size_t b) {
    return archive->entries[a].local_offset < archive->entries[b].local_offset;
  });
  archive->start = order.empty() ? central_start : archive->entries[order[0]].local_offset;
  archive->prefix_left = archive->start;
  for (size_t k = 0; k < order.size(); ++k) {
    ZipEntry& entry = archive->entries[order[k]];
    if (!ReadLocalHeader(in, central_start, &entry, error)) return false;
    uint64_t next = k + 1 < order.size() ? archive->entries[order[k + 1]].local_offset : central_start;
    if (entry.compressed > central_start - entry.data_offset || entry.data_offset + entry.compressed > next)
      return Fail(error, "damaged ZIP archive: the data of " + Member(entry) + " runs into the next entry");
    uint64_t at = entry.data_offset + entry.compressed;
    if (entry.flags & ZIP_FLAG_DATA_DESCRIPTOR) SizeDescriptor(in, at, next - at, &entry);
    NoteGap(in, entry, at + entry.descriptor_size, next, &archive->warnings);
  }
  for (ZipEntry& entry : archive->entries)
    if (!NormaliseEntry(&entry, &archive->warnings, error) || !CheckMemberName(entry, &archive->warnings, error))
      return false;
  if (!CheckNameConflicts(*archive, error)) return false;
  LayOutArchive(archive);
  return true;
}

bool ReadZipArchive(const InputFile& in, ZipArchive* archive, std::string* error) {
  *archive = ZipArchive();
  ZipEnd end;
  if (!FindZipEnd(in, &end, error) || !ReadCentralDirectory(in, end, archive, error)) return false;
  for (const ZipEntry& entry : archive->entries)
    if (!CheckEntry(entry, error)) return false;
  return ReadLocalEntries(in, end.central_start, archive, error);
}
