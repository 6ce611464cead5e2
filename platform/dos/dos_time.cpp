#include <sys/stat.h>

#include <cerrno>

#include "platform/dos.h"
#include "platform/dos/dos_clock.h"
#include "platform/base/host_files.h"

void DosClockFromHost(time_t moment, WORD* time, WORD* date) {
  struct tm local {};
  if (localtime_r(&moment, &local) == nullptr || local.tm_year < 80) {
    *time = 0;
    *date = (1 << 5) | 1;  // 1980-01-01 00:00:00
    return;
  }
  if (local.tm_year > 207) {
    *time = (23 << 11) | (59 << 5) | 29;
    *date = (127 << 9) | (12 << 5) | 31;  // 2107-12-31 23:59:58
    return;
  }
  *time = static_cast<WORD>((local.tm_hour << 11) | (local.tm_min << 5) | (local.tm_sec / 2));
  *date = static_cast<WORD>(((local.tm_year - 80) << 9) | ((local.tm_mon + 1) << 5) | local.tm_mday);
}

// Out-of-range fields roll over as mktime does; a local time that a clock
// change skips lands next to it.
time_t HostFromDosClock(WORD time, WORD date) {
  struct tm local {};
  local.tm_year = 80 + (date >> 9);
  local.tm_mon = ((date >> 5) & 0x0F) - 1;
  local.tm_mday = date & 0x1F;
  local.tm_hour = time >> 11;
  local.tm_min = (time >> 5) & 0x3F;
  local.tm_sec = (time & 0x1F) * 2;
  local.tm_isdst = -1;
  return mktime(&local);
}

WORD DosGetFileTime(HFILE handle, WORD* time, WORD* date) {
  int fd = HostDescriptor(handle);
  if (fd < 0) return DOS_ERROR_INVALID_HANDLE;
  struct stat info;
  if (fstat(fd, &info) != 0) return DosErrorFromErrno(errno);
  DosClockFromHost(info.st_mtime, time, date);
  return 0;
}

namespace {

// Access and modification time both.
WORD SetHostFileTime(HFILE handle, time_t moment) {
  int fd = HostDescriptor(handle);
  if (fd < 0) return DOS_ERROR_INVALID_HANDLE;
  struct timespec moments[2];
  moments[0].tv_sec = moment;
  moments[0].tv_nsec = 0;
  moments[1] = moments[0];
  if (futimens(fd, moments) != 0) return DosErrorFromErrno(errno);
  return 0;
}

}  // namespace

WORD DosSetFileTime(HFILE handle, WORD time, WORD date) { return SetHostFileTime(handle, HostFromDosClock(time, date)); }

WORD DosSetFileTimeUtc(HFILE handle, int64_t seconds) { return SetHostFileTime(handle, static_cast<time_t>(seconds)); }
