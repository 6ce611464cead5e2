// The Deflate path's input. zlib is handed the member's data in pieces of
// DEFLATE_INPUT_SIZE bytes, where the block feed (RefillInput) reads
// INPUT_BLOCK_SIZE bytes at a time; everything that can be seen from outside
// comes out as that feed has it:
//   reading   never beyond compressed_size, which is counted down by what
//             is handed over. The pieces start at the member's data and are
//             whole numbers of blocks but for the member's last.
//   a short   read hands over the whole blocks it got, and the read error is
//             reported when the decoder asks for more, which is where the
//             block feed reports it: after the decoder has had every block
//             that arrived whole, and not at all when the stream ends in them.
//   the end   of the stream leaves the archive at the end of the block that
//             holds the stream's last byte (or of the member's data), where
//             the block feed stops reading; compressed_size then counts what
//             that feed would not have read, and the walk goes on from there.
#include "engine/engine.h"

void StartDeflateInput(void) {
  engine.deflateDataRead = 0;
  engine.deflateInputCut = false;
}

uint32_t NextDeflateInput(void) {
  if (engine.deflateInputCut) ReportReadError();
  uint32_t remaining = engine.localHeader.compressed_size;
  if (remaining == 0) return 0;
  if (engine.deflateDataRead == 0) engine.deflateDataStart = ArchivePosition();
  uint32_t count = remaining < DEFLATE_INPUT_SIZE ? remaining : DEFLATE_INPUT_SIZE;
  DWORD got = _hread(engine.selfFile, engine.deflateInput, count);
  if (got != count) {
    got = got == (DWORD)HFILE_ERROR ? 0 : got / INPUT_BLOCK_SIZE * INPUT_BLOCK_SIZE;
    if (got == 0) ReportReadError();
    engine.deflateInputCut = true;
  }
  engine.localHeader.compressed_size -= got;
  engine.deflateDataRead += got;
  return got;
}

void EndDeflateInput(uint32_t unused) {
  uint32_t read = engine.deflateDataRead;
  engine.deflateDataRead = 0;
  engine.deflateInputCut = false;
  if (read == 0) return;
  uint32_t used = read - unused;
  uint32_t stop = (used + INPUT_BLOCK_SIZE - 1) / INPUT_BLOCK_SIZE * INPUT_BLOCK_SIZE;
  if (stop > read) stop = read;
  engine.localHeader.compressed_size += read - stop;
  // Also where the archive is already there: a cut read, or a failed stream's
  // second decoding, left it elsewhere.
  DWORD position = engine.deflateDataStart + stop;
  if (_llseek(engine.selfFile, position, FILE_BEGIN) != position) ReportReadError();
}
