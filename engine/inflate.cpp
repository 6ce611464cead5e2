// Inflate: one raw Deflate stream from the input feed into the window.
//
// zlib's inflate does the decoding, writing straight into the decode area of
// DECODE_WINDOWS windows; the loop around it is this program's contract:
//   input   the bytes at inputPtr (the memory sink), or the member's data in
//           large pieces (deflate_input.cpp), never beyond it, asked for only
//           when the decoder has used all it was given and cannot go on
//           without more; when the feed then has nothing more, the stream
//           fails.
//   output  each window of the area that fills goes to FlushWindow whole;
//           the last, partial window is passed on only when the stream ended
//           well, so that a stream that fails passes nothing after its last
//           full window.
// zlib runs without stopping at block boundaries, which would cost it a copy
// of its output into its own window at each; why a stream failed (the
// result codes) is found out afterwards, by inflate_verdict.cpp.
// inflate rather than inflateBack: zlib's inflateBack (1.2.13) counts the
// bytes already in the window twice in its fast path, so it lets a match
// reach up to twice as far back as the stream has come and copies whatever
// the window held from the stream before, instead of failing.
// The z_stream lives for one stream. An unwind from inside a flush leaves it
// allocated, so the next stream releases what the previous one left.
#include <cstring>
#include <zlib.h>

#include "engine/engine.h"
#include "engine/inflate_verdict.h"

static z_stream decoder;
static bool decoderOpen;

static voidpf AllocateForDecoder(voidpf, uInt items, uInt size) {
  unsigned long bytes = (unsigned long)items * size;
  if (bytes == 0 || bytes > 0xFFFF) return Z_NULL;  // tables and window fit a local block
  // zlib initialises what it uses, so the block need not be cleared first.
  HLOCAL block = LocalAlloc(LMEM_FIXED, (UINT)bytes);
  return block ? block : Z_NULL;
}

static void FreeForDecoder(voidpf, voidpf block) { LocalFree(block); }

static void CloseDecoder(void) {
  if (!decoderOpen) return;
  inflateEnd(&decoder);
  decoderOpen = false;
}

// The next input for the decoder; false at the end of the member's data.
static bool FeedDecoder(void) {
  if (engine.inputLeft > 0) {
    decoder.next_in = (z_const Bytef*)engine.inputPtr;
    decoder.avail_in = engine.inputLeft;
    engine.inputPtr += engine.inputLeft;
    engine.inputLeft = 0;
    return true;
  }
  uint32_t count = NextDeflateInput();
  if (count == 0) return false;
  decoder.next_in = (z_const Bytef*)engine.deflateInput;
  decoder.avail_in = count;
  return true;
}

// zlib writes on from next_out; `unpassed` is the first byte of the decode
// area that has not been passed on.
static uint8_t* unpassed;

static void RestartArea(void) {
  decoder.next_out = engine.inflateWindow;
  decoder.avail_out = DECODE_AREA_SIZE;
  unpassed = engine.inflateWindow;
}

// Every window that zlib has filled goes on whole; once the area is full,
// zlib starts again at its first byte.
static void PassFullWindows(void) {
  while ((uint32_t)(decoder.next_out - unpassed) >= WINDOW_SIZE) {
    FlushWindow(unpassed, WINDOW_SIZE);
    unpassed += WINDOW_SIZE;
  }
  if (decoder.avail_out == 0) RestartArea();
}

// Runs the decoder until the stream ends or fails; zlib's last status. A
// call that stopped at a full area goes on with the input it has (zlib may
// hold more output than it had room for); only one that used it all up, or
// could go no further, asks the feed for more.
static int DecodeStream(void) {
  bool wantsInput = true;
  for (;;) {
    if (wantsInput && decoder.avail_in == 0 && !FeedDecoder()) return Z_BUF_ERROR;  // the data ended first
    int status = inflate(&decoder, Z_NO_FLUSH);
    bool areaFull = decoder.avail_out == 0;
    PassFullWindows();
    if (status == Z_STREAM_END) {
      FlushWindow(unpassed, (uint32_t)(decoder.next_out - unpassed));
      return status;
    }
    if (status != Z_OK && status != Z_BUF_ERROR) return status;
    wantsInput = status == Z_BUF_ERROR || !areaFull;
  }
}

static int ResultOf(int zlibResult, const uint8_t* memoryInput) {
  if (zlibResult == Z_STREAM_END) return INFLATE_OK;
  if (zlibResult == Z_MEM_ERROR) return INFLATE_NO_MEMORY;
  if (zlibResult == Z_DATA_ERROR) return FailedStreamResult(&decoder, memoryInput, (uint32_t)decoder.total_in);
  return INFLATE_BAD_DATA;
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
  const uint8_t* memoryInput = engine.inputLeft > 0 ? engine.inputPtr : nullptr;
  StartDeflateInput();
  RestartArea();
  status = DecodeStream();
  if (status == Z_MEM_ERROR) {
    CloseDecoder();
    EngineFail(NOT_ENOUGH_MEMORY_TEXT);
  }
  // Input that zlib took but did not use goes back to its feed, so that the
  // caller sees where the stream really ended.
  const uint8_t* unusedInput = decoder.next_in;
  uint32_t unused = decoder.next_in == Z_NULL ? 0 : decoder.avail_in;
  int result = ResultOf(status, memoryInput);
  if (memoryInput == nullptr) {
    EndDeflateInput(unused);
  } else if (unused > 0) {
    engine.inputPtr = unusedInput;
    engine.inputLeft = (uint16_t)unused;
  }
  CloseDecoder();
  return result;
}
