// Inflate under the feed and window contract against zlib's plain inflate of
// the same bytes, in memory mode (DecodeInMemory into a block of exactly the
// given capacity) and in file mode (the bytes as a member's compressed data,
// the output through the staging buffer into a file).
//
// Input: bytes 0 and 1 choose the memory capacity, ((b0 << 8 | b1) + 1) * 16
// bytes; the rest is the stream.
//
// Checked: a stream that zlib decodes to its end gives result 0 and the same
// bytes; one that fails gives a nonzero result and zlib's bytes up to the last
// full 32768-byte window; memory mode stops at the capacity and says so; file
// mode never reads past the member's data, leaves the file at the end of the
// 2048-byte block of the member's data where zlib stopped (the end of the
// data when the data ran out first), and its CRC is that of the output.
#include <sanitizer/asan_interface.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "engine/crc32.h"
#include "engine/engine.h"
#include "fuzz/fuzz_support.h"
#include "tests/support/engine_harness.h"

namespace {

// What zlib makes of the stream. The buffers are the process's, made once:
// a large allocation per input would cost more than the decoding.
struct Reference {
  bool ended;           // the stream reached its final block's end
  bool invalid;         // zlib found invalid data (rather than running out)
  uint64_t consumed;    // input bytes zlib took
  uint64_t total;       // bytes decoded before the end or the failure
  const uint8_t* kept;  // the first of them, up to the limit
  size_t keptSize;
};

const size_t kMostKept = 1u << 20;  // the largest memory-mode capacity
uint8_t referenceBytes[kMostKept + 1];

Reference ZlibInflate(const uint8_t* data, size_t size, size_t limit) {
  static uint8_t discarded[65536];
  Reference r{false, false, 0, 0, referenceBytes, 0};
  z_stream z{};
  if (inflateInit2(&z, -15) != Z_OK) Finding("zlib would not start");
  z.next_in = (Bytef*)data;
  z.avail_in = (uInt)size;
  for (;;) {
    bool keeping = r.keptSize < limit;
    z.next_out = keeping ? referenceBytes + r.keptSize : discarded;
    z.avail_out = (uInt)(keeping ? limit - r.keptSize : sizeof discarded);
    uInt room = z.avail_out;
    int status = inflate(&z, Z_NO_FLUSH);
    size_t made = room - z.avail_out;
    if (keeping) r.keptSize += made;
    r.total += made;
    if (status == Z_STREAM_END) {
      r.ended = true;
      break;
    }
    r.invalid = status == Z_DATA_ERROR;
    if (status != Z_OK || made == 0) break;
  }
  r.consumed = z.total_in;
  inflateEnd(&z);
  return r;
}

// Four windows and more: the window's wraps and the staging are all met in
// file mode; larger outputs are memory mode's, whose block is up to 1 MB.
const size_t kFileModeLimit = 1u << 17;

uint64_t ExpectedLength(const Reference& r) {
  return r.ended ? r.total : r.total / WINDOW_SIZE * WINDOW_SIZE;
}

// The memory-mode block, of which exactly the first `capacity` bytes may be
// written: the rest stays poisoned, so that a write past them is caught.
// Only what changes from one input's capacity to the next is poisoned or
// opened again, since poisoning the whole megabyte cost every input more than
// its decoding.
uint8_t* BlockOf(uint32_t capacity) {
  static uint8_t block[kMostKept];
  static uint32_t open = [] {
    ASAN_POISON_MEMORY_REGION(block, kMostKept);
    return 0u;
  }();
  if (capacity > open) ASAN_UNPOISON_MEMORY_REGION(block + open, capacity - open);
  if (capacity < open) ASAN_POISON_MEMORY_REGION(block + capacity, open - capacity);
  open = capacity;
  return block;
}

void CheckMemoryMode(const Reference& r, const uint8_t* stream, uint16_t length, uint32_t capacity) {
  uint8_t* block = BlockOf(capacity);
  StartEngine("");  // no file: memory mode never reads one
  int result = DecodeInMemory(stream, length, block, capacity);
  size_t made = (size_t)(engine.outputPtr - block);
  bool overflow = engine.memoryOverflow;
  StopEngine();
  uint64_t expected = ExpectedLength(r);
  if ((result == INFLATE_OK) != r.ended) Finding("memory mode: result " + std::to_string(result) + " where zlib " +
                                                 (r.ended ? "ended well" : "failed"));
  if (made != std::min<uint64_t>(expected, capacity)) {
    Finding("memory mode: " + std::to_string(made) + " bytes where " + std::to_string(expected) +
            " were due, capacity " + std::to_string(capacity));
  }
  if (overflow != (expected > capacity)) Finding("memory mode: the overflow flag is wrong");
  if (memcmp(block, r.kept, made) != 0) Finding("memory mode: other bytes than zlib's");
}

void CheckFileMode(const Reference& r, const uint8_t* stream, size_t length) {
  if (r.total > kFileModeLimit) return;
  std::string in = ScratchFolder() + "/member", out = ScratchFolder() + "/output";
  WriteBytes(in, stream, length);
  StartEngine(in);
  engine.localHeader.compressed_size = (uint32_t)length;
  engine.localHeader.uncompressed_size = 0xFFFFFFFF;
  engine.outputFile = _lcreat(out.c_str(), 0);
  if (engine.outputFile == HFILE_ERROR) Finding("cannot create " + out);
  engine.inputLeft = 0;
  engine.stagingCount = 0;
  engine.outputPtr = engine.stagingBuffer;
  crcRegister = 0xFFFFFFFFu;
  int result = -1;
  std::string error = RunCatching([&] {
    result = Inflate();
    if (engine.stagingCount > 0) FlushRemainder();
  });
  LONG position = _llseek(engine.selfFile, 0, FILE_CURRENT);
  uint32_t unread = engine.localHeader.compressed_size;
  uint32_t crc = ~crcRegister;
  _lclose(engine.outputFile);
  engine.outputFile = 0;
  StopEngine();
  if (!error.empty()) Finding("file mode reported: " + error);
  size_t stop = r.ended || r.invalid ? std::min<size_t>(length, (r.consumed + 2047) / 2048 * 2048) : length;
  if (position < 0 || (size_t)position != stop || (size_t)position + unread != length) {
    Finding("file mode stopped at " + std::to_string(position) + " of a " + std::to_string(length) +
            "-byte member, " + std::to_string(unread) + " left, where " + std::to_string(stop) + " was due");
  }
  if ((result == INFLATE_OK) != r.ended) Finding("file mode: result " + std::to_string(result));
  static uint8_t written[kFileModeLimit + 1];
  size_t count = ReadBytes(out, written, sizeof written);
  if (count != ExpectedLength(r) || memcmp(written, r.kept, count) != 0) {
    Finding("file mode: " + std::to_string(count) + " bytes written where " + std::to_string(ExpectedLength(r)) +
            " of zlib's were due");
  }
  if (crc != (uint32_t)crc32(0, written, (uInt)count)) Finding("file mode: CRC");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2 || size - 2 > 0xFFFF) return -1;
  uint32_t capacity = (((uint32_t)data[0] << 8 | data[1]) + 1) * 16;
  Reference r = ZlibInflate(data + 2, size - 2, std::max<size_t>(capacity, kFileModeLimit + 1));
  CheckMemoryMode(r, data + 2, (uint16_t)(size - 2), capacity);
  CheckFileMode(r, data + 2, size - 2);
  return 0;
}
