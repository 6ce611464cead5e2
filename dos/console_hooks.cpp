// The console forms of the engine's steps: no questions, no abort, the own
// file skipped as in use, the file created from the target path itself, dots
// for progress, a line for each member left out, every error the end of the
// program.
#include <cstring>

#include "container/container.h"
#include "dos/console.h"
#include "engine/engine.h"
#include "platform/dos.h"
#include "platform/exact_names.h"

char outputPath[262];

static const char* ConsoleText(EngineText which) {
  switch (which) {
    case TEXT_CANT_CREATE_FILE: return DosMessageText(DOS_MSG_CANT_CREATE);
    case TEXT_UNSUPPORTED_METHOD: return DosMessageText(DOS_MSG_UNSUPPORTED);
    case TEXT_BAD_CRC: return DosMessageText(DOS_MSG_BAD_CRC);
    case TEXT_INVALID_HEADER: return DosMessageText(DOS_MSG_INVALID_HEADER);
    case TEXT_CANT_CREATE_FOLDER: return DosMessageText(DOS_MSG_CANT_CREATE_FOLDER);
    case TEXT_WRITE_ERROR: return DosMessageText(DOS_MSG_WRITE_ERROR);
    case TEXT_READ_ERROR: return DosMessageText(DOS_MSG_READ_ERROR);
    case TEXT_SEEK_ERROR: return DosMessageText(DOS_MSG_SEEK_ERROR);
    case TEXT_ARCHIVE_DAMAGED: return DosMessageText(DOS_MSG_END_RECORD);
  }
  return "";
}

// An existing file is opened and emptied, a missing one created.
static bool CreateConsoleOutputFile(void) {
  strcpy(outputPath, engine.memberName);
  HFILE file;
  if (DosOpen(outputPath, DOS_OPEN_READWRITE, &file) == 0) {
    WORD written;
    if (DosWrite(file, "", 0, &written) != 0) {
      DosClose(file);
      return false;
    }
  } else if (DosCreate(outputPath, 0, &file) != 0) {
    return false;
  }
  engine.outputFile = file;
  return true;
}

static const char* ConsoleOutputName(void) { return outputPath; }
static void NameOutputPath(void) { strcpy(outputPath, engine.memberName); }

// The program's own file is in use however the program was started: writing
// it would pull the running code from under it.
static bool OwnFileInUse(const char*) { return HostTargetInUse(); }

void InstallConsoleHooks(void) {
  engineHooks = EngineHooks{};
  engineHooks.reportError = ConsoleFatal;
  engineHooks.text = ConsoleText;
  engineHooks.checkInUse = OwnFileInUse;
  engineHooks.createOutputFile = CreateConsoleOutputFile;
  engineHooks.outputName = ConsoleOutputName;
  engineHooks.outputNamed = NameOutputPath;
  engineHooks.showStatus = WriteMemberLine;
  engineHooks.progressAfterWrite = PrintProgressDots;
  engineHooks.memberDone = EndConsoleLine;
  engineHooks.memberSkipped = WriteSkippedLine;
}

// Every error has ended the program before the run returns; what is left to
// tell is whether a member was left out.
int RunConsoleExtraction(void) {
  engine.filesSkipped = 0;
  int code = RunExtraction();
  FlushConsole();
  return code != 0 || engine.filesSkipped > 0 ? 1 : 0;
}
