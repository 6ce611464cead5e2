// The builder's reading of the ZIP it is given, on arbitrary bytes: the
// layout check, then, for an archive it accepts, the local sizes filled in
// from the central directory and every offset rebased.
//
// Checked: nothing is read or written outside the archive; an accepted
// archive has its end record, central directory and every local header
// inside it; rebasing moves exactly the offset fields and nothing else.
#include <cstring>

#include "engine/little_endian.h"
#include "fuzz/fuzz_support.h"
#include "tools/builder/builder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Bytes zip(data, data + size);
  ZipLayout layout;
  std::string error;
  if (!ReadZipLayout(zip, &layout, &error)) {
    if (error.empty()) Finding("a refusal without a reason");
    return 0;
  }
  if ((uint64_t)layout.end_record + 22 > size) Finding("the end record lies outside the archive");
  for (uint32_t record : layout.central_records) {
    if ((uint64_t)record + 46 > size) Finding("a central record lies outside the archive");
    uint32_t local = ReadLe32(&zip[record + 42]);
    if ((uint64_t)local + 30 > size || ReadLe32(&zip[local]) != 0x04034B50) Finding("a local header is missing");
  }
  FillLocalSizesFromCentral(layout, &zip);
  Bytes filled(zip);
  const uint32_t base = 0x12345;
  if (!RebaseZip(layout, base, &zip, &error)) return 0;
  size_t changed = 0;
  for (size_t i = 0; i < size; i++) changed += zip[i] != filled[i];
  if (changed > 4 * (layout.central_records.size() + 1)) Finding("rebasing changed more than the offset fields");
  if (ReadLe32(&zip[layout.end_record + 16]) != layout.central_offset + base) Finding("the central offset is wrong");
  return 0;
}
