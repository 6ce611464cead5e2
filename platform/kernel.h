// Windows 3.x KERNEL services over Linux: file calls, memory, the non-local
// exit, version and module queries, environment, profile and program start.
// Paths given to the file calls are ANSI (code page 1252); see host_path.h for
// how they reach host files.
//
// Contents:
//   kernel/system.cpp               process start, command line, error mode, version,
//                                   module file name and handle
//   kernel/files.cpp                _lopen ... _lclose over the base's file table
//   kernel/memory.cpp               local and global memory, failures for tests
//   kernel/catch.cpp                Throw
//   kernel/environment.cpp          GetDOSEnvironment, GetWindowsDirectory
//   kernel/windows_folder.h         the host folder of the Windows directory
//   kernel/profile.cpp              GetProfileString over WIN.INI
//   kernel/ini_file.h/.cpp          reading INI-style files
//   kernel/desktop_association.h/.cpp  the desktop's application for a file type
//   kernel/desktop_entry.h/.cpp     a desktop entry and the command it runs
//   kernel/exec.cpp                 WinExec; a desktop id as the program runs its entry
//   kernel/library.cpp              LoadLibrary, GetProcAddress and the built-in
//                                   3-D control library (ctl3d.h)
//   kernel/strings.cpp              lstrlen, lstrcmp, lstrcmpi, lstrcpyn
#ifndef PACKLY_PLATFORM_KERNEL_H
#define PACKLY_PLATFORM_KERNEL_H

#include <csetjmp>
#include <cstddef>

#include "platform/win16.h"

// Process start: the stub's main() hands its arguments over before anything
// else runs, so that module queries know the program's own file. Closed
// standard descriptors are opened on /dev/null first, and SIGXFSZ is ignored.
void PlatformStart(int argc, char** argv);

// ---- File calls ------------------------------------------------------------
#define HFILE_ERROR (-1)
#define OF_READ 0x0000
#define OF_WRITE 0x0001
#define OF_READWRITE 0x0002
#define OF_SHARE_DENY_WRITE 0x0020
#define FILE_BEGIN 0
#define FILE_CURRENT 1
#define FILE_END 2

HFILE _lopen(LPCSTR ansiPath, int mode);
HFILE _lcreat(LPCSTR ansiPath, int attributes);  // creates or empties
UINT _lread(HFILE file, void* buffer, UINT count);  // HFILE_ERROR as UINT on failure
DWORD _hread(HFILE file, void* buffer, DWORD count);  // HFILE_ERROR as DWORD on failure
UINT _lwrite(HFILE file, const void* buffer, UINT count);
// Positions are unsigned 32-bit: from the start the offset is a position up
// to 4 GiB - 2; from the current position or the end it is a signed distance
// in two's complement, as DOS reads CX:DX. Returns the new position, or
// HFILE_ERROR as DWORD when it would not fit below 0xFFFFFFFF or the seek fails.
DWORD _llseek(HFILE file, DWORD offset, int origin);
HFILE _lclose(HFILE file);  // 0, or HFILE_ERROR

// ---- Memory ----------------------------------------------------------------
#define LMEM_FIXED 0x0000
#define LMEM_ZEROINIT 0x0040
#define GMEM_FIXED 0x0000
#define GMEM_MOVEABLE 0x0002
#define GMEM_ZEROINIT 0x0040

HLOCAL LocalAlloc(UINT flags, UINT size);  // fixed block: its address; 0 on failure
HLOCAL LocalFree(HLOCAL block);            // 0 on success
HGLOBAL GlobalAlloc(UINT flags, DWORD size);
void* GlobalLock(HGLOBAL block);
BOOL GlobalUnlock(HGLOBAL block);
HGLOBAL GlobalFree(HGLOBAL block);  // 0 on success

// Tests make allocations fail: after `allowed` more successful LocalAlloc or
// GlobalAlloc calls every further call fails; a negative value ends it.
void PlatformFailAllocationsAfter(int allowed);

// ---- Non-local exit ----------------------------------------------------------
// Catch must expand in the frame that stays alive, so it is a macro over
// setjmp. Frames that a Throw leaves must hold no object with a destructor
// and no modal loop. Catch arms its point and records the modal depth; a
// Throw to a point that is not armed, or from another modal depth, stops the
// program with an internal error on standard error.
struct CATCHBUF {
  jmp_buf frame;
  bool armed;
  int modalDepth;
};
typedef CATCHBUF* LPCATCHBUF;
LPCATCHBUF PlatformArmCatch(LPCATCHBUF catchBuf);  // Catch's first step
#define Catch(lpCatchBuf) setjmp(PlatformArmCatch(lpCatchBuf)->frame)
[[noreturn]] void Throw(LPCATCHBUF catchBuf, int code);
// The routine that set the point returns, and its frame with it.
void DisarmCatch(LPCATCHBUF catchBuf);

// USER's modal loops (dialog boxes, message boxes) count themselves here.
void PlatformEnterModalLoop(void);
void PlatformLeaveModalLoop(void);

// ---- System ----------------------------------------------------------------
#define SEM_FAILCRITICALERRORS 0x0001
#define SEM_NOOPENFILEERRORBOX 0x8000
UINT SetErrorMode(UINT mode);  // returns the previous mode
UINT PlatformErrorMode(void);

DWORD GetVersion(void);  // low word: major in low byte, minor in high byte

int GetModuleFileName(HINSTANCE instance, LPSTR buffer, int size);  // OEM path
HMODULE GetModuleHandle(LPCSTR name);
HINSTANCE PlatformInstance(void);  // the running program's instance handle

LPSTR GetDOSEnvironment(void);  // NAME=value strings in OEM, ended by an empty one
UINT GetWindowsDirectory(LPSTR buffer, UINT size);
int GetProfileString(LPCSTR section, LPCSTR key, LPCSTR defaultText, LPSTR buffer, int size);

#define SW_HIDE 0
#define SW_SHOWNORMAL 1
#define SW_SHOW 5
UINT WinExec(LPCSTR commandLine, UINT show);

HINSTANCE LoadLibrary(LPCSTR name);  // below 32 on failure
void FreeLibrary(HINSTANCE library);
FARPROC GetProcAddress(HINSTANCE library, LPCSTR name);

// ---- String routines (ANSI) --------------------------------------------------
int lstrlen(LPCSTR text);
int lstrcmp(LPCSTR a, LPCSTR b);
int lstrcmpi(LPCSTR a, LPCSTR b);
// lstrcpyn copies at most size - 1 characters and always terminates.
LPSTR lstrcpyn(LPSTR destination, LPCSTR source, int size);

#endif
