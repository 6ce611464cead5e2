// CRC-32 of the ZIP format (reflected polynomial 0xEDB88320). One
// process-wide register: whoever starts a check presets it to 0xFFFFFFFF,
// folds bytes in with UpdateCrc and complements it at the end.
#ifndef PACKLY_CONTAINER_CRC32_H
#define PACKLY_CONTAINER_CRC32_H

#include <cstdint>

extern uint32_t crcRegister;
extern uint32_t crcTable[256];

void BuildCrcTable(void);
void UpdateCrc(const uint8_t* data, uint32_t count);

#endif
