// Fixtures for the builder's tests: hand-made ZIP archives, fake stubs, and
// running packly-sfx-build as a program.
#ifndef PACKLY_TESTS_TOOLS_BUILDER_FIXTURES_H
#define PACKLY_TESTS_TOOLS_BUILDER_FIXTURES_H

#include <cstdint>
#include <string>
#include <vector>

typedef std::vector<uint8_t> Bytes;

struct TestEntry {
  std::string name;
  std::string data;  // stored, method 0
};

// A single-disk archive of stored entries, local headers from offset 0.
Bytes MakeZip(const std::vector<TestEntry>& entries, const std::string& comment = "");
// The same with every member's CRC and sizes left to a data descriptor of
// `descriptor_size` bytes: 16 (signature, 32-bit sizes), 12 (no signature),
// 24 or 20 (64-bit sizes, the local header marked ZIP64).
Bytes MakeStreamedZip(const std::vector<TestEntry>& entries, size_t descriptor_size);
// Moves every offset the archive holds by `shift` (the archive put behind
// that many bytes, its offsets counted from the file's start).
void ShiftOffsets(Bytes* zip, uint32_t shift);
// Where its records lie, found the plain way (last "PK\5\6").
size_t EndRecordOffset(const Bytes& zip);
size_t CentralOffset(const Bytes& zip);

// Some bytes with the stub's pristine header record at `record_at`.
Bytes MakeFakeStub(size_t size, size_t record_at);

Bytes ReadBytes(const std::string& path);
void WriteBytes(const std::string& path, const Bytes& bytes);
void WriteText(const std::string& path, const std::string& text);

struct RunResult {
  int status;
  std::string out, err;
};
// Runs a shell command line, capturing its output in `dir`.
RunResult RunCommand(const std::string& command, const std::string& dir);
RunResult RunBuilder(const std::vector<std::string>& args, const std::string& dir);
std::string Quote(const std::string& s);

#endif
