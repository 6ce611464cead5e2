// The dialog front end: start-up and unwinding, the main dialog, the
// progress meter, the command line, help and launching, abort polling. It
// runs the container and the engine and keeps its own run state below.
//
//   front_end_state.cpp   frontEnd, the dialog program's own state
//   win_main.cpp          WinMain, InitContainer, ReleaseAll
//   fatal_error.cpp       FatalError, InstallWindowHooks (the engine's hooks)
//   ctl3d.cpp             Setup3dControls, ctl3dRegistered
//   main_dialog.cpp       MainDialogProc: initialisation, commands, timer tick; runLabel
//   unzip_command.cpp     UnzipCommand, MeterTimerTick, meterTimer, the meter setting
//   skipped_members.cpp   NoteSkippedMember, ClearSkippedMembers: the result's list
//   member_questions.cpp  CheckInUse, ConfirmOverwrite, CreateOutputFile
//   status.cpp            ShowUnzippingStatus, FormatStatusText, CountMeterProgress
//   meter.cpp             RegisterMeterClass, MeterWndProc, SelectMeterFont
//   command_line.cpp      ParseCommandLine
//   launch.cpp            ShowHelp, RunCommand, LaunchFullUtility
//   abort_poll.cpp        PollForAbort, SetStandardCursor
//   change_folder.cpp     ChangeToFolder
#ifndef PACKLY_WIN_WINDOWS_FRONT_END_H
#define PACKLY_WIN_WINDOWS_FRONT_END_H

#include <cstdint>

#include "engine/engine.h"
#include "platform/user.h"
#include "platform/win16.h"

#define PRODUCT_TITLE "Packly Self-Extractor"
#define SKIPPED_LIST_SIZE 1000

// Texts the message table has no entry for.
#define SKIPPED_NOT_A_FILE_TEXT "Skipped %s: not a name for a file"
#define SKIPPED_LINK_OUTSIDE_TEXT "Skipped %s: link target may leave the folder"
#define SKIPPED_NOT_A_LINK_TEXT "Skipped %s: link has no usable target"
#define FOLDER_UNCLEAR_TEXT                                                                              \
  "The folder name %s keeps letters that stand in for ones this system cannot show, so what it names " \
  "cannot be told.  Type that name whole."
#define TEMP_TOO_LONG_TEXT "The folder that TEMP names is too long to unzip to.  Type the folder to unzip to."
#define WINDOWS_FOLDER_TOO_LONG_TEXT \
  "The Windows directory is too long to propose a folder in it.  Type the folder to unzip to."

// What PACKLY_SFX_METER asks of the meter, for measurement: shown at once,
// as when the platform refuses the run's timer, or never shown.
enum MeterSetting { METER_AS_TIMED, METER_SHOWN, METER_HIDDEN };

// The dialog program's own state beside the engine's: one instance, alive
// for the whole run of the program.
struct WindowFrontEnd {
  HWND dialogWindow;      // the main dialog once initialised; owner of every box
  uint8_t overwriteAll;   // non-zero: overwrite without asking
  uint8_t automaticMode;  // the command line asked for an unattended run
  uint16_t meterVisible;  // the meter is shown in place of the status line
  uint32_t bytesDone;     // output counted for the meter during this run
  uint32_t bytesReported; // bytesDone at the last meter update
  uint32_t totalSize;     // the header record's progress total
  uint16_t optionFlags;   // the header record's option bits
  bool onWindows310;
  bool onWindows395;
  MeterSetting meterSetting;  // read at the start of each run
  char proposedFolder[PATH_BUFFER_SIZE];  // what the folder field was given (ANSI)
  char skippedList[SKIPPED_LIST_SIZE];  // a line for each member the run left out
  bool skippedListCut;    // more were left out than the list holds
  // The process's status: 0 until an Unzip command, then 0 when its run
  // wrote every member and 1 when it did not (or did not run).
  uint8_t exitStatus;
};

extern WindowFrontEnd frontEnd;

// Window table entries.
#define MSG_SETUP 0
#define MSG_AUTO 1
#define MSG_ABORT_QUESTION 2
#define MSG_IN_USE 3
#define MSG_UNZIP_ABORTED 4
#define MSG_RUN_ERROR 5
#define MSG_CHANGE_FOLDER_ERROR 6
#define MSG_OVERWRITE 7
#define MSG_NO_FOLDER 8
#define MSG_TEMP_SUFFIX 10
#define MSG_TEMP_ENTRY 11
#define MSG_RESULT 12
#define MSG_INTRO 13
#define MSG_UTILITY_NAME 14
#define MSG_EXTENSIONS 15
#define MSG_RUN_LABEL 16
#define MSG_ABOUT 17
#define MSG_UTILITY_MISSING 18
#define MSG_CANT_CREATE 19
#define MSG_UNSUPPORTED 20
#define MSG_BAD_CRC 21
#define MSG_INVALID_HEADER 22
#define MSG_CANT_CREATE_FOLDER 23
#define MSG_UNZIPPING 24
#define MSG_WRITE_ERROR 25
#define MSG_READ_ERROR 26
#define MSG_SEEK_ERROR 27
#define MSG_HELP 28
#define MSG_END_RECORD 29
#define MSG_RESULT_SKIPPED 30
#define MSG_SKIPPED_TOO_LONG 31
#define MSG_SKIPPED_OUTSIDE 32

// Dialog controls.
#define IDC_INTRO 101
#define IDC_OVERWRITE 102
#define IDC_COMMAND 103
#define IDC_HELP 104
#define IDC_FOLDER_LABEL 105
#define IDC_FOLDER 106
#define IDC_STATUS 109
#define IDC_RUN_WHEN_DONE 111
#define IDC_ABOUT 112
#define IDC_RUN_UTILITY 113
#define IDC_METER 201

// Meter messages.
#define MTR_SETRANGE 0x400
#define MTR_GETRANGE 0x401
#define MTR_SETPOS 0x402
#define MTR_GETPOS 0x403

// "Unzipping %s" with the longest base name: the text is never cut, so that
// the name is known for what it is where it is drawn, shortened there to fit.
#define STATUS_TEXT_SIZE (16 + PATH_BUFFER_SIZE)

int WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int show);
void InitContainer(void);
void Setup3dControls(BOOL enable, HINSTANCE instance);
void ReleaseAll(void);
[[noreturn]] void FatalError(const char* text);
void InstallWindowHooks(void);

BOOL CALLBACK MainDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
void UnzipCommand(HWND dialog);
void MeterTimerTick(HWND dialog);
int ChangeToFolder(const char* path);
void ClearSkippedMembers(void);
void NoteSkippedMember(SkipReason why);

bool CheckInUse(const char* targetPath);
bool ConfirmOverwrite(void);
bool CreateOutputFile(void);
void ShowUnzippingStatus(void);
void FormatStatusText(char (&text)[STATUS_TEXT_SIZE]);
void CountMeterProgress(uint16_t count);

void RegisterMeterClass(HINSTANCE instance);
LRESULT CALLBACK MeterWndProc(HWND meter, UINT message, WPARAM wParam, LPARAM lParam);
HFONT SelectMeterFont(HDC dc, HFONT font, BOOL create);

void ParseCommandLine(LPSTR commandLine);

void ShowHelp(void);
int RunCommand(LPCSTR commandLine);
int LaunchFullUtility(void);

int PollForAbort(void);
void SetStandardCursor(LPCSTR cursor);

extern UINT meterTimer;
extern char runLabel[100];
extern BOOL ctl3dRegistered;

#endif
