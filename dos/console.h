// The console front end: checks the container, writes the banner and the
// startup message, asks "Unzip files? [Y|N]" and extracts into the current
// folder or the folder named by the first argument, one line per member with
// a dot for every 10,000 bytes written. After -auto it extracts without the
// question, into the folder named next.
//
//   console_main.cpp    ConsoleMain: the start-up sequence, help, banner, the question
//   console_options.cpp ReadConsoleArguments; the help, the version, an unknown
//                       option, ConsoleNoAnswer
//   header_scan.cpp     headerTemplate, FindHeaderRecord
//   console_output.cpp  ConsoleWrite and its pending line end (EndConsoleLine,
//                       FlushConsole, ResetConsole), ConsoleFatal,
//                       WriteMemberLine, WriteSkippedLine, PrintProgressDots,
//                       progressTotal
//   console_hooks.cpp   InstallConsoleHooks (the console forms of the engine's
//                       steps: the own file in use, the output file),
//                       outputPath, RunConsoleExtraction
#ifndef PACKLY_DOS_CONSOLE_H
#define PACKLY_DOS_CONSOLE_H

#include <cstdint>

#include "container/sfx_header.h"
#include "engine/engine.h"

// Console table entries.
#define DOS_MSG_SKIPPED_TOO_LONG 0
#define DOS_MSG_SKIPPED_OUTSIDE 1
#define DOS_MSG_BANNER 2
#define DOS_MSG_QUESTION 3
#define DOS_MSG_ANSWERS 4
#define DOS_MSG_CANT_CREATE 5
#define DOS_MSG_UNSUPPORTED 6
#define DOS_MSG_BAD_CRC 7
#define DOS_MSG_INVALID_HEADER 8
#define DOS_MSG_CANT_CREATE_FOLDER 9
#define DOS_MSG_UNZIPPING 10
#define DOS_MSG_WRITE_ERROR 11
#define DOS_MSG_READ_ERROR 12
#define DOS_MSG_SEEK_ERROR 13
#define DOS_MSG_END_RECORD 15
#define DOS_MSG_ABOUT 16
#define DOS_MSG_SKIPPED_IN_USE 17

#define CONSOLE_TITLE "Packly Self-Extractor 1.0"
#define INTERNAL_ERROR_3 "Internal error 3"
#define FOLDER_TOO_LONG_TEXT "The folder name is too long."
#define SKIPPED_NOT_A_FILE_TEXT "Skipped %s: not a name for a file"
#define SKIPPED_LINK_OUTSIDE_TEXT "Skipped %s: link target may leave the folder"
#define SKIPPED_NOT_A_LINK_TEXT "Skipped %s: link has no usable target"
#define NO_ANSWER_TEXT \
  "No answer was given: standard input is closed or at its end.  To unzip from a script:  "
#define PROGRESS_DOT_BYTES 10000

// What the command line asks for.
enum ConsoleRequest {
  REQUEST_ASK,             // the question, then the run into the folder given or the current one
  REQUEST_UNZIP_AT_ONCE,   // -auto: the run without the question
  REQUEST_HELP,
  REQUEST_VERSION,
  REQUEST_UNKNOWN_OPTION,  // status 2, nothing written
};

// Exit status for a command line the program does not understand.
#define CONSOLE_USAGE_STATUS 2

extern SfxHeader headerTemplate;
extern char outputPath[262];
extern int32_t progressTotal;

// argv[0] is the program's own path in OEM; the others are OEM as typed.
int ConsoleMain(int argc, char** argv);
void FindHeaderRecord(void);
// *word is the folder argument for the two runs (nullptr: the current
// folder), the option for the unknown one.
ConsoleRequest ReadConsoleArguments(int argc, char** argv, const char** word);
void WriteConsoleHelp(void);
void WriteConsoleVersion(void);
void WriteUnknownOption(const char* word);
// Standard input gave no key: one line saying how to answer, status 1.
[[noreturn]] void ConsoleNoAnswer(void);
void InstallConsoleHooks(void);
// 0 when every member was written, else 1.
int RunConsoleExtraction(void);

void ConsoleWrite(const char* text);
void EndConsoleLine(void);  // the line end is written with the next output
void FlushConsole(void);
void ResetConsole(void);
[[noreturn]] void ConsoleFatal(const char* text);
void WriteMemberLine(void);
void WriteSkippedLine(SkipReason why);
void PrintProgressDots(uint16_t count);

#endif
