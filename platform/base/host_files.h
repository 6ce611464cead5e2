// The one table of open files behind both the KERNEL file calls and the DOS
// file services. Handles 0, 1 and 2 are the console; results are DOS error
// codes (0 for success).
#ifndef PACKLY_PLATFORM_BASE_HOST_FILES_H
#define PACKLY_PLATFORM_BASE_HOST_FILES_H

#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/base/program_paths.h"
#include "platform/win16.h"

enum class HostAccess { Read, Write, ReadWrite };

// Only regular files are opened for writing, never the program's own; along
// the target below the folder the program unzips into, no link is followed
// and a file with other names is refused (see unzip_folder.h); elsewhere
// below that folder nothing is opened for writing.
WORD HostOpenFile(const HostName& name, HostAccess access, HFILE* handle);
// The program's own file, read-only, by what the process is.
WORD HostOpenSelf(HFILE* handle);
// Creates the file or empties an existing one, open for reading and writing.
// Along the target a link or a file with other names there is replaced by a
// new file, never written through; elsewhere below the unzip folder nothing
// is created.
WORD HostCreateFile(const HostName& name, bool readOnly, HFILE* handle);
// A file of the host's temporary folder ($TMPDIR, else /tmp) that no name
// reaches, open for reading and writing, gone once it is closed or the
// process ends: room for what a run cannot keep in memory.
WORD HostCreateScratchFile(HFILE* handle);
// Also reports a failed write of the handle that no write has reported yet.
WORD HostCloseFile(HFILE handle);
WORD HostReadFile(HFILE handle, void* buffer, size_t count, size_t* done);
// Files opened for writing are written behind: a host write that fails is
// reported by the next write of the handle, or by its close. A full disk or
// the file size limit gives a short count, not an error.
WORD HostWriteFile(HFILE handle, const void* buffer, size_t count, size_t* done);
WORD HostTruncateFile(HFILE handle);  // at the current position
WORD HostSeekFile(HFILE handle, int64_t offset, int origin, uint64_t* position);
// -1 when the handle is not open. The file behind it holds every byte written.
int HostDescriptor(HFILE handle);

WORD DosErrorFromErrno(int error, const std::string& hostPath = std::string());
// The DOS read-only attribute: the owner may not write.
bool HostIsReadOnly(const struct stat& info);

#endif
