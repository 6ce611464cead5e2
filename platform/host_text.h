// The host boundary for text: the layer's 8-bit code pages against the host's
// UTF-8. Used inside the platform layer and by our build tools; the programs
// themselves see only OEM and ANSI bytes.
#ifndef PACKLY_PLATFORM_HOST_TEXT_H
#define PACKLY_PLATFORM_HOST_TEXT_H

#include <cstddef>
#include <string>
#include <vector>

enum class CodePage { Oem437, Ansi1252 };

// True when every byte is below 0x80: the same text in both pages and UTF-8.
bool IsAscii(const char* bytes, size_t count);
inline bool IsAscii(const std::string& bytes) { return IsAscii(bytes.data(), bytes.size()); }

std::string CodePageToUtf8(const std::string& bytes, CodePage page);
// Characters the page lacks become '_' unless `strict` is set, in which case
// the conversion fails and returns false.
bool Utf8ToCodePage(const std::string& utf8, CodePage page, std::string* bytes, bool strict = false);

// The text in the pieces that Utf8ToCodePage turns into one byte each: its
// characters, a malformed byte counting as one.
std::vector<std::string> Utf8Characters(const std::string& utf8);

#endif
