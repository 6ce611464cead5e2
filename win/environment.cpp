// The DOS environment block: NAME=value strings in OEM, ended by an empty one.
#include <cstring>

#include "engine/engine.h"
#include "platform/kernel.h"
#include "win/windows_front_end.h"

const char* EnvironmentValue(const char* entry) {
  uint16_t length = (uint16_t)strlen(entry);
  // A shorter string differs at its NUL, so the comparison stays inside it.
  for (const char* string = GetDOSEnvironment(); *string; string += strlen(string) + 1) {
    if (CompareBytes(string, entry, length) == 0) return string + length;
  }
  return nullptr;
}
