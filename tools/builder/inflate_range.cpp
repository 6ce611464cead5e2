#include <zlib.h>

#include <cstring>

#include "tools/builder/builder.h"

bool InflateRange(const InputFile& in, uint64_t offset, uint64_t count, Bytes* keep, size_t keep_limit,
                  InflateResult* result, std::string* error) {
  static uint8_t input[1 << 16], output[1 << 16];
  *result = InflateResult();
  result->crc = (uint32_t)crc32(0L, Z_NULL, 0);
  if (keep) keep->clear();
  z_stream z;
  std::memset(&z, 0, sizeof z);
  if (inflateInit2(&z, -15) != Z_OK) {
    *error = "out of memory for the decoder";
    return false;
  }
  int rc = Z_OK;
  bool ok = true;
  while (rc == Z_OK) {
    if (z.avail_in == 0) {
      if (count == 0) break;
      size_t piece = count < sizeof input ? (size_t)count : sizeof input;
      if (!ReadAt(in, offset, input, piece, error)) {
        ok = false;
        break;
      }
      offset += piece;
      count -= piece;
      z.next_in = input;
      z.avail_in = (uInt)piece;
    }
    z.next_out = output;
    z.avail_out = sizeof output;
    rc = inflate(&z, Z_NO_FLUSH);
    size_t made = sizeof output - z.avail_out;
    result->crc = (uint32_t)crc32(result->crc, output, (uInt)made);
    result->produced += made;
    if (keep && keep->size() < keep_limit) {
      size_t room = keep_limit - keep->size();
      keep->insert(keep->end(), output, output + (made < room ? made : room));
    }
    if (rc == Z_BUF_ERROR && z.avail_in == 0 && count > 0) rc = Z_OK;
  }
  result->complete = rc == Z_STREAM_END;
  inflateEnd(&z);
  return ok;
}
