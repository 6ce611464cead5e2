#include "platform/dos.h"
#include "win/windows_front_end.h"

// Makes the drive of the path current, then the path itself.
int ChangeToFolder(const char* path) {
  DosSelectDisk((BYTE)((path[0] & ~0x20) - 'A'));
  return DosChangeDir(path) != 0 ? 3 : 0;
}
