/*
 * Makes a self-extractor from a computed stub and a given ZIP, then reads back from the result the
 * offsets that tests patch or cut at. The contents of the small archive are computed too, so the
 * bytes of a member can be asked for again by name and compared with what was extracted.
 */
#include "tests/faults/fault_container.h"

#include <stdexcept>

#include "container/sfx_header.h"
#include "engine/little_endian.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/zip_writer.h"
#include "tools/builder/builder.h"

namespace {

const size_t kStubSize = 400;
const size_t kRecordAt = 160;

// The filler runs from 0x20 to 0x79 and so holds no zero byte. The 46 bytes of the record replace
// as many at 160 to 205, which keeps the stub at 400.
std::string FakeStub(void) {
  std::string stub(kStubSize, '\0');
  for (size_t i = 0; i < kStubSize; i++) stub[i] = (char)(0x20 + (i * 7) % 90);
  stub[0] = 'M';
  stub[1] = 'Z';
  std::string record((const char*)SFX_MAGIC, 8);
  record += std::string(34, '\0') + "\xFF\xFF\x01" + std::string(1, '\0');
  stub.replace(kRecordAt, record.size(), record);
  return stub;
}

// Steps by the sizes in the local headers, which must be true even with flag bit 3 set, and stops
// at the first other signature. With no extra field, first.txt of SmallArchive ends 30 + 9 + 13 =
// 52 bytes past zipStart.
std::vector<MemberSpan> LocalMembers(const std::string& bytes, size_t zipStart) {
  std::vector<MemberSpan> members;
  const uint8_t* b = (const uint8_t*)bytes.data();
  size_t at = zipStart;
  while (at + 30 <= bytes.size() && ReadLe32(b + at) == 0x04034B50) {
    uint16_t flags = ReadLe16(b + at + 6);
    uint32_t size = ReadLe32(b + at + 18);
    uint16_t nameLength = ReadLe16(b + at + 26), extraLength = ReadLe16(b + at + 28);
    size_t dataEnd = at + 30 + nameLength + extraLength + size;
    members.push_back({bytes.substr(at + 30, nameLength), dataEnd});
    // Flag bit 3 means a data descriptor follows, taken as 16 bytes; dataEnd leaves it out.
    at = dataEnd + ((flags & 8) ? 16 : 0);
  }
  return members;
}

// Each line carries the length before it (0, then 33), and the last is cut to give exactly `size`
// bytes.
std::string Text(size_t size) {
  std::string s;
  while (s.size() < size) s += "line " + std::to_string(s.size()) + " of a text that compresses\n";
  return s.substr(0, size);
}

}  // namespace

std::string SmallArchive(void) {
  ZipWriter zip;
  zip.Add(StoredMember("first.txt", SmallArchiveContent("first.txt")));
  zip.Add(StoredMember("dir/", ""));
  zip.Add(DeflatedMember("dir/deflated.txt", SmallArchiveContent("dir/deflated.txt")));
  zip.Add(StoredMember("stored.bin", SmallArchiveContent("stored.bin")));
  return zip.Finish();
}

// An unknown name gives an empty string, so the names here must match those in SmallArchive.
std::string SmallArchiveContent(const std::string& name) {
  if (name == "first.txt") return "first member\n";
  if (name == "dir/deflated.txt") return Text(6000);
  if (name == "stored.bin") return Text(2060);
  return "";
}

Container BuildContainer(const std::string& folder, const std::string& zip, const ContainerOptions& options) {
  WriteFile(folder + "/stub", FakeStub());
  WriteFile(folder + "/input.zip", zip);
  BuildOptions build;
  build.stub_path = folder + "/stub";
  build.input = folder + "/input.zip";
  build.output = folder + "/built";
  build.no_end_check = !options.endCheck;
  if (!options.startupMessage.empty()) {
    build.has_message = true;
    build.message = options.startupMessage;
  }
  std::string error;
  if (!BuildSelfExtractor(build, &error)) throw std::runtime_error("builder: " + error);
  Container c;
  c.bytes = ReadFile(folder + "/built");
  c.record = kRecordAt;
  // The record is expected at the same offset in the built file as in the stub.
  const uint8_t* r = (const uint8_t*)c.bytes.data() + kRecordAt;
  c.zipStart = ReadLe32(r + SFX_OFFSET_ZIP_START);
  c.settingsOffset = ReadLe32(r + SFX_OFFSET_SETTINGS);
  c.endRecordOffset = ReadLe32(r + SFX_OFFSET_END_RECORD);
  c.members = LocalMembers(c.bytes, c.zipStart);
  return c;
}
