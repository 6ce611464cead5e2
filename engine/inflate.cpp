// Inflate: one raw Deflate stream from the input feed into the window.
//
// zlib's inflate does the decoding, writing straight into inflateWindow; the
// loop around it is this program's contract:
//   input   the rest of the current input block, or a refill from the
//           member's compressed data (never beyond it), asked for only when
//           the decoder has used all it was given and cannot go on without
//           more; when the feed then has nothing more, the stream fails.
//   output  each time the window fills it goes to FlushWindow whole and the
//           decoder starts again at its first byte; the last, partial window
//           is passed on only when the stream ended well, so that a stream
//           that fails passes nothing after its last full window.
// inflate rather than inflateBack: zlib's inflateBack (1.2.13) counts the
// bytes already in the window twice in its fast path, so it lets a match
// reach up to twice as far back as the stream has come and copies whatever
// the window held from the stream before, instead of failing.
// The z_stream lives for one stream. An unwind from inside a flush leaves it
// allocated, so the next stream releases what the previous one left.
//
// Block type 3 has a result of its own, told from the block's header bits,
// not from zlib's message: zlib stops at every block boundary (Z_BLOCK) and
// says how many bits of the last byte it took are still unused; those bits,
// and the bytes after them, begin the next block's header.
#include <cstring>
#include <zlib.h>

#include "engine/engine.h"

static z_stream decoder;
static bool decoderOpen;

static uint32_t headerBits;  // the current block header's first bits, lowest first
static int headerBitCount;   // how many of them are known (3 suffice)
static uint8_t lastTaken;    // the last input byte zlib took

static voidpf AllocateForDecoder(voidpf, uInt items, uInt size) {
  unsigned long bytes = (unsigned long)items * size;
  if (bytes == 0 || bytes > 0xFFFF) return Z_NULL;  // tables and window fit a local block
  // zlib initialises what it uses, so the block need not be cleared first.
  HLOCAL block = LocalAlloc(LMEM_FIXED, (UINT)bytes);
  return block ? block : Z_NULL;
}

static void FreeForDecoder(voidpf, voidpf block) { LocalFree(block); }

// The next input for the decoder; false at the end of the member's data.
static bool FeedDecoder(void) {
  if (engine.inputLeft > 0) {
    decoder.next_in = (z_const Bytef*)engine.inputPtr;
    decoder.avail_in = engine.inputLeft;
    engine.inputPtr += engine.inputLeft;
    engine.inputLeft = 0;
    return true;
  }
  uint16_t count = RefillInput();
  if (count == 0) return false;
  decoder.next_in = (z_const Bytef*)engine.inputBuffer;
  decoder.avail_in = count;
  engine.inputPtr = engine.inputBuffer + count;
  engine.inputLeft = 0;
  return true;
}

static void RestartWindow(void) {
  decoder.next_out = engine.inflateWindow;
  decoder.avail_out = WINDOW_SIZE;
}

static void CloseDecoder(void) {
  if (!decoderOpen) return;
  inflateEnd(&decoder);
  decoderOpen = false;
}

// Before zlib goes on: the byte it takes next, when the header still needs it.
static void NoteNextHeaderByte(void) {
  if (headerBitCount >= 3 || decoder.avail_in == 0) return;
  headerBits |= (uint32_t)decoder.next_in[0] << headerBitCount;
  headerBitCount += 8;
}

// After zlib returned: a block ended, and the next header starts in the
// unused high bits of the last byte taken.
static void NoteBlockBoundary(uInt inputBefore) {
  if (decoder.avail_in < inputBefore) lastTaken = decoder.next_in[-1];
  if (!(decoder.data_type & 128)) return;
  headerBitCount = decoder.data_type & 7;
  headerBits = headerBitCount > 0 ? (uint32_t)lastTaken >> (8 - headerBitCount) : 0;
}

static bool HeaderIsBlockType3(void) { return headerBitCount >= 3 && ((headerBits >> 1) & 3) == 3; }

static int ResultOf(int zlibResult) {
  if (zlibResult == Z_STREAM_END) return INFLATE_OK;
  if (zlibResult == Z_MEM_ERROR) return INFLATE_NO_MEMORY;
  if (zlibResult == Z_DATA_ERROR && HeaderIsBlockType3()) return INFLATE_BAD_BLOCK;
  return INFLATE_BAD_DATA;
}

// Input that zlib took but did not use goes back to the feed, so that the
// caller sees where the stream really ended.
static void ReturnUnusedInput(void) {
  if (decoder.next_in == Z_NULL || decoder.avail_in == 0) return;
  engine.inputPtr = decoder.next_in;
  engine.inputLeft = (uint16_t)decoder.avail_in;
}

// Runs the decoder until the stream ends or fails; zlib's last status. A
// call that stopped at a full window or at a block boundary goes on with
// the input it has; only one that used it all up, or could go no further,
// asks the feed for more.
static int DecodeStream(void) {
  bool wantsInput = true;
  for (;;) {
    if (wantsInput && decoder.avail_in == 0 && !FeedDecoder()) return Z_BUF_ERROR;  // the data ended first
    NoteNextHeaderByte();
    uInt inputBefore = decoder.avail_in;
    int status = inflate(&decoder, Z_BLOCK);
    NoteBlockBoundary(inputBefore);
    bool windowFull = decoder.avail_out == 0;
    if (windowFull) {
      FlushWindow(WINDOW_SIZE);
      RestartWindow();
    }
    if (status == Z_STREAM_END) {
      FlushWindow(WINDOW_SIZE - decoder.avail_out);
      return status;
    }
    if (status != Z_OK && status != Z_BUF_ERROR) return status;
    wantsInput = status == Z_BUF_ERROR || !(windowFull || (decoder.data_type & 128));
  }
}

int Inflate(void) {
  CloseDecoder();
  memset(&decoder, 0, sizeof decoder);
  decoder.zalloc = AllocateForDecoder;
  decoder.zfree = FreeForDecoder;
  int status = inflateInit2(&decoder, -15);
  if (status == Z_MEM_ERROR) EngineFail(NOT_ENOUGH_MEMORY_TEXT);
  if (status != Z_OK) return INFLATE_NO_MEMORY;
  decoderOpen = true;
  RestartWindow();
  headerBits = 0;
  headerBitCount = 0;  // the first header starts with the first byte
  status = DecodeStream();
  if (status == Z_MEM_ERROR) {
    CloseDecoder();
    EngineFail(NOT_ENOUGH_MEMORY_TEXT);
  }
  int result = ResultOf(status);
  ReturnUnusedInput();
  CloseDecoder();
  return result;
}
