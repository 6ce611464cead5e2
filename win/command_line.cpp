// The one switch: "-AUTO" or "/AUTO", optionally followed by the folder to
// unzip to. The first '-' or '/' anywhere is taken, and the switch word is
// upper-cased in place by clearing bit 5 of each of its characters.
#include <cstring>

#include "container/container.h"
#include "engine/engine.h"
#include "win/windows_front_end.h"

static void TakeFolder(const char* rest) {
  bool quoted = *rest == '"';
  if (quoted) rest++;
  lstrcpyn(engine.targetFolder, rest, PATH_BUFFER_SIZE);
  if (quoted) {
    char* close = strchr(engine.targetFolder, '"');
    if (close) *close = '\0';
  }
}

void ParseCommandLine(LPSTR commandLine) {
  char* mark = commandLine;
  while (*mark && *mark != '-' && *mark != '/') mark++;
  if (*mark == '\0') return;
  char* word = mark + 1;
  const char* autoWord = MessageText(MSG_AUTO);
  size_t autoLength = strlen(autoWord);
  if (strlen(word) < autoLength) return;
  for (char* p = word; *p && *p != ' '; p++) *p = (char)(*p & ~0x20);
  if (CompareBytes(word, autoWord, (uint16_t)autoLength) != 0) return;
  frontEnd.automaticMode = 1;
  char* rest = word + autoLength;
  while (*rest == ' ') rest++;
  if (*rest == '\0') return;
  TakeFolder(rest);
}
