// The members a run left out, one line each for the result box, in the
// order of the archive. A list too long for its buffer ends in "...".
#include <cstring>

#include "container/container.h"
#include "engine/engine.h"
#include "platform/keyboard.h"
#include "platform/wsprintf.h"
#include "win/windows_front_end.h"

#define CUT_MARK "\n..."

void ClearSkippedMembers(void) {
  frontEnd.skippedList[0] = '\0';
  frontEnd.skippedListCut = false;
}

static const char* SkippedText(SkipReason why) {
  switch (why) {
    case SKIP_NAME_TOO_LONG: return MessageText(MSG_SKIPPED_TOO_LONG);
    case SKIP_OUTSIDE_FOLDER: return MessageText(MSG_SKIPPED_OUTSIDE);
    case SKIP_IN_USE: return MessageText(MSG_IN_USE);  // the text its own box showed
    case SKIP_NOT_A_FILE_NAME: return SKIPPED_NOT_A_FILE_TEXT;
    case SKIP_LINK_OUTSIDE: return SKIPPED_LINK_OUTSIDE_TEXT;
    case SKIP_NOT_A_LINK: return SKIPPED_NOT_A_LINK_TEXT;
  }
  return MessageText(MSG_SKIPPED_OUTSIDE);
}

static void AppendLine(const char* line) {
  char* list = frontEnd.skippedList;
  size_t used = strlen(list);
  size_t room = SKIPPED_LIST_SIZE - sizeof CUT_MARK - used;
  if (frontEnd.skippedListCut) return;
  if (strlen(line) + 1 > room) {
    strcpy(list + used, CUT_MARK);
    frontEnd.skippedListCut = true;
    return;
  }
  if (used > 0) list[used++] = '\n';
  strcpy(list + used, line);
}

void NoteSkippedMember(SkipReason why) {
  char name[PATH_BUFFER_SIZE];
  OemToAnsi(engine.memberName, name);
  char line[400];
  wsprintf(line, SkippedText(why), name);
  AppendLine(line);
}
