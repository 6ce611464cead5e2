#include <cstring>

#include "container/container.h"
#include "dos/console.h"
#include "engine/engine.h"
#include "platform/dos.h"
#include "platform/wsprintf.h"

int32_t progressTotal;

// A member's line end goes out with whatever is written next (the next
// member's line, an error, or the end of the run), one write instead of two
// per member; the console shows the same text in the same order.
static bool lineEndPending;

static void WriteBytes(const char* bytes, size_t count) {
  WORD written;
  DosWrite(DOS_STDOUT, bytes, (WORD)count, &written);
}

void ConsoleWrite(const char* text) {
  size_t length = strlen(text);
  if (!lineEndPending) {
    WriteBytes(text, length);
    return;
  }
  lineEndPending = false;
  char joined[600];
  if (length + 1 > sizeof joined) {
    WriteBytes("\n", 1);
    WriteBytes(text, length);
    return;
  }
  joined[0] = '\n';
  memcpy(joined + 1, text, length);
  WriteBytes(joined, length + 1);
}

void EndConsoleLine(void) { lineEndPending = true; }

void FlushConsole(void) {
  if (lineEndPending) ConsoleWrite("");
}

void ResetConsole(void) { lineEndPending = false; }

void ConsoleFatal(const char* text) {
  FlushConsole();
  ConsoleWrite(text);
  ConsoleWrite("\n");
  size_t length = strlen(text);
  if (length == 0 || text[length - 1] != '\n') ConsoleWrite("\n\n");
  DosTerminate(1);
}

void WriteMemberLine(void) {
  char line[300];
  wsprintf(line, DosMessageText(DOS_MSG_UNZIPPING), BaseName(outputPath));
  // The per-file line goes through the program's fixed per-file format, a
  // prefix and then the text; this program gives it no prefix.
  char shown[300];
  wsprintf(shown, "%s%s", "", line);
  ConsoleWrite(shown);
}

static const char* SkippedText(SkipReason why) {
  switch (why) {
    case SKIP_NAME_TOO_LONG: return DosMessageText(DOS_MSG_SKIPPED_TOO_LONG);
    case SKIP_OUTSIDE_FOLDER: return DosMessageText(DOS_MSG_SKIPPED_OUTSIDE);
    case SKIP_IN_USE: return DosMessageText(DOS_MSG_SKIPPED_IN_USE);
    case SKIP_NOT_A_FILE_NAME: return SKIPPED_NOT_A_FILE_TEXT;
    case SKIP_LINK_OUTSIDE: return SKIPPED_LINK_OUTSIDE_TEXT;
    case SKIP_NOT_A_LINK: return SKIPPED_NOT_A_LINK_TEXT;
  }
  return DosMessageText(DOS_MSG_SKIPPED_OUTSIDE);
}

// A line of its own among the member lines, in the order of the archive.
void WriteSkippedLine(SkipReason why) {
  char line[400];
  wsprintf(line, SkippedText(why), engine.memberName);
  ConsoleWrite(line);
  EndConsoleLine();
}

void PrintProgressDots(uint16_t count) {
  progressTotal += count;
  while (progressTotal > PROGRESS_DOT_BYTES) {
    ConsoleWrite(".");
    progressTotal -= PROGRESS_DOT_BYTES;
  }
}
