#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/base/host_files.h"
#include "platform/base/program_paths.h"
#include "platform/base/unzip_folder.h"
#include "platform/dos.h"

namespace {

constexpr mode_t kPermissionBits = 0777;
constexpr mode_t kNewFileBits = 0666;

mode_t CurrentUmask() {
  mode_t mask = umask(0);
  umask(mask);
  return mask;
}

// Only a regular file or a folder; one made new mostly has the bits already.
WORD SetBits(int fd, mode_t bits) {
  struct stat info;
  if (fstat(fd, &info) != 0) return DosErrorFromErrno(errno);
  if (!S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode)) return DOS_ERROR_ACCESS_DENIED;
  mode_t wanted = bits & kPermissionBits & ~CurrentUmask();
  if ((info.st_mode & 07777) == wanted) return 0;
  if (fchmod(fd, wanted) != 0) return DosErrorFromErrno(errno);
  return 0;
}

}  // namespace

// A file emptied in place keeps the mode it had; setting the bits every time
// gives a replaced file the new member's mode, not the old file's.
WORD DosSetFileMode(HFILE handle, bool hasUnixMode, WORD unixMode) {
  int fd = HostDescriptor(handle);
  if (fd < 0) return DOS_ERROR_INVALID_HANDLE;
  return SetBits(fd, hasUnixMode ? unixMode : kNewFileBits);
}

WORD DosSetFolderMode(LPCSTR path, WORD unixMode) {
  HostName name;
  if (path == nullptr || !ResolveProgramPath(path, CodePage::Oem437, &name)) return DOS_ERROR_NOT_READY;
  int fd = HostOpenFolder(name);
  if (fd < 0) return DosErrorFromErrno(errno, name.path);
  WORD result = SetBits(fd, unixMode);
  close(fd);
  return result;
}
