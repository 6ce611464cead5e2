// CRC-32 of the ZIP format folded into a register kept as the checks keep
// it (preset 0xFFFFFFFF, complemented at the end), with no state of its
// own: the engine's UpdateCrc folds through it, and so do the build tools.
#ifndef PACKLY_ENGINE_CRC32_FOLD_H
#define PACKLY_ENGINE_CRC32_FOLD_H

#include <zlib.h>

#include <cstddef>
#include <cstdint>

// zlib's crc32 computes the same CRC with a faster method than one table
// lookup per byte; it keeps its register complemented, ours is not. Its
// oldest form, whose length is 32 bits, in pieces: crc32_z (zlib 1.2.9)
// would keep the stub from starting where zlib is older.
static inline uint32_t CrcByZlib(uint32_t crc, const uint8_t* data, size_t count) {
  unsigned long register_ = ~crc & 0xFFFFFFFFu;
  for (const size_t kPiece = 1u << 30; count > 0;) {
    size_t piece = count < kPiece ? count : kPiece;
    register_ = crc32(register_, data, (uInt)piece);
    data += piece;
    count -= piece;
  }
  return ~(uint32_t)register_;
}

// The ways of folding, slowest first: FoldCrc32 takes the fastest the
// processor has, and the tests try each of those.
enum CrcWay { CRC_BY_TABLE, CRC_BY_FOLDING, CRC_BY_WIDE_FOLDING };

#if defined(__x86_64__)
#include <cpuid.h>
#include <immintrin.h>

// On processors with carry-less multiplication the CRC is folded many bytes
// at a time (the method of Intel's "Fast CRC Computation for Generic
// Polynomials Using PCLMULQDQ"): lanes of 128 bits are each multiplied by
// x^(128 * lanes) modulo the polynomial and folded into the bytes that many
// lanes on, then into one lane, and that is reduced to 32 bits. The constants
// are those powers of x (plus and minus 32) for the reflected polynomial
// 0xEDB88320. With 256-bit carry-less multiplication (VPCLMULQDQ) eight lanes
// fold 128 bytes a step, else four fold 64.
#define FOLD_TARGET __attribute__((target("pclmul,sse4.1")))
#define WIDE_TARGET __attribute__((target("pclmul,sse4.1,avx2,vpclmulqdq")))

FOLD_TARGET static inline __m128i Load16(const uint8_t* p) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

// The lane times the two halves of `by`, folded into the next 16 bytes.
FOLD_TARGET static inline __m128i Fold(__m128i lane, __m128i by, __m128i next) {
  __m128i low = _mm_clmulepi64_si128(lane, by, 0x00), high = _mm_clmulepi64_si128(lane, by, 0x11);
  return _mm_xor_si128(_mm_xor_si128(low, high), next);
}

#define FOLD_BY_1 _mm_set_epi64x(0x0ccaa009e, 0x1751997d0)

// The lane that holds the rest of the CRC, folded over the 16-byte pieces
// left (`count` is a multiple of 16), then reduced to 32 bits with the
// reflected Barrett reduction.
FOLD_TARGET static inline uint32_t FinishFolding(__m128i x1, const uint8_t* data, size_t count) {
  const __m128i foldBy1 = FOLD_BY_1;
  const __m128i fold32 = _mm_set_epi64x(0, 0x163cd6124);
  const __m128i barrett = _mm_set_epi64x(0x1f7011641, 0x1db710641);
  const __m128i low32 = _mm_set_epi32(0, 0, 0, -1);
  for (; count >= 16; data += 16, count -= 16) x1 = Fold(x1, foldBy1, Load16(data));
  x1 = _mm_xor_si128(_mm_srli_si128(x1, 8), _mm_clmulepi64_si128(foldBy1, x1, 0x01));
  x1 = _mm_xor_si128(_mm_srli_si128(x1, 4), _mm_clmulepi64_si128(_mm_and_si128(x1, low32), fold32, 0x00));
  __m128i t = _mm_clmulepi64_si128(_mm_and_si128(x1, low32), barrett, 0x10);
  t = _mm_clmulepi64_si128(_mm_and_si128(t, low32), barrett, 0x00);
  return (uint32_t)_mm_extract_epi32(_mm_xor_si128(x1, t), 1);
}

// Four lanes; `count` is a multiple of 16, at least 64.
FOLD_TARGET static inline uint32_t CrcByFolding(uint32_t crc, const uint8_t* data, size_t count) {
  const __m128i foldBy4 = _mm_set_epi64x(0x1c6e41596, 0x154442bd4);
  const __m128i foldBy1 = FOLD_BY_1;
  __m128i x1 = _mm_xor_si128(Load16(data), _mm_cvtsi32_si128((int)crc));
  __m128i x2 = Load16(data + 16), x3 = Load16(data + 32), x4 = Load16(data + 48);
  data += 64;
  count -= 64;
  for (; count >= 64; data += 64, count -= 64) {
    x1 = Fold(x1, foldBy4, Load16(data));
    x2 = Fold(x2, foldBy4, Load16(data + 16));
    x3 = Fold(x3, foldBy4, Load16(data + 32));
    x4 = Fold(x4, foldBy4, Load16(data + 48));
  }
  x1 = Fold(x1, foldBy1, x2);
  x1 = Fold(x1, foldBy1, x3);
  x1 = Fold(x1, foldBy1, x4);
  return FinishFolding(x1, data, count);
}

WIDE_TARGET static inline __m256i Load32(const uint8_t* p) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

WIDE_TARGET static inline __m256i FoldWide(__m256i lanes, __m256i by, __m256i next) {
  __m256i low = _mm256_clmulepi64_epi128(lanes, by, 0x00), high = _mm256_clmulepi64_epi128(lanes, by, 0x11);
  return _mm256_xor_si256(_mm256_xor_si256(low, high), next);
}

// Both lanes of a pair folded in order into the lane that holds the CRC.
WIDE_TARGET static inline __m128i FoldPair(__m128i x1, __m256i pair) {
  x1 = Fold(x1, FOLD_BY_1, _mm256_castsi256_si128(pair));
  return Fold(x1, FOLD_BY_1, _mm256_extracti128_si256(pair, 1));
}

// Eight lanes, two to a register; `count` is a multiple of 16, at least 128.
WIDE_TARGET static inline uint32_t CrcByWideFolding(uint32_t crc, const uint8_t* data, size_t count) {
  const __m256i foldBy8 = _mm256_set_epi64x(0x14a7fe880, 0x1e88ef372, 0x14a7fe880, 0x1e88ef372);
  __m256i y1 = _mm256_xor_si256(Load32(data), _mm256_zextsi128_si256(_mm_cvtsi32_si128((int)crc)));
  __m256i y2 = Load32(data + 32), y3 = Load32(data + 64), y4 = Load32(data + 96);
  data += 128;
  count -= 128;
  for (; count >= 128; data += 128, count -= 128) {
    y1 = FoldWide(y1, foldBy8, Load32(data));
    y2 = FoldWide(y2, foldBy8, Load32(data + 32));
    y3 = FoldWide(y3, foldBy8, Load32(data + 64));
    y4 = FoldWide(y4, foldBy8, Load32(data + 96));
  }
  __m128i x1 = Fold(_mm256_castsi256_si128(y1), FOLD_BY_1, _mm256_extracti128_si256(y1, 1));
  x1 = FoldPair(FoldPair(FoldPair(x1, y2), y3), y4);
  return FinishFolding(x1, data, count);
}

// The processor is asked once, at the first CRC: the three questions here
// cost less than the run-time library's full survey at every start.
static inline CrcWay AskProcessor(void) {
  unsigned a, b, c, d;
  if (__get_cpuid_max(0, nullptr) < 1) return CRC_BY_TABLE;
  __cpuid(1, a, b, c, d);
  if (!(c & bit_PCLMUL) || !(c & bit_SSE4_1)) return CRC_BY_TABLE;
  // 256-bit registers need the system's leave too (XCR0 saves their state).
  if (!(c & bit_OSXSAVE) || !(c & bit_AVX) || __get_cpuid_max(0, nullptr) < 7) return CRC_BY_FOLDING;
  unsigned xcrLow, xcrHigh;
  __asm__("xgetbv" : "=a"(xcrLow), "=d"(xcrHigh) : "c"(0));
  if ((xcrLow & 6) != 6) return CRC_BY_FOLDING;
  __cpuid_count(7, 0, a, b, c, d);
  return (b & bit_AVX2) && (c & bit_VPCLMULQDQ) ? CRC_BY_WIDE_FOLDING : CRC_BY_FOLDING;
}

static inline CrcWay ProcessorCrcWay(void) {
  static const CrcWay way = AskProcessor();
  return way;
}

static inline uint32_t FoldCrc32By(CrcWay way, uint32_t crc, const uint8_t* data, size_t count) {
  if (count == 0) return crc;
  if (count < 64 + 16 || way == CRC_BY_TABLE) return CrcByZlib(crc, data, count);
  size_t ahead = (16 - ((uintptr_t)data & 15)) & 15;  // aligned loads fold fastest
  if (ahead > 0) crc = CrcByZlib(crc, data, ahead);
  size_t folded = (count - ahead) & ~(size_t)15;
  crc = way == CRC_BY_WIDE_FOLDING && folded >= 128 ? CrcByWideFolding(crc, data + ahead, folded)
                                                    : CrcByFolding(crc, data + ahead, folded);
  size_t rest = count - ahead - folded;
  if (rest > 0) crc = CrcByZlib(crc, data + ahead + folded, rest);
  return crc;
}
#else
static inline CrcWay ProcessorCrcWay(void) { return CRC_BY_TABLE; }

static inline uint32_t FoldCrc32By(CrcWay, uint32_t crc, const uint8_t* data, size_t count) {
  return count == 0 ? crc : CrcByZlib(crc, data, count);
}
#endif


static inline uint32_t FoldCrc32(uint32_t crc, const uint8_t* data, size_t count) {
  return FoldCrc32By(ProcessorCrcWay(), crc, data, count);
}

#endif
