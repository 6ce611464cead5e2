// The console program from its start to the answer to its question.
#include <cstring>

#include "container/container.h"
#include "dos/console.h"
#include "engine/crc32.h"
#include "engine/engine.h"
#include "platform/dos.h"
#include "platform/wsprintf.h"

static void OpenOwnFile(const char* ownPath) {
  HFILE file;
  if (DosOpen(ownPath, DOS_OPEN_READ, &file) != 0) ConsoleFatal(HEADER_CORRUPT_TEXT);
  engine.selfFile = file;
}

static void InitialiseConsole(const char* ownPath) {
  BuildCrcTable();
  OpenOwnFile(ownPath);
  FindHeaderRecord();
  VerifyPrefix(headerTemplate, HeaderPrefixCrc(headerTemplate), HeaderZipStart(headerTemplate));
  if (!AllocateWorkBuffers()) ConsoleFatal(HEADER_CORRUPT_TEXT);
  LoadDosMessageTable();
  LoadArchiveSettings(HeaderSettingsOffset(headerTemplate), HeaderZipStart(headerTemplate));
  CheckEndRecord(HeaderEndRecordOffset(headerTemplate), DosMessageText(DOS_MSG_END_RECORD));
  engine.zipStart = HeaderZipStart(headerTemplate);
}

static bool AsksForHelp(const char* argument) {
  return argument[0] == '?' || lstrcmpi(argument, "/?") == 0 || lstrcmpi(argument, "/help") == 0;
}

static void WriteBanner(void) {
  ConsoleWrite(CONSOLE_TITLE "\n");
  ConsoleWrite(DosMessageText(DOS_MSG_BANNER));
  ConsoleWrite("\n\n");
}

static void WriteStartupText(void) {
  if (!engine.startupText) return;
  ConsoleWrite(engine.startupText);
  ConsoleWrite("\n");
  LocalFree(engine.startupText);
  engine.startupText = nullptr;
}

static bool AnswerIsYes(void) {
  char question[100];
  wsprintf(question, "%s ", DosMessageText(DOS_MSG_QUESTION));
  ConsoleWrite(question);
  int key = DosReadKeyEcho();
  ConsoleWrite("\n");
  const char* letters = DosMessageText(DOS_MSG_ANSWERS);
  return key >= 0 && ((char)key == letters[0] || (char)key == letters[2]);
}

int ConsoleMain(int argc, char** argv) {
  strcpy(engine.modulePath, "");
  strncat(engine.modulePath, argv[0], PATH_BUFFER_SIZE - 1);
  engine.targetFolder[0] = '\0';
  InstallConsoleHooks();
  ResetConsole();
  InitialiseConsole(engine.modulePath);
  if (argc > 1 && AsksForHelp(argv[1])) {
    ConsoleWrite(DosMessageText(DOS_MSG_ABOUT));
    ConsoleWrite("\n");
    return 0;
  }
  WriteBanner();
  WriteStartupText();
  // The settings block's folder is for the dialog; here only the argument counts.
  engine.targetFolder[0] = '\0';
  if (argc > 1) {
    if (strlen(argv[1]) > MEMBER_NAME_MAX - 1) ConsoleFatal(FOLDER_TOO_LONG_TEXT);
    strcpy(engine.targetFolder, argv[1]);
  }
  if (!AnswerIsYes()) return 0;
  return RunConsoleExtraction();
}
