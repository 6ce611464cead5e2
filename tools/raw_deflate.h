// Raw Deflate (RFC 1951, no zlib or gzip wrapper) at the best compression,
// as the stub's decoder expects its message tables and settings block.
#ifndef PACKLY_TOOLS_RAW_DEFLATE_H
#define PACKLY_TOOLS_RAW_DEFLATE_H

#include <cstdint>
#include <vector>

// Returns false only when zlib itself fails.
bool DeflateRaw(const std::vector<uint8_t>& input, std::vector<uint8_t>* output);

#endif
