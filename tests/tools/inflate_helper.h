// Raw Deflate decoding for checks, in one piece or in pieces of a given size.
#ifndef PACKLY_TESTS_TOOLS_INFLATE_HELPER_H
#define PACKLY_TESTS_TOOLS_INFLATE_HELPER_H

#include <cstddef>
#include <cstdint>
#include <vector>

// Returns false unless the data form one complete stream with nothing after.
bool InflateRaw(const uint8_t* data, size_t size, std::vector<uint8_t>* out, size_t piece = 0);

#endif
