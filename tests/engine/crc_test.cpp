// CRC-32 against its definition: the reflected polynomial 0xEDB88320, the
// register preset to all ones and complemented at the end.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "engine/crc32.h"
#include "engine/crc32_fold.h"

namespace {

// One bit at a time, straight from the definition.
uint32_t BitwiseCrc(const std::string& bytes) {
  uint32_t r = 0xFFFFFFFFu;
  for (unsigned char b : bytes) {
    r ^= b;
    for (int bit = 0; bit < 8; bit++) r = (r & 1) ? (r >> 1) ^ 0xEDB88320u : r >> 1;
  }
  return ~r;
}

uint32_t Folded(const std::string& bytes) {
  crcRegister = 0xFFFFFFFFu;
  UpdateCrc((const uint8_t*)bytes.data(), (uint32_t)bytes.size());
  return ~crcRegister;
}

std::string Scrambled(size_t size) {
  std::string data(size, '\0');
  for (size_t i = 0; i < size; i++) data[i] = (char)(i * 31 + (i >> 7));
  return data;
}

// Columns: the bytes, their CRC-32 as published for them.
struct KnownCrc {
  std::string bytes;
  uint32_t crc;
};

TEST(Crc, KnownValues) {
  BuildCrcTable();
  const KnownCrc cases[] = {
      {"", 0x00000000u},
      {"a", 0xE8B7BE43u},
      {"123456789", 0xCBF43926u},
      {"The quick brown fox jumps over the lazy dog", 0x414FA339u},
      {std::string(32, '\0'), 0x190A55ADu},
      {std::string(32, '\xFF'), 0xFF6CAB0Bu},
  };
  for (const KnownCrc& c : cases) {
    EXPECT_EQ(Folded(c.bytes), c.crc) << c.bytes;
    EXPECT_EQ(BitwiseCrc(c.bytes), c.crc) << c.bytes;
  }
}

TEST(Crc, EveryByteValueAsTheDefinitionHasIt) {
  BuildCrcTable();
  for (int b = 0; b < 256; b++) {
    std::string one(1, (char)b);
    EXPECT_EQ(Folded(one), BitwiseCrc(one)) << b;
  }
  std::string data = Scrambled(100000);
  EXPECT_EQ(Folded(data), BitwiseCrc(data));
}

TEST(Crc, PiecesFoldLikeTheWhole) {
  BuildCrcTable();
  std::string data = Scrambled(100000);
  crcRegister = 0xFFFFFFFF;
  UpdateCrc((const uint8_t*)data.data(), 0);
  EXPECT_EQ(crcRegister, 0xFFFFFFFFu);
  for (size_t at = 0, piece = 1; at < data.size(); at += piece, piece = piece * 3 % 4093 + 1) {
    size_t n = std::min(piece, data.size() - at);
    UpdateCrc((const uint8_t*)data.data() + at, (uint32_t)n);
  }
  EXPECT_EQ(~crcRegister, BitwiseCrc(data));
}

// Every length up to well past the 128-byte folds, from every position in a
// 16-byte line, in each way this processor can fold: the fast paths and
// their edges agree with the definition.
TEST(Crc, EveryLengthAndAlignmentInEveryWay) {
  BuildCrcTable();
  std::string data(1200 + 16, '\0');
  uint32_t seed = 12345;
  for (char& c : data) c = (char)((seed = seed * 1103515245u + 12345u) >> 23);
  for (int way = CRC_BY_TABLE; way <= ProcessorCrcWay(); way++) {
    SCOPED_TRACE(way);
    int failures = 0;
    for (size_t align = 0; align < 16; align++) {
      for (size_t length = 0; length <= 1200; length++) {
        std::string piece = data.substr(align, length);
        uint32_t crc = FoldCrc32By((CrcWay)way, 0xFFFFFFFFu, (const uint8_t*)data.data() + align, length);
        if (~crc != BitwiseCrc(piece)) failures++;
      }
    }
    EXPECT_EQ(failures, 0);
    std::string ones(4096, '\xFF');
    EXPECT_EQ(~FoldCrc32By((CrcWay)way, 0xFFFFFFFFu, (const uint8_t*)ones.data(), ones.size()), BitwiseCrc(ones));
  }
}

}  // namespace
