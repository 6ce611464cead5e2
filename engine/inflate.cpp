// Inflate: one raw Deflate stream from the input feed into the window.
//
// zlib's inflateBack does the decoding. It is given inflateWindow as its
// 32 KB window and two callbacks, which are this program's contract:
//   in   hands over the rest of the current input block, or refills from the
//        member's compressed data (never beyond it); 0 bytes ends the input,
//        and inflateBack then stops with an error instead of reading on.
//   out  is called with the whole window each time it fills, and once more
//        with what is left when inflateBack returns, ended well or not. Only
//        full windows pass at once; the partial one waits for the result, so
//        that a stream that fails passes nothing after its last full window.
// The z_stream lives for one stream. An unwind from inside a flush leaves it
// allocated, so the next stream releases what the previous one left.
#include <cstring>
#include <zlib.h>

#include "engine/engine.h"

static z_stream decoder;
static bool decoderOpen;
static uint32_t partialWindow;  // bytes of the last, partial window

static voidpf AllocateForDecoder(voidpf, uInt items, uInt size) {
  unsigned long bytes = (unsigned long)items * size;
  if (bytes == 0 || bytes > 0xFFFF) return Z_NULL;  // tables fit a local block
  HLOCAL block = LocalAlloc(LMEM_FIXED | LMEM_ZEROINIT, (UINT)bytes);
  return block ? block : Z_NULL;
}

static void FreeForDecoder(voidpf, voidpf block) { LocalFree(block); }

static unsigned FeedDecoder(void*, z_const unsigned char** next) {
  if (engine.inputLeft > 0) {
    unsigned count = engine.inputLeft;
    *next = (z_const unsigned char*)engine.inputPtr;
    engine.inputPtr += count;
    engine.inputLeft = 0;
    return count;
  }
  uint16_t count = RefillInput();
  if (count == 0) return 0;
  *next = (z_const unsigned char*)engine.inputBuffer;
  engine.inputPtr = engine.inputBuffer + count;
  engine.inputLeft = 0;
  return count;
}

static int TakeDecoderOutput(void*, unsigned char* window, unsigned count) {
  (void)window;  // always inflateWindow
  if (count == WINDOW_SIZE) {
    FlushWindow(count);
  } else {
    partialWindow = count;
  }
  return 0;
}

static void CloseDecoder(void) {
  if (!decoderOpen) return;
  inflateBackEnd(&decoder);
  decoderOpen = false;
}

static int ResultOf(int zlibResult) {
  if (zlibResult == Z_STREAM_END) return INFLATE_OK;
  if (zlibResult == Z_MEM_ERROR) return INFLATE_NO_MEMORY;
  if (zlibResult == Z_DATA_ERROR && decoder.msg && strcmp(decoder.msg, "invalid block type") == 0) {
    return INFLATE_BAD_BLOCK;
  }
  return INFLATE_BAD_DATA;
}

// Input that zlib took but did not use goes back to the feed, so that the
// caller sees where the stream really ended.
static void ReturnUnusedInput(void) {
  if (decoder.next_in == Z_NULL || decoder.avail_in == 0) return;
  engine.inputPtr = decoder.next_in;
  engine.inputLeft = (uint16_t)decoder.avail_in;
}

int Inflate(void) {
  CloseDecoder();
  memset(&decoder, 0, sizeof decoder);
  decoder.zalloc = AllocateForDecoder;
  decoder.zfree = FreeForDecoder;
  int status = inflateBackInit(&decoder, 15, engine.inflateWindow);
  if (status == Z_MEM_ERROR) EngineFail(NOT_ENOUGH_MEMORY_TEXT);
  if (status != Z_OK) return INFLATE_NO_MEMORY;
  decoderOpen = true;
  decoder.next_in = Z_NULL;
  decoder.avail_in = 0;
  partialWindow = 0;
  status = inflateBack(&decoder, FeedDecoder, nullptr, TakeDecoderOutput, nullptr);
  if (status == Z_STREAM_END && partialWindow > 0) FlushWindow(partialWindow);
  if (status == Z_MEM_ERROR) {
    CloseDecoder();
    EngineFail(NOT_ENOUGH_MEMORY_TEXT);
  }
  int result = ResultOf(status);
  ReturnUnusedInput();
  CloseDecoder();
  return result;
}
