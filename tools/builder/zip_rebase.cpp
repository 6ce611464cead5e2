#include "container/little_endian.h"
#include "tools/builder/builder.h"
#include "tools/builder/zip_records.h"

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
