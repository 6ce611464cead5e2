// MS-DOS services (INT 21h) over Linux, one function per service used.
// Paths are OEM (code page 437). Results follow DOS: 0 for success (carry
// clear), otherwise the DOS error code (carry set).
//
// Contents:
//   dos/dos_files.cpp    open, create, close, read, write, seek
//   dos/dos_find.cpp     find first, make and change folder, select disk
//   dos/dos_time.cpp     file date and time; folder times
//   dos/dos_clock.h      DOS date and time words against host time
//   dos/dos_modes.cpp    the permission bits of files and folders
//   dos/dos_links.cpp    symbolic links
//   dos/dos_console.cpp  read a key with echo, terminate
#ifndef PACKLY_PLATFORM_DOS_H
#define PACKLY_PLATFORM_DOS_H

#include "platform/base/dos_errors.h"
#include "platform/win16.h"

#define DOS_ATTR_READONLY 0x01
#define DOS_ATTR_HIDDEN 0x02
#define DOS_ATTR_SYSTEM 0x04
#define DOS_ATTR_DIRECTORY 0x10
#define DOS_ATTR_ARCHIVE 0x20

#define DOS_OPEN_READ 0x00
#define DOS_OPEN_WRITE 0x01
#define DOS_OPEN_READWRITE 0x02

#define DOS_SEEK_SET 0
#define DOS_SEEK_CUR 1
#define DOS_SEEK_END 2

#define DOS_STDIN 0
#define DOS_STDOUT 1
#define DOS_STDERR 2

// The disk transfer area that find-first fills. Names are never shortened to
// 8.3 here, so the name field holds a whole host name.
struct DOS_FIND {
  BYTE reserved[21];
  BYTE attribute;
  WORD time;
  WORD date;
  DWORD size;
  char name[262];
};

WORD DosOpen(LPCSTR path, BYTE mode, HFILE* handle);                 // 3Dh
WORD DosCreate(LPCSTR path, WORD attributes, HFILE* handle);         // 3Ch
WORD DosClose(HFILE handle);                                          // 3Eh
WORD DosRead(HFILE handle, void* buffer, WORD count, WORD* read);     // 3Fh
// A count of 0 sets the file's length to the current position, as DOS does.
WORD DosWrite(HFILE handle, const void* buffer, WORD count, WORD* written);  // 40h
WORD DosSeek(HFILE handle, LONG offset, BYTE origin, DWORD* position);     // 42h
void DosSetDta(DOS_FIND* dta);                                        // 1Ah
WORD DosFindFirst(LPCSTR path, WORD attributes);                      // 4Eh
WORD DosMakeDir(LPCSTR path);                                         // 39h
WORD DosChangeDir(LPCSTR path);                                       // 3Bh
WORD DosSelectDisk(BYTE drive);  // 0Eh, drive 0 = A:; returns the number of drives
WORD DosGetFileTime(HFILE handle, WORD* time, WORD* date);           // 5700h
WORD DosSetFileTime(HFILE handle, WORD time, WORD date);             // 5701h
// Beyond DOS, for what a ZIP member says of the file or folder written:
// the modification (and access) time as a UTC moment, seconds since 1970;
WORD DosSetFileTimeUtc(HFILE handle, int64_t seconds);
// the permission bits: a Unix mode's read, write and execute bits for
// owner, group and others, or without one (`hasUnixMode` false) those a new
// file gets, less the umask either way; never a set-id or sticky bit;
WORD DosSetFileMode(HFILE handle, bool hasUnixMode, WORD unixMode);
// the same for the folder a path names, which must be one below the unzip
// folder along the member's target (its directory entry's own);
WORD DosSetFolderTime(LPCSTR path, WORD time, WORD date);
WORD DosSetFolderTimeUtc(LPCSTR path, int64_t seconds);
WORD DosSetFolderMode(LPCSTR path, WORD unixMode);
// a symbolic link at the path, holding the `length` bytes of `target`, along
// the member's target below the unzip folder; a link or a file that may be
// written there is replaced, a folder there gives DOS_ERROR_ACCESS_DENIED.
WORD DosMakeLink(LPCSTR path, const char* target, WORD length);
// and room for what a run cannot keep in memory: a file no name reaches,
// open for reading and writing, gone once it is closed.
WORD DosCreateScratchFile(HFILE* handle);
// 01h: one key from standard input, echoed; -1 at the end of input.
int DosReadKeyEcho(void);
[[noreturn]] void DosTerminate(BYTE status);                          // 4Ch

#endif
