// Writes ZIP records field by field, so that tests can make archives with
// exactly the sizes, flags and damage they need. Real tools make the rest.
#ifndef PACKLY_TESTS_ZIP_WRITER_H
#define PACKLY_TESTS_ZIP_WRITER_H

#include <cstdint>
#include <string>
#include <vector>

struct ZipMember {
  std::string name;
  std::string data;            // the bytes as stored (compressed for method 8)
  uint16_t method = 0;
  uint16_t flags = 0;
  uint16_t time = 0x6000;      // 12:00:00
  uint16_t date = 0x5A21;      // 2025-01-01
  uint32_t crc = 0;            // filled from `plain` when crcFromPlain
  std::string plain;           // uncompressed bytes, for the CRC and the central record
  bool crcFromPlain = true;
  uint32_t size = 0;           // the uncompressed size the records give, when not sizeFromPlain
  bool sizeFromPlain = true;
  std::string extra;
  bool descriptor = false;     // write a 16-byte data descriptor after the data
  bool zeroSizesInLocal = false;
};

class ZipWriter {
 public:
  void Add(const ZipMember& member);
  // The whole archive: local records, central directory, end record.
  std::string Finish(const std::string& comment = "") const;

 private:
  std::vector<ZipMember> members_;
};

std::string DeflateRaw(const std::string& plain, int level = 9);
uint32_t Crc32Of(const std::string& bytes);
ZipMember StoredMember(const std::string& name, const std::string& data);
ZipMember DeflatedMember(const std::string& name, const std::string& data);

// Local extra records as the builder writes them: the extended timestamp
// with the modification time, and the ASi Unix record with a whole st_mode.
std::string TimestampExtra(uint32_t seconds);
std::string UnixModeExtra(uint16_t mode);
// A stored symbolic link (its data the target) and a folder entry, each
// with its Unix mode.
ZipMember LinkMember(const std::string& name, const std::string& target);
ZipMember FolderMember(const std::string& name, uint16_t permissions = 0755);

#endif
