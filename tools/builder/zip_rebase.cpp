#include "engine/little_endian.h"
#include "tools/builder/builder.h"
#include "engine/zip_records.h"

namespace {

// Every offset field the extractor reads as an absolute file offset.
std::vector<size_t> OffsetFields(const ZipLayout& layout) {
  std::vector<size_t> fields;
  for (uint32_t record : layout.central_records) fields.push_back(record + ZIP_CENTRAL_LOCAL_OFFSET);
  fields.push_back(layout.end_record + ZIP_END_CENTRAL_OFFSET);
  return fields;
}

}  // namespace

bool RebaseZip(const ZipLayout& layout, uint32_t base, Bytes* zip, std::string* error) {
  std::vector<size_t> fields = OffsetFields(layout);
  // 0xFFFFFFFF would read as a ZIP64 marker, so it is out of range too.
  for (size_t field : fields) {
    if ((uint64_t)ReadLe32(&(*zip)[field]) + base >= 0xFFFFFFFFu) {
      *error = "archive too large: its offsets would not fit in 32 bits";
      return false;
    }
  }
  for (size_t field : fields) WriteLe32(&(*zip)[field], ReadLe32(&(*zip)[field]) + base);
  return true;
}

// A member written to a stream that could not seek back has its CRC and sizes
// (some or all of them) only in the data descriptor behind its data and in
// the central directory;
// the extractor finds members by their local headers alone, so those headers
// get the values from the central directory. The descriptor stays in place.
void FillLocalSizesFromCentral(const ZipLayout& layout, Bytes* zip) {
  for (uint32_t record : layout.central_records) {
    const uint8_t* central = &(*zip)[record];
    if (!(ReadLe16(central + ZIP_CENTRAL_FLAGS) & ZIP_FLAG_DATA_DESCRIPTOR)) continue;
    uint8_t* local = &(*zip)[ReadLe32(central + ZIP_CENTRAL_LOCAL_OFFSET)];
    WriteLe32(local + ZIP_LOCAL_CRC, ReadLe32(central + ZIP_CENTRAL_CRC));
    WriteLe32(local + ZIP_LOCAL_COMPRESSED, ReadLe32(central + ZIP_CENTRAL_COMPRESSED));
    WriteLe32(local + ZIP_LOCAL_UNCOMPRESSED, ReadLe32(central + ZIP_CENTRAL_UNCOMPRESSED));
  }
}
