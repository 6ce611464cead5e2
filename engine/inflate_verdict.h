// Why a Deflate stream failed, as Inflate's result code. Inside the engine
// only: it works on Inflate's zlib stream.
#ifndef PACKLY_ENGINE_INFLATE_VERDICT_H
#define PACKLY_ENGINE_INFLATE_VERDICT_H

#include <cstdint>
#include <zlib.h>

// `decoder` failed with invalid data after taking `used` bytes of its input:
// the bytes at memoryInput, or, when that is null, the member's data in the
// archive from engine.deflateDataStart. INFLATE_BAD_BLOCK for block type 3
// or an over-subscribed code, INFLATE_BAD_DATA for anything else. The
// archive's position and the decode area are left changed.
int FailedStreamResult(z_stream* decoder, const uint8_t* memoryInput, uint32_t used);

#endif
