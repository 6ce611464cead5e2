#include "container/sfx_header.h"

// Spelt out byte by byte and kept in a library of its own, so that only tools
// and tests carry it; the stub's only copy of the magic is its header record.
const uint8_t SFX_MAGIC[8] = {'q', 'j', 'x', 0x01, 's', 'f', 'x', 0x02};
