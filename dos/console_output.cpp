#include <cstring>

#include "container/container.h"
#include "dos/console.h"
#include "engine/engine.h"
#include "platform/dos.h"
#include "platform/wsprintf.h"

int32_t progressTotal;

void ConsoleWrite(const char* text) {
  WORD written;
  DosWrite(DOS_STDOUT, text, (WORD)strlen(text), &written);
}

void ConsoleFatal(const char* text) {
  ConsoleWrite(text);
  ConsoleWrite("\n");
  size_t length = strlen(text);
  if (length == 0 || text[length - 1] != '\n') ConsoleWrite("\n\n");
  DosTerminate(1);
}

void WriteMemberLine(void) {
  char line[300];
  wsprintf(line, DosMessageText(DOS_MSG_UNZIPPING), BaseName(outputPath));
  char shown[300];
  wsprintf(shown, "%s%s", "", line);
  ConsoleWrite(shown);
}

void PrintProgressDots(uint16_t count) {
  progressTotal += count;
  while (progressTotal > PROGRESS_DOT_BYTES) {
    ConsoleWrite(".");
    progressTotal -= PROGRESS_DOT_BYTES;
  }
}
