// --verify: the checks the stub makes at start (record, prefix CRC, settings
// block, end record), then the walk over every member with its CRC, and the
// central directory against what the walk met. Nothing is written.
#include <zlib.h>

#include <cstdio>

#include "engine/little_endian.h"
#include "tools/builder/builder.h"
#include "engine/zip_records.h"

namespace {

std::string Hex(uint32_t value) {
  char text[16];
  snprintf(text, sizeof text, "%08x", value);
  return text;
}

std::string Member(const WalkedMember& m) { return "member " + ShownName(m.name, m.flags); }

bool IsFolder(const std::string& name) { return !name.empty() && (name.back() == '/' || name.back() == '\\'); }

void CheckStart(const InputFile& in, SfxInfo* info, std::vector<std::string>* problems) {
  std::string error;
  uint32_t crc = 0;
  if (!ComputePrefixCrc(in, *info, &crc, &error)) {
    problems->push_back(error);
  } else if (crc != info->prefix_crc) {
    problems->push_back("prefix CRC is " + Hex(crc) + ", the header record says " + Hex(info->prefix_crc) +
                        ": the stub or its settings were changed or damaged");
  }
  if (!ReadSfxSettings(in, info, &error)) problems->push_back(error);
  uint32_t end = info->fields.end_record_offset;
  uint8_t signature[4];
  if (end != 0 && (!ReadAt(in, end, signature, 4, &error) || ReadLe32(signature) != ZIP_END_SIGNATURE))
    problems->push_back("no end record at offset " + std::to_string(end) + ": the archive was changed or cut");
}

// What the stub would find when it writes the member.
void CheckMember(const InputFile& in, const WalkedMember& m, std::vector<std::string>* problems) {
  if (IsFolder(m.name)) return;
  if (m.flags & ZIP_FLAG_ENCRYPTED) {
    problems->push_back(Member(m) + " is encrypted");
    return;
  }
  std::string error;
  uint32_t crc = (uint32_t)crc32(0L, Z_NULL, 0);
  uint64_t length = m.compressed;
  if (m.method == ZIP_METHOD_STORED) {
    static uint8_t buffer[1 << 16];
    for (uint64_t done = 0; done < m.compressed;) {
      size_t piece = m.compressed - done < sizeof buffer ? (size_t)(m.compressed - done) : sizeof buffer;
      if (!ReadAt(in, m.data_offset + done, buffer, piece, &error)) {
        problems->push_back(Member(m) + ": " + error);
        return;
      }
      crc = (uint32_t)crc32(crc, buffer, (uInt)piece);
      done += piece;
    }
  } else if (m.method == ZIP_METHOD_DEFLATED) {
    InflateResult result;
    if (!InflateRange(in, m.data_offset, m.compressed, nullptr, 0, &result, &error)) {
      problems->push_back(Member(m) + ": " + error);
      return;
    }
    if (!result.complete) {
      problems->push_back(Member(m) + ": its deflated data is damaged or cut");
      return;
    }
    crc = result.crc;
    length = result.produced;
  } else {
    problems->push_back(Member(m) + " is compressed with method " + std::to_string(m.method) + " (" +
                        MethodName(m.method) + "), which the self-extractor cannot unpack");
    return;
  }
  if (crc != m.crc) {
    problems->push_back(Member(m) + ": bad CRC " + Hex(crc) + " (should be " + Hex(m.crc) + ")");
  } else if (length != m.uncompressed) {
    problems->push_back(Member(m) + ": unpacks to " + std::to_string(length) + " bytes, its header says " +
                        std::to_string(m.uncompressed));
  }
}

// A listing by the central directory must show what the walk extracts.
void CheckCentral(const SfxWalk& walk, const SfxInfo& info, std::vector<std::string>* problems) {
  if (walk.central.size() != walk.members.size()) {
    problems->push_back("the central directory lists " + std::to_string(walk.central.size()) +
                        " entries, the walk meets " + std::to_string(walk.members.size()) + " local entries");
    return;
  }
  for (size_t i = 0; i < walk.members.size(); ++i) {
    const WalkedMember& m = walk.members[i];
    const WalkedCentral& c = walk.central[i];
    if (c.name != m.name || c.local_offset != m.offset)
      problems->push_back("central directory record " + std::to_string(i + 1) + " (" + ShownName(c.name, m.flags) +
                          ", offset " + std::to_string(c.local_offset) + ") is not " + Member(m) + " at offset " +
                          std::to_string(m.offset));
  }
  if (info.fields.end_record_offset != 0 && walk.end_record != 0 && walk.end_record != info.fields.end_record_offset)
    problems->push_back("the walk ends at an end record at offset " + std::to_string(walk.end_record) +
                        ", the header record names offset " + std::to_string(info.fields.end_record_offset));
  uint64_t total = 0;
  for (const WalkedMember& member : walk.members) total += member.uncompressed;
  if (total > 0xFFFFFFFFu) total = 0xFFFFFFFFu;
  if (total != info.fields.total_size)
    problems->push_back("the members come to " + std::to_string(total) + " bytes, the header record says " +
                        std::to_string(info.fields.total_size));
}

}  // namespace

std::vector<std::string> VerifySelfExtractor(const InputFile& in, size_t* members) {
  std::vector<std::string> problems;
  if (members) *members = 0;
  SfxInfo info;
  std::string error;
  if (!ReadSfxRecord(in, &info, &error)) return {error};
  CheckStart(in, &info, &problems);
  SfxWalk walk;
  bool walked = WalkSelfExtractor(in, info.fields.zip_start, &walk, &error);
  for (const WalkedMember& m : walk.members) CheckMember(in, m, &problems);
  if (members) *members = walk.members.size();
  if (!walked) {
    problems.push_back(error);
    return problems;
  }
  CheckCentral(walk, info, &problems);
  return problems;
}

bool VerifyFile(const std::string& path, FILE* report) {
  InputFile in;
  std::string error;
  if (!OpenInputFile(path, &in, &error)) {
    std::fprintf(stderr, "packly-sfx-build: %s\n", error.c_str());
    return false;
  }
  size_t members = 0;
  std::vector<std::string> problems = VerifySelfExtractor(in, &members);
  CloseInputFile(&in);
  for (const std::string& problem : problems) std::fprintf(report, "%s: %s\n", in.name.c_str(), problem.c_str());
  if (problems.empty()) std::fprintf(report, "%s: no problems, %zu members checked\n", in.name.c_str(), members);
  return problems.empty();
}
