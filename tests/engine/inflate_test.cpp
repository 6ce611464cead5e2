// Inflate under the window contract: decoded bytes leave the window only in
// whole windows and, for a stream that ends well, the last partial one.
#include <gtest/gtest.h>

#include "tests/support/engine_harness.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/zip_writer.h"
#include "tests/support/case_names.h"

namespace {

// Writes Deflate bits least significant first; Huffman codes go in with
// their first bit first, as the format wants.
class BitWriter {
 public:
  void Bits(uint32_t value, int count) {
    for (int i = 0; i < count; i++) Bit((value >> i) & 1);
  }
  void Code(uint32_t code, int length) {
    for (int i = length - 1; i >= 0; i--) Bit((code >> i) & 1);
  }
  std::string Bytes() const { return bytes_; }

 private:
  void Bit(int bit) {
    if (used_ == 0) bytes_.push_back('\0');
    if (bit) bytes_.back() = (char)(bytes_.back() | (1 << used_));
    used_ = (used_ + 1) % 8;
  }
  std::string bytes_;
  int used_ = 0;
};

struct Decoded {
  int result;
  std::string output;
};

Decoded DecodeMemory(const std::string& stream) {
  static uint8_t destination[300000];
  StartEngine("/dev/null");
  int result = DecodeInMemory((const uint8_t*)stream.data(), (uint16_t)stream.size(), destination,
                              sizeof destination);
  Decoded d{result, std::string((const char*)destination, engine.outputPtr - destination)};
  StopEngine();
  return d;
}

// The same stream from a member of the archive file, read in the feed's
// 2048-byte blocks and written through the staging buffer.
Decoded DecodeFile(const std::string& stream) {
  ScratchDir dir;
  WriteFile(dir.Join("member"), stream);
  StartEngine(dir.Join("member"));
  engine.localHeader.compressed_size = (uint32_t)stream.size();
  engine.localHeader.uncompressed_size = 0xFFFFFFFF;
  engine.inputLeft = 0;
  engine.outputFile = _lcreat(dir.Join("output").c_str(), 0);
  engine.outputPtr = engine.stagingBuffer;
  engine.stagingCount = 0;
  int result = Inflate();
  if (engine.stagingCount > 0) FlushRemainder();
  _lclose(engine.outputFile);
  engine.outputFile = 0;
  StopEngine();
  return Decoded{result, ReadFile(dir.Join("output"))};
}

std::string Pattern(size_t size) {
  std::string s(size, '\0');
  uint32_t x = 1;
  for (size_t i = 0; i < size; i++) {
    x = x * 69069u + 1;
    s[i] = (char)((i / 700) % 3 ? 'k' + (i % 5) : (x >> 24));
  }
  return s;
}

// Columns: uncompressed size, compression level.
class RoundTrip : public ::testing::TestWithParam<std::tuple<size_t, int>> {};

TEST_P(RoundTrip, DecodesWhatZlibEncoded) {
  auto [size, level] = GetParam();
  std::string plain = Pattern(size);
  std::string stream = DeflateRaw(plain, level);
  Decoded d = DecodeMemory(stream);
  EXPECT_EQ(d.result, INFLATE_OK);
  EXPECT_EQ(d.output, plain);
}

INSTANTIATE_TEST_SUITE_P(Sizes, RoundTrip,
                         ::testing::Combine(::testing::Values(0, 1, 32767, 32768, 32769, 60000),
                                            ::testing::Values(0, 1, 9)),
                         [](const auto& info) {
                           return CaseName(std::get<0>(info.param), "bytes level", std::get<1>(info.param));
                         });

std::string StoredBlockWithBadComplement() {
  return std::string("\x01\x05\x00\x00\x00", 5) + "hello";
}

std::string BlockType3() { return std::string("\x07\x00\x00", 3); }

std::string DynamicHeader(int hlit, int hdist) {
  BitWriter w;
  w.Bits(1, 1);
  w.Bits(2, 2);
  w.Bits(hlit - 257, 5);
  w.Bits(hdist - 1, 5);
  w.Bits(0, 4);
  w.Bits(0, 32);
  return w.Bytes();
}

// A fixed block: 'A', then a match of length 3 with the given distance code.
std::string FixedWithDistanceCode(int distanceCode) {
  BitWriter w;
  w.Bits(1, 1);
  w.Bits(1, 2);
  w.Code(0x30 + 'A', 8);
  w.Code(1, 7);  // length code 257: length 3
  w.Code(distanceCode, 5);
  w.Code(0, 7);  // end of block
  return w.Bytes();
}

// Two fixed blocks: ten literals, then a match at distance 15, which reaches
// five bytes before the stream's start, and enough literals behind it that
// the decoder takes its fast path for the match.
std::string FixedMatchBeforeStart() {
  BitWriter w;
  w.Bits(0, 1);
  w.Bits(1, 2);
  for (int i = 0; i < 10; i++) w.Code(0x30 + 'A' + i, 8);
  w.Code(0, 7);
  w.Bits(1, 1);
  w.Bits(1, 2);
  w.Code(1, 7);     // length 3
  w.Code(7, 5);     // distances 13 and 14 ...
  w.Bits(2, 2);     // ... plus 2: 15
  for (int i = 0; i < 12; i++) w.Code(0x30 + 'x', 8);
  w.Code(0, 7);
  return w.Bytes();
}

std::string EmptyStoredFinal() { return std::string("\x01\x00\x00\xFF\xFF", 5); }

// Columns: the malformed stream, the result code, the output it leaves.
struct BadStream {
  const char* fault;
  std::string stream;
  int result;
  std::string output;
};

TEST(Inflate, ResultCodesForDamagedStreams) {
  const BadStream cases[] = {
      {"stored length without its complement", StoredBlockWithBadComplement(), INFLATE_BAD_DATA, ""},
      {"block type 3", BlockType3(), INFLATE_BAD_BLOCK, ""},
      {"287 literal/length codes", DynamicHeader(287, 1), INFLATE_BAD_DATA, ""},
      {"31 distance codes", DynamicHeader(257, 31), INFLATE_BAD_DATA, ""},
      {"fixed distance code 30", FixedWithDistanceCode(30), INFLATE_BAD_DATA, ""},
      {"fixed distance code 31", FixedWithDistanceCode(31), INFLATE_BAD_DATA, ""},
      {"match before the stream's start", FixedMatchBeforeStart(), INFLATE_BAD_DATA, ""},
      {"empty stored final block", EmptyStoredFinal(), INFLATE_OK, ""},
      {"nothing at all", "", INFLATE_BAD_DATA, ""},
  };
  for (const BadStream& c : cases) {
    SCOPED_TRACE(c.fault);
    Decoded d = DecodeMemory(c.stream);
    EXPECT_EQ(d.result, c.result);
    EXPECT_EQ(d.output, c.output);
  }
}

// Columns: what the stream holds, its plain bytes, the level it was made
// with. Each ends in long matches, so that the decoder has taken all its
// input while the last window is still being written.
struct LateWindowCase {
  const char* what;
  std::string plain;
  int level;
};

TEST(Inflate, AStreamWhoseInputEndsBeforeItsLastWindowDecodesWhole) {
  std::string cycle;
  for (int i = 0; i < 32769; i++) cycle += (char)('a' + i % 7);
  const LateWindowCase cases[] = {
      {"one byte past a window", std::string(32769, 'a'), 1},
      {"one byte past a window", std::string(32769, 'a'), 6},
      {"one byte past a window", std::string(32769, 'a'), 9},
      {"a short cycle one byte past a window", cycle, 9},
      {"one byte past two windows", std::string(65537, 'a'), 9},
      {"a match's length past a window", std::string(32768 + 258, 'a'), 9},
      {"stored, one byte past a window", std::string(32769, 'a'), 0},
  };
  for (const LateWindowCase& c : cases) {
    SCOPED_TRACE(std::string(c.what) + ", level " + std::to_string(c.level));
    std::string stream = DeflateRaw(c.plain, c.level);
    for (const Decoded& d : {DecodeMemory(stream), DecodeFile(stream)}) {
      EXPECT_EQ(d.result, INFLATE_OK);
      EXPECT_EQ(d.output.size(), c.plain.size());
      EXPECT_TRUE(d.output == c.plain);
    }
  }
}

// A fixed block of `wide` literals of 9 bits, which moves where it ends
// within its last byte, then the header of a block of the given type.
std::string FixedBlockThenHeader(int wide, uint32_t nextType, bool nextFinal) {
  BitWriter w;
  w.Bits(0, 1);
  w.Bits(1, 2);
  for (int i = 0; i < wide; i++) w.Code(0x190, 9);  // literal 0x90
  w.Code(0, 7);
  w.Bits(nextFinal ? 1 : 0, 1);
  w.Bits(nextType, 2);
  w.Bits(0, 16);
  return w.Bytes();
}

// A stored block of `length` bytes that is not the last, then `rest`.
std::string StoredBlockThen(size_t length, const std::string& rest) {
  std::string block("\x00", 1);
  block += (char)(length & 0xFF);
  block += (char)(length >> 8);
  block += (char)(~length & 0xFF);
  block += (char)((~length >> 8) & 0xFF);
  return block + std::string(length, 's') + rest;
}

// Columns: the stream, the result code, how many bytes it passes on.
struct LaterBlockCase {
  std::string what;
  std::string stream;
  int result;
  size_t output;
};

TEST(Inflate, BlockType3IsToldByItsHeaderAfterAnyBlock) {
  std::vector<LaterBlockCase> cases;
  for (int wide = 0; wide < 8; wide++) {
    cases.push_back({"type 3 after a fixed block of " + std::to_string(wide) + " wide literals",
                     FixedBlockThenHeader(wide, 3, true), INFLATE_BAD_BLOCK, 0});
  }
  cases.push_back({"type 3, not final, after a fixed block", FixedBlockThenHeader(5, 3, false), INFLATE_BAD_BLOCK, 0});
  cases.push_back({"type 3 after a stored block", StoredBlockThen(3, std::string("\x07", 1)), INFLATE_BAD_BLOCK, 0});
  // Its header starts the feed's second block of input.
  cases.push_back({"type 3 at the start of a read", StoredBlockThen(2043, std::string("\x07", 1)),
                   INFLATE_BAD_BLOCK, 0});
  cases.push_back({"type 3 after a whole window", StoredBlockThen(40000, std::string("\x07", 1)),
                   INFLATE_BAD_BLOCK, 32768});
  cases.push_back({"a bad stored length after a stored block",
                   StoredBlockThen(3, StoredBlockWithBadComplement()), INFLATE_BAD_DATA, 0});
  cases.push_back({"a dynamic block without code lengths after a fixed block", FixedBlockThenHeader(4, 2, true),
                   INFLATE_BAD_DATA, 0});
  cases.push_back({"a final stored block after a stored block", StoredBlockThen(2043, EmptyStoredFinal()), INFLATE_OK,
                   2043});
  for (const LaterBlockCase& c : cases) {
    SCOPED_TRACE(c.what);
    for (const Decoded& d : {DecodeMemory(c.stream), DecodeFile(c.stream)}) {
      EXPECT_EQ(d.result, c.result);
      EXPECT_EQ(d.output.size(), c.output);
    }
  }
}

// The canonical code of these lengths, one (code, length) per symbol.
std::vector<std::pair<uint32_t, int>> CanonicalCode(const std::vector<int>& lengths) {
  int counts[16] = {0};
  for (int length : lengths) counts[length]++;
  counts[0] = 0;
  uint32_t next[16] = {0}, code = 0;
  for (int bits = 1; bits < 16; bits++) next[bits] = code = (code + counts[bits - 1]) << 1;
  std::vector<std::pair<uint32_t, int>> codes;
  for (int length : lengths) codes.push_back({length ? next[length]++ : 0, length});
  return codes;
}

// One code-length symbol of a dynamic header, with its extra bits.
struct LengthSymbol {
  int symbol;
  uint32_t extra = 0;
};

// A final dynamic block: `literals` and `distances` codes, the code-length
// code given by its lengths for symbols 0 to 18, then the code lengths as
// code-length symbols, then `data` (Huffman codes: value and length) with
// the code the lengths make.
std::string DynamicBlock(int literals, int distances, const std::vector<int>& lengthCode,
                         const std::vector<LengthSymbol>& lengths,
                         const std::vector<std::pair<uint32_t, int>>& data = {}) {
  static const int order[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
  int written = 19;
  while (written > 4 && lengthCode[order[written - 1]] == 0) written--;
  BitWriter w;
  w.Bits(1, 1);
  w.Bits(2, 2);
  w.Bits(literals - 257, 5);
  w.Bits(distances - 1, 5);
  w.Bits(written - 4, 4);
  for (int i = 0; i < written; i++) w.Bits(lengthCode[order[i]], 3);
  std::vector<std::pair<uint32_t, int>> codes = CanonicalCode(lengthCode);
  for (const LengthSymbol& l : lengths) {
    w.Code(codes[l.symbol].first, codes[l.symbol].second);
    if (l.symbol >= 16) w.Bits(l.extra, l.symbol == 16 ? 2 : l.symbol == 17 ? 3 : 7);
  }
  for (const auto& code : data) w.Code(code.first, code.second);
  w.Bits(0, 16);
  return w.Bytes();
}

// Code lengths as plain code-length symbols: lengths[i] for symbol i, the
// rest 0, `count` in all.
std::vector<LengthSymbol> Lengths(std::initializer_list<std::pair<int, int>> set, int count) {
  std::vector<LengthSymbol> symbols(count, LengthSymbol{0});
  for (const auto& entry : set) symbols[entry.first].symbol = entry.second;
  return symbols;
}

// Four bits for each of the lengths 0 to 15, nothing else: a complete code.
const std::vector<int> kSixteenLengths = {4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 0, 0, 0};

// A literal/length code of 257 and distance codes of the given lengths.
std::string WithDistanceLengths(std::initializer_list<std::pair<int, int>> literals,
                                std::initializer_list<int> distanceLengths,
                                const std::vector<std::pair<uint32_t, int>>& data = {}) {
  std::vector<LengthSymbol> all = Lengths(literals, 257);
  for (int length : distanceLengths) all.push_back(LengthSymbol{length});
  return DynamicBlock(257, (int)distanceLengths.size(), kSixteenLengths, all, data);
}

// Columns: the dynamic block, the result, its output. zlib's message is the
// same for an over-subscribed and an incomplete code; the result is not.
struct DynamicCase {
  const char* fault;
  std::string stream;
  int result;
  std::string output;
};

TEST(Inflate, OverSubscribedCodesAreToldFromIncompleteOnes) {
  std::vector<int> allOnes(19, 1), oneOfTwo(19, 0);
  oneOfTwo[0] = 2;
  // Lengths 0 and 1 and the zero repeat 18 in two bits, the repeats 16 and 17 in three.
  std::vector<int> withRepeats = {2, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3, 3, 2};
  std::vector<LengthSymbol> everyLiteralOne(257, LengthSymbol{1});
  everyLiteralOne.push_back(LengthSymbol{1});
  const DynamicCase cases[] = {
      {"over-subscribed code-length code", DynamicBlock(257, 1, allOnes, {}), INFLATE_BAD_BLOCK, ""},
      {"incomplete code-length code", DynamicBlock(257, 1, oneOfTwo, {}), INFLATE_BAD_DATA, ""},
      {"over-subscribed literal/length code", DynamicBlock(257, 1, kSixteenLengths, everyLiteralOne),
       INFLATE_BAD_BLOCK, ""},
      {"incomplete literal/length code", WithDistanceLengths({{0, 1}, {256, 2}}, {1}), INFLATE_BAD_DATA, ""},
      {"over-subscribed distance code", WithDistanceLengths({{0, 1}, {256, 1}}, {1, 1, 1}), INFLATE_BAD_BLOCK, ""},
      {"over-subscribed distance code after a one-bit literal/length code",
       WithDistanceLengths({{256, 1}}, {1, 1, 1}), INFLATE_BAD_BLOCK, ""},
      {"incomplete distance code", WithDistanceLengths({{0, 1}, {256, 1}}, {2}), INFLATE_BAD_DATA, ""},
      {"incomplete one-bit distance code, then a literal and the end",
       WithDistanceLengths({{0, 1}, {256, 1}}, {1}, {{0, 1}, {1, 1}}), INFLATE_OK, std::string(1, '\0')},
      {"no end-of-block code", WithDistanceLengths({{0, 1}, {1, 1}}, {1}), INFLATE_BAD_DATA, ""},
      {"a repeat of the previous length first", DynamicBlock(257, 1, withRepeats, {{16, 0}}), INFLATE_BAD_DATA, ""},
      {"a zero repeat past the last length", DynamicBlock(257, 1, withRepeats, {{18, 127}, {18, 127}}),
       INFLATE_BAD_DATA, ""},
  };
  for (const DynamicCase& c : cases) {
    SCOPED_TRACE(c.fault);
    for (const Decoded& d : {DecodeMemory(c.stream), DecodeFile(c.stream)}) {
      EXPECT_EQ(d.result, c.result);
      EXPECT_EQ(d.output, c.output);
    }
  }
  // The same after two windows of stored blocks, the header past the first
  // of the feed's large reads.
  for (const DynamicCase& c : {cases[0], cases[4]}) {
    SCOPED_TRACE(std::string(c.fault) + " after 70,000 stored bytes");
    Decoded d = DecodeFile(StoredBlockThen(40000, StoredBlockThen(30000, c.stream)));
    EXPECT_EQ(d.result, c.result);
    EXPECT_EQ(d.output.size(), 65536u);
  }
}

TEST(Inflate, AValidFixedMatchStillDecodes) {
  Decoded d = DecodeMemory(FixedWithDistanceCode(0));
  EXPECT_EQ(d.result, INFLATE_OK);
  EXPECT_EQ(d.output, "AAAA");
}

TEST(Inflate, TruncatedStreamPassesOnlyWholeWindows) {
  std::string plain = Pattern(150000);
  std::string stream = DeflateRaw(plain, 6);
  for (size_t cut : {stream.size() / 4, stream.size() / 2, stream.size() - 1}) {
    SCOPED_TRACE(cut);
    Decoded d = DecodeMemory(stream.substr(0, cut));
    EXPECT_NE(d.result, INFLATE_OK);
    EXPECT_EQ(d.output.size() % 32768, 0u);
    EXPECT_EQ(d.output, plain.substr(0, d.output.size()));
  }
}

TEST(Inflate, MemorySinkStopsAtTheEndOfItsDestination) {
  std::string stream = DeflateRaw(std::string(5000, 'x'));
  uint8_t destination[1100];
  memset(destination, 0xEE, sizeof destination);
  StartEngine("/dev/null");
  DecodeInMemory((const uint8_t*)stream.data(), (uint16_t)stream.size(), destination, 1000);
  EXPECT_TRUE(engine.memoryOverflow);
  EXPECT_EQ(engine.outputPtr, destination + 1000);
  StopEngine();
  EXPECT_EQ(destination[999], 'x');
  EXPECT_EQ(destination[1000], 0xEE);
}

TEST(Inflate, DecoderThatCannotAllocateReportsNotEnoughMemory) {
  std::string stream = DeflateRaw("some text");
  uint8_t destination[100];
  StartEngine("/dev/null");
  PlatformFailAllocationsAfter(0);
  std::string error = RunCatching([&] {
    DecodeInMemory((const uint8_t*)stream.data(), (uint16_t)stream.size(), destination, sizeof destination);
  });
  PlatformFailAllocationsAfter(-1);
  StopEngine();
  EXPECT_EQ(error, "not enough memory");
  // And the next stream decodes again.
  EXPECT_EQ(DecodeMemory(stream).output, "some text");
}

}  // namespace
