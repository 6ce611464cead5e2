// The two 8-bit code pages against Unicode, shared by the KEYBOARD
// conversions and the host text boundary.
#ifndef PACKLY_PLATFORM_CHARSET_CODE_PAGES_H
#define PACKLY_PLATFORM_CHARSET_CODE_PAGES_H

#include <cstdint>

#include "platform/host_text.h"

char32_t CodePageToUnicode(CodePage page, uint8_t byte);
// The page's byte for the character, or -1 when it has none.
int UnicodeToCodePageExact(CodePage page, char32_t unicode);
// The exact byte, else the nearest equivalent, else '_'.
uint8_t UnicodeToCodePageNearest(CodePage page, char32_t unicode);
// One byte of `from` as the nearest byte of `to`, through Unicode.
uint8_t TranslateByte(CodePage from, CodePage to, uint8_t byte);

#endif
