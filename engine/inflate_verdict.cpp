// Telling why a stream failed. zlib names the fault only in its message, and
// not even there whether a code was over-subscribed or incomplete, so the
// stream is decoded once more from its start, stopping at every block, until
// it fails again: the last block it began is the one at fault, and its header
// is read here, with the checks zlib makes in the order it makes them. A
// header that passes them all means the fault lies in the block's data.
// Faults whose result is 1 whatever the header holds, as zlib words them,
// spare a damaged member that second decoding; any other message is looked
// into.
#include "engine/inflate_verdict.h"

#include <cstring>

#include "engine/engine.h"

namespace {

// Bits of a byte range, lowest first, as Deflate packs them.
struct BitSource {
  const uint8_t* bytes;
  uint32_t count;
  uint32_t position;  // in bits
};

bool TakeBits(BitSource* source, int count, uint32_t* value) {
  if (source->position + (uint32_t)count > source->count * 8u) return false;
  uint32_t v = 0;
  for (int i = 0; i < count; i++, source->position++) {
    v |= (uint32_t)((source->bytes[source->position >> 3] >> (source->position & 7)) & 1) << i;
  }
  *value = v;
  return true;
}

enum CodeShape { CODE_EMPTY, CODE_COMPLETE, CODE_INCOMPLETE, CODE_OVERSUBSCRIBED };

// The shape of the canonical code with these lengths (0 to 15); `longest`
// is its longest code.
CodeShape ShapeOf(const uint8_t* lengths, int count, int* longest) {
  int counts[16] = {0};
  for (int i = 0; i < count; i++) counts[lengths[i]]++;
  *longest = 0;
  for (int length = 1; length < 16; length++) {
    if (counts[length] > 0) *longest = length;
  }
  if (*longest == 0) return CODE_EMPTY;
  int left = 1;
  for (int length = 1; length < 16; length++) {
    left = left * 2 - counts[length];
    if (left < 0) return CODE_OVERSUBSCRIBED;
  }
  return left > 0 ? CODE_INCOMPLETE : CODE_COMPLETE;
}

// The complete code-length code: how many codes of each length, and the
// symbols in code order (by length, then by symbol).
struct LengthCode {
  int counts[8];
  int symbols[19];
};

LengthCode MakeLengthCode(const uint8_t* lengths) {
  LengthCode code{};
  for (int s = 0; s < 19; s++) code.counts[lengths[s]]++;
  int next = 0;
  for (int length = 1; length < 8; length++) {
    for (int s = 0; s < 19; s++) {
      if (lengths[s] == length) code.symbols[next++] = s;
    }
  }
  return code;
}

// Each length's codes follow those of the shorter lengths, one apart.
bool DecodeSymbol(BitSource* source, const LengthCode& code, int* symbol) {
  int value = 0, first = 0, index = 0;
  for (int length = 1; length < 8; length++) {
    uint32_t bit;
    if (!TakeBits(source, 1, &bit)) return false;
    value |= (int)bit;
    int count = code.counts[length];
    if (value - first < count) {
      *symbol = code.symbols[index + value - first];
      return true;
    }
    index += count;
    first = (first + count) << 1;
    value <<= 1;
  }
  return false;
}

// The literal/length and distance code lengths, read with the code-length
// code; false where zlib refuses them (or the bits run out).
bool ReadCodeLengths(BitSource* source, const LengthCode& code, uint8_t* lengths, int total) {
  for (int i = 0; i < total;) {
    int symbol;
    if (!DecodeSymbol(source, code, &symbol)) return false;
    if (symbol < 16) {
      lengths[i++] = (uint8_t)symbol;
      continue;
    }
    uint32_t extra;
    int repeat;
    uint8_t value = 0;
    if (symbol == 16) {
      if (i == 0 || !TakeBits(source, 2, &extra)) return false;
      value = lengths[i - 1];
      repeat = 3 + (int)extra;
    } else if (symbol == 17) {
      if (!TakeBits(source, 3, &extra)) return false;
      repeat = 3 + (int)extra;
    } else {
      if (!TakeBits(source, 7, &extra)) return false;
      repeat = 11 + (int)extra;
    }
    if (i + repeat > total) return false;
    while (repeat-- > 0) lengths[i++] = value;
  }
  return true;
}

// zlib takes an incomplete literal/length or distance code whose longest
// code is 1 bit long, and no other.
int VerdictOnCode(CodeShape shape, int longest, bool* accepted) {
  *accepted = shape == CODE_COMPLETE || shape == CODE_EMPTY || (shape == CODE_INCOMPLETE && longest == 1);
  return shape == CODE_OVERSUBSCRIBED ? INFLATE_BAD_BLOCK : INFLATE_BAD_DATA;
}

int DynamicHeaderResult(BitSource* source) {
  uint32_t literals, distances, lengthCodes;
  if (!TakeBits(source, 5, &literals) || !TakeBits(source, 5, &distances) || !TakeBits(source, 4, &lengthCodes)) {
    return INFLATE_BAD_DATA;
  }
  literals += 257;
  distances += 1;
  lengthCodes += 4;
  if (literals > 286 || distances > 30) return INFLATE_BAD_DATA;
  static const uint8_t order[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
  uint8_t codeLengths[19] = {0};
  for (uint32_t i = 0; i < lengthCodes; i++) {
    uint32_t length;
    if (!TakeBits(source, 3, &length)) return INFLATE_BAD_DATA;
    codeLengths[order[i]] = (uint8_t)length;
  }
  int longest;
  CodeShape shape = ShapeOf(codeLengths, 19, &longest);
  if (shape == CODE_OVERSUBSCRIBED) return INFLATE_BAD_BLOCK;
  // zlib refuses an incomplete code-length code; with none at all, every
  // length reads as 0 and the end-of-block code is missing.
  if (shape != CODE_COMPLETE) return INFLATE_BAD_DATA;
  uint8_t lengths[286 + 30] = {0};
  int total = (int)(literals + distances);
  if (!ReadCodeLengths(source, MakeLengthCode(codeLengths), lengths, total)) return INFLATE_BAD_DATA;
  if (lengths[256] == 0) return INFLATE_BAD_DATA;
  bool accepted;
  shape = ShapeOf(lengths, (int)literals, &longest);
  int verdict = VerdictOnCode(shape, longest, &accepted);
  if (!accepted) return verdict;
  shape = ShapeOf(lengths + literals, (int)distances, &longest);
  return VerdictOnCode(shape, longest, &accepted);
}

int HeaderResult(const uint8_t* bytes, uint32_t count, uint32_t shift) {
  BitSource source{bytes, count, shift};
  uint32_t final, type;
  if (!TakeBits(&source, 1, &final) || !TakeBits(&source, 2, &type)) return INFLATE_BAD_DATA;
  if (type == 3) return INFLATE_BAD_BLOCK;
  return type == 2 ? DynamicHeaderResult(&source) : INFLATE_BAD_DATA;
}

// The input of the second decoding: the same bytes the first one took.
bool NextPiece(z_stream* decoder, const uint8_t* memoryInput, uint32_t used, uint32_t* fed) {
  if (*fed >= used) return false;
  uint32_t count = used - *fed;
  if (memoryInput) {
    decoder->next_in = (z_const Bytef*)(memoryInput + *fed);
  } else {
    if (count > DEFLATE_INPUT_SIZE) count = DEFLATE_INPUT_SIZE;
    if (_hread(engine.selfFile, engine.deflateInput, count) != count) return false;
    decoder->next_in = (z_const Bytef*)engine.deflateInput;
  }
  decoder->avail_in = count;
  *fed += count;
  return true;
}

// Where the block that the stream fails in starts, in bits from the start
// of the stream; false when the second decoding does not fail as the first.
bool FindFailingBlock(z_stream* decoder, const uint8_t* memoryInput, uint32_t used, uint64_t* start) {
  if (inflateReset(decoder) != Z_OK) return false;
  if (!memoryInput && _llseek(engine.selfFile, engine.deflateDataStart, FILE_BEGIN) != engine.deflateDataStart) {
    return false;
  }
  uint32_t fed = 0;
  *start = 0;
  decoder->avail_in = 0;
  bool wantsInput = true;
  for (;;) {
    if (wantsInput && decoder->avail_in == 0 && !NextPiece(decoder, memoryInput, used, &fed)) return false;
    decoder->next_out = engine.inflateWindow;  // the output is not wanted again
    decoder->avail_out = DECODE_AREA_SIZE;
    int status = inflate(decoder, Z_BLOCK);
    if (status == Z_DATA_ERROR) return true;
    if (status != Z_OK && status != Z_BUF_ERROR) return false;
    // The next block's header begins in the unused bits of the last byte
    // taken, and zlib may hold all of it already.
    bool boundary = decoder->data_type & 128;
    if (boundary) *start = (uint64_t)decoder->total_in * 8 - (uint64_t)(decoder->data_type & 7);
    wantsInput = status == Z_BUF_ERROR || (!boundary && decoder->avail_out > 0);
  }
}

bool FaultIsInvalidData(const char* message) {
  static const char* const known[] = {
      "invalid stored block lengths", "too many length or distance symbols", "invalid bit length repeat",
      "invalid code -- missing end-of-block", "invalid literal/length code", "invalid distance code",
      "invalid distance too far back",
  };
  if (message == nullptr) return false;
  for (const char* text : known) {
    if (strcmp(message, text) == 0) return true;
  }
  return false;
}

}  // namespace

int FailedStreamResult(z_stream* decoder, const uint8_t* memoryInput, uint32_t used) {
  if (FaultIsInvalidData(decoder->msg)) return INFLATE_BAD_DATA;
  uint64_t start;
  if (!FindFailingBlock(decoder, memoryInput, used, &start)) return INFLATE_BAD_DATA;
  uint32_t first = (uint32_t)(start / 8);
  if (first >= used) return INFLATE_BAD_DATA;
  // A dynamic header takes fewer than 300 bytes.
  uint32_t count = used - first < INPUT_BLOCK_SIZE ? used - first : INPUT_BLOCK_SIZE;
  const uint8_t* header = memoryInput ? memoryInput + first : engine.inputBuffer;
  if (!memoryInput) {
    DWORD at = engine.deflateDataStart + first;
    if (_llseek(engine.selfFile, at, FILE_BEGIN) != at || _lread(engine.selfFile, engine.inputBuffer, (UINT)count) != count) {
      return INFLATE_BAD_DATA;
    }
  }
  return HeaderResult(header, count, (uint32_t)(start % 8));
}
