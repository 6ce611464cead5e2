// Code page 1252 against Unicode, for the host boundary of the display
// (clipboard, typed text) and for finding glyphs in host fonts.
#ifndef PACKLY_PLATFORM_DISPLAY_CP1252_H
#define PACKLY_PLATFORM_DISPLAY_CP1252_H

#include <cstdint>
#include <string>

uint32_t Cp1252ToUnicode(uint8_t byte);
// 0 when code page 1252 has no such character.
uint8_t UnicodeToCp1252(uint32_t codePoint);
std::string Cp1252ToUtf8(const std::string& ansi);
// Characters outside the code page become '_'.
std::string Utf8ToCp1252(const std::string& utf8);

#endif
