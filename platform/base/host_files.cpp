#include "platform/base/host_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/base/dos_errors.h"
#include "platform/base/host_console.h"
#include "platform/base/host_folders.h"
#include "platform/base/host_self.h"
#include "platform/base/program_paths.h"
#include "platform/base/signal_ending.h"
#include "platform/base/terminal_text.h"
#include "platform/base/unzip_folder.h"
#include "platform/host_text.h"

namespace {

// Files opened for reading only are read through a buffer of their own: the
// archive is read in many small pieces (signatures, headers, names, blocks),
// and the buffer turns them into few host reads. Seeks inside what the buffer
// holds move only within it; positions reported are always the logical ones.
constexpr size_t kReadBufferSize = 64 * 1024;

struct ReadBuffer {
  std::vector<char> bytes;
  uint64_t start = 0;  // file offset of bytes[0]
  size_t length = 0;   // valid bytes
  size_t next = 0;     // next byte to deliver
};

// Files opened for writing are written behind: writes gather in a buffer of
// the handle's own and reach the host in writes of kWriteBufferSize bytes.
// What is gathered goes out before the handle is closed, read, moved,
// truncated or handed out as a descriptor, and when the process ends, by a
// fatal signal too (signal_ending.h): the table and each buffer change only
// inside the signal gate, so the ending finds every buffer holding exactly
// what its file still lacks. A host write that fails or comes up short ends
// the handle's writing: what it did not write is dropped, so the file holds
// a prefix of the bytes written, and the failure is reported by the next
// write or, failing that, by the close.
constexpr size_t kWriteBufferSize = 128 * 1024;

struct WriteBuffer {
  std::unique_ptr<char[]> bytes;  // taken at the first write
  size_t length = 0;
  int failure = 0;  // errno of the host write that failed, ENOSPC for one that came up short
  bool failureReported = false;
};

struct OpenFile {
  int fd = -1;
  bool console = false;  // 0, 1 and 2: the host's own descriptors, never closed
  bool buffered = false;
  bool writable = false;
  ReadBuffer read;
  WriteBuffer write;
};

constexpr size_t kMaxHandles = 255;
constexpr HFILE kFirstFileHandle = 5;  // 3 and 4 were the auxiliary and printer devices

// Never destroyed: the handles are written out when the process ends, after
// the destructors of statics may have run. Made on the program's thread
// before any file is written, so that the signal ending reads a plain pointer.
std::vector<OpenFile>* table = nullptr;

std::vector<OpenFile>& Table() {
  if (table == nullptr) {
    table = new std::vector<OpenFile>(kFirstFileHandle);
    for (int i = 0; i <= 2; ++i) {
      (*table)[i].fd = i;
      (*table)[i].console = true;
    }
  }
  return *table;
}

// A signal put off while inside ends the process when the scope is left.
struct InsideSignalGate {
  InsideSignalGate() { SignalGateEnter(); }
  ~InsideSignalGate() { SignalGateLeave(); }
  InsideSignalGate(const InsideSignalGate&) = delete;
  InsideSignalGate& operator=(const InsideSignalGate&) = delete;
};

OpenFile* Lookup(HFILE handle) {
  std::vector<OpenFile>& table = Table();
  if (handle < 0 || static_cast<size_t>(handle) >= table.size() || table[handle].fd < 0) return nullptr;
  return &table[handle];
}

WORD AddHandle(int fd, HFILE* handle, bool buffered, bool writable) {
  InsideSignalGate gate;
  std::vector<OpenFile>& table = Table();
  OpenFile file;
  file.fd = fd;
  file.buffered = buffered;
  file.writable = writable;
  for (size_t i = kFirstFileHandle; i < table.size(); ++i) {
    if (table[i].fd < 0) {
      table[i] = std::move(file);
      *handle = static_cast<HFILE>(i);
      return 0;
    }
  }
  if (table.size() >= kMaxHandles) {
    close(fd);
    return DOS_ERROR_TOO_MANY_OPEN_FILES;
  }
  table.push_back(std::move(file));
  *handle = static_cast<HFILE>(table.size() - 1);
  return 0;
}

// Reads straight from the descriptor until count bytes, the end, or an error.
WORD ReadDirect(OpenFile* file, char* out, size_t count, size_t* done) {
  while (*done < count) {
    ssize_t n = read(file->fd, out + *done, count - *done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return *done > 0 ? 0 : DosErrorFromErrno(errno);
    *done += static_cast<size_t>(n);
    if (n == 0 || file->console) break;
  }
  return 0;
}

WORD ReadBuffered(OpenFile* file, char* out, size_t count, size_t* done) {
  ReadBuffer& b = file->read;
  while (*done < count) {
    if (b.next == b.length) {
      if (count - *done >= kReadBufferSize) {
        b.start += b.length;
        b.length = b.next = 0;
        size_t before = *done;
        WORD error = ReadDirect(file, out, count, done);
        b.start += *done - before;
        return error;
      }
      if (b.bytes.empty()) b.bytes.resize(kReadBufferSize);
      b.start += b.length;
      b.length = b.next = 0;
      size_t got = 0;
      WORD error = ReadDirect(file, b.bytes.data(), kReadBufferSize, &got);
      b.length = got;
      if (error != 0) return *done > 0 ? 0 : error;
      if (got == 0) return 0;
    }
    size_t piece = std::min(count - *done, b.length - b.next);
    memcpy(out + *done, b.bytes.data() + b.next, piece);
    b.next += piece;
    *done += piece;
  }
  return 0;
}

WORD SeekBuffered(OpenFile* file, int64_t offset, int whence, uint64_t* position) {
  ReadBuffer& b = file->read;
  int64_t target;
  if (whence == SEEK_SET) {
    target = offset;
  } else if (whence == SEEK_CUR) {
    target = static_cast<int64_t>(b.start + b.next) + offset;
  } else {
    struct stat info;
    if (fstat(file->fd, &info) != 0) return DosErrorFromErrno(errno);
    target = static_cast<int64_t>(info.st_size) + offset;
  }
  if (target < 0) return DOS_ERROR_INVALID_FUNCTION;
  uint64_t wanted = static_cast<uint64_t>(target);
  if (wanted >= b.start && wanted <= b.start + b.length) {
    b.next = static_cast<size_t>(wanted - b.start);
  } else {
    if (lseek(file->fd, static_cast<off_t>(wanted), SEEK_SET) < 0) return DosErrorFromErrno(errno);
    b.start = wanted;
    b.length = b.next = 0;
  }
  *position = wanted;
  return 0;
}

bool IsSpaceError(int error) { return error == ENOSPC || error == EFBIG || error == EDQUOT; }

// Writes all it can; stops at the first error instead of retrying.
size_t WriteAll(int fd, const char* data, size_t count, int* error) {
  size_t done = 0;
  *error = 0;
  while (done < count) {
    ssize_t n = write(fd, data + done, count - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      *error = n < 0 ? errno : ENOSPC;
      break;
    }
    done += static_cast<size_t>(n);
  }
  return done;
}

void FlushAllWrites();
void WriteGatheredAtTheEnd();

// One file is written at a time, mostly: its buffer passes to the next one
// instead of going back to the allocator for every member.
std::unique_ptr<char[]> spareWriteBuffer;

std::unique_ptr<char[]> TakeWriteBuffer() {
  static bool flushAtExit = false;
  if (!flushAtExit) {
    flushAtExit = true;
    std::atexit(FlushAllWrites);
    InstallSignalEnding(WriteGatheredAtTheEnd);
  }
  if (spareWriteBuffer) return std::move(spareWriteBuffer);
  return std::unique_ptr<char[]>(new char[kWriteBufferSize]);  // uninitialised: only pages used are touched
}

void GiveBackWriteBuffer(WriteBuffer* w) {
  if (w->bytes && !spareWriteBuffer) spareWriteBuffer = std::move(w->bytes);
  w->bytes.reset();
}

void FlushWrites(OpenFile* file) {
  WriteBuffer& w = file->write;
  if (w.length == 0) return;
  InsideSignalGate gate;
  int error = 0;
  size_t written = WriteAll(file->fd, w.bytes.get(), w.length, &error);
  if (written < w.length) w.failure = error != 0 ? error : ENOSPC;
  w.length = 0;
}

void FlushAllWrites() {
  for (OpenFile& file : Table()) {
    if (file.fd >= 0 && file.writable) FlushWrites(&file);
  }
}

// The last work before a fatal signal ends the process. Nobody is inside the
// gate: no handle is being opened or closed, no buffer is being filled or
// written, so each descriptor is open and each buffer holds exactly the bytes
// its file lacks. Only write(2) is called; nothing is allocated or locked.
// Added after the console's (the console speaks before a file is written),
// it runs first: the console's may wait on a terminal that takes nothing.
void WriteGatheredAtTheEnd() {
  if (table == nullptr) return;
  for (const OpenFile& file : *table) {
    if (file.fd < 0 || !file.writable || file.write.length == 0) continue;
    int error = 0;
    WriteAll(file.fd, file.write.bytes.get(), file.write.length, &error);
  }
}

// A full disk or the file size limit is a short count; a write after the
// failure writes nothing, so that the file stays a prefix.
WORD WriteBehind(OpenFile* file, const char* data, size_t count, size_t* done) {
  InsideSignalGate gate;
  WriteBuffer& w = file->write;
  while (*done < count && w.failure == 0) {
    if (!w.bytes) w.bytes = TakeWriteBuffer();
    size_t piece = std::min(count - *done, kWriteBufferSize - w.length);
    memcpy(w.bytes.get() + w.length, data + *done, piece);
    w.length += piece;
    *done += piece;
    if (w.length == kWriteBufferSize) FlushWrites(file);
  }
  if (w.failure == 0) return 0;
  *done = 0;
  w.failureReported = true;
  return IsSpaceError(w.failure) ? 0 : DosErrorFromErrno(w.failure);
}

// Standard output is gathered; what goes to standard error comes after it.
size_t WriteTerminal(int fd, const char* data, size_t count, int* error) {
  if (fd == STDOUT_FILENO) {
    *error = 0;
    HostConsoleWrite(data, count);
    return count;
  }
  HostConsoleFlush();
  return WriteAll(fd, data, count, error);
}

// The console shows OEM bytes as the characters a DOS screen would draw.
size_t WriteConsole(int fd, const char* data, size_t count, int* error) {
  std::vector<size_t> ends;  // end of each source byte's text in utf8
  std::string utf8 = OemForTerminal(data, count, &ends);
  size_t written = WriteTerminal(fd, utf8.data(), utf8.size(), error);
  size_t source = 0;
  while (source < count && ends[source] <= written) ++source;
  return source;
}

bool ParentExists(const std::string& hostPath) {
  size_t slash = hostPath.find_last_of('/');
  if (slash == std::string::npos) return true;
  std::string parent = slash == 0 ? std::string("/") : hostPath.substr(0, slash);
  if (HostKnownFolder(parent)) return true;
  struct stat info;
  return stat(parent.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace

bool HostIsReadOnly(const struct stat& info) { return (info.st_mode & S_IWUSR) == 0; }

WORD DosErrorFromErrno(int error, const std::string& hostPath) {
  switch (error) {
    case ENOENT:
      return ParentExists(hostPath) ? DOS_ERROR_FILE_NOT_FOUND : DOS_ERROR_PATH_NOT_FOUND;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      return DOS_ERROR_PATH_NOT_FOUND;
    case EBADF:
      return DOS_ERROR_INVALID_HANDLE;
    case EMFILE:
    case ENFILE:
      return DOS_ERROR_TOO_MANY_OPEN_FILES;
    case EINVAL:
      return DOS_ERROR_INVALID_FUNCTION;
    default:
      return DOS_ERROR_ACCESS_DENIED;
  }
}

namespace {

int OpenFlags(HostAccess access) {
  return access == HostAccess::Read ? O_RDONLY : access == HostAccess::Write ? O_WRONLY : O_RDWR;
}

// Whether a file may be written: a regular file the owner may write, not the
// program's own, and below the unzip folder one with no other names, which a
// write in place would change too.
bool Writable(const struct stat& info, bool belowFolder) {
  return S_ISREG(info.st_mode) && !HostIsReadOnly(info) && !HostIsSelfFile(info) &&
         !(belowFolder && info.st_nlink > 1);
}

// A descriptor opened for writing (without blocking, so that a pipe or a
// device never holds the call up) is kept only for a file that may be
// written.
WORD KeepForWriting(int fd, bool belowFolder, HFILE* handle) {
  struct stat info;
  if (fstat(fd, &info) != 0 || !Writable(info, belowFolder)) {
    close(fd);
    return DOS_ERROR_ACCESS_DENIED;
  }
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return AddHandle(fd, handle, false, true);
}

// A name made or opened for writing in a held folder counts only while the
// folders down to it are still the ones checked: a name made meanwhile in a
// folder moved away is taken back.
WORD KeptInPlace(const HostName& name, int parent, bool made, HFILE* handle) {
  if (StillInPlace(name)) return 0;
  HostCloseFile(*handle);
  if (made) unlinkat(parent, name.below.back().c_str(), 0);
  LetGoOfMoved(name);
  return DOS_ERROR_ACCESS_DENIED;
}

WORD OpenBelowFolder(const HostName& name, HostAccess access, HFILE* handle) {
  bool writing = access != HostAccess::Read;
  int parent = ReachParent(name, writing);
  if (parent < 0) return DosErrorFromErrno(errno, name.path);
  const char* leaf = name.below.back().c_str();
  int fd = openat(parent, leaf, OpenFlags(access) | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return errno == ELOOP ? DOS_ERROR_ACCESS_DENIED : DosErrorFromErrno(errno, name.path);
  if (!writing) {
    struct stat info;
    if (fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
      close(fd);
      return DOS_ERROR_ACCESS_DENIED;
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return AddHandle(fd, handle, true, false);
  }
  WORD result = KeepForWriting(fd, true, handle);
  return result != 0 ? result : KeptInPlace(name, parent, false, handle);
}

int CreateNewDescriptor(const HostName& name, int parent, mode_t mode) {
  return openat(parent, name.below.back().c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
}

WORD KeepNew(const HostName& name, int parent, int fd, HFILE* handle) {
  if (fd < 0) return DosErrorFromErrno(errno, name.path);
  WORD result = AddHandle(fd, handle, false, true);
  return result != 0 ? result : KeptInPlace(name, parent, true, handle);
}

// A name the run knows to be missing is made without asking the host first,
// and checked once it is there: made in a folder moved away meanwhile, it is
// taken back and made again from folders checked on the way.
WORD CreateKnownMissing(const HostName& name, mode_t mode, HFILE* handle, bool* exists) {
  for (int attempt = 0; attempt < 2; ++attempt) {
    int parent = ReachParent(name, attempt > 0);
    if (parent < 0) return DosErrorFromErrno(errno, name.path);
    int fd = CreateNewDescriptor(name, parent, mode);
    if (fd < 0 && errno == EEXIST) {
      *exists = true;
      return 0;
    }
    if (fd < 0) return DosErrorFromErrno(errno, name.path);
    WORD result = AddHandle(fd, handle, false, true);
    if (result != 0 || StillInPlace(name)) return result;
    HostCloseFile(*handle);
    unlinkat(parent, name.below.back().c_str(), 0);
    LetGoOfMoved(name);
  }
  return DOS_ERROR_ACCESS_DENIED;
}

// An existing name is emptied in place only when it is a plain file of one
// name; a link, or a file with other names, gives way to a new file; a
// folder, a read-only file, the program's own file, a pipe, socket or device
// stays and fails. The folders down to it are checked before anything there
// is removed or emptied.
WORD CreateBelowFolder(const HostName& name, mode_t mode, bool missing, HFILE* handle) {
  bool exists = false;
  if (missing) {
    WORD result = CreateKnownMissing(name, mode, handle, &exists);
    if (!exists) return result;
  }
  int parent = ReachParent(name, true);
  if (parent < 0) return DosErrorFromErrno(errno, name.path);
  const char* leaf = name.below.back().c_str();
  struct stat info;
  if (fstatat(parent, leaf, &info, AT_SYMLINK_NOFOLLOW) != 0) {
    if (errno != ENOENT) return DosErrorFromErrno(errno, name.path);
    return KeepNew(name, parent, CreateNewDescriptor(name, parent, mode), handle);
  }
  bool replace = S_ISLNK(info.st_mode) || (S_ISREG(info.st_mode) && info.st_nlink > 1 && !HostIsReadOnly(info) &&
                                           !HostIsSelfFile(info));
  if (replace) {
    if (unlinkat(parent, leaf, 0) != 0) return DosErrorFromErrno(errno, name.path);
    return KeepNew(name, parent, CreateNewDescriptor(name, parent, mode), handle);
  }
  if (!Writable(info, true)) return DOS_ERROR_ACCESS_DENIED;
  int fd = openat(parent, leaf, O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return DosErrorFromErrno(errno, name.path);
  WORD result = KeepForWriting(fd, true, handle);
  if (result == 0) result = KeptInPlace(name, parent, false, handle);
  if (result == 0 && ftruncate(fd, 0) != 0) {
    HostCloseFile(*handle);
    return DOS_ERROR_ACCESS_DENIED;
  }
  return result;
}

WORD OpenOutside(const std::string& hostPath, HostAccess access, HFILE* handle) {
  struct stat info;
  if (stat(hostPath.c_str(), &info) != 0) return DosErrorFromErrno(errno, hostPath);
  if (S_ISDIR(info.st_mode)) return DOS_ERROR_ACCESS_DENIED;
  if (access != HostAccess::Read && !Writable(info, false)) return DOS_ERROR_ACCESS_DENIED;
  int nonblocking = access == HostAccess::Read ? 0 : O_NONBLOCK;
  int fd = open(hostPath.c_str(), OpenFlags(access) | nonblocking | O_CLOEXEC);
  if (fd < 0) return DosErrorFromErrno(errno, hostPath);
  if (access != HostAccess::Read) return KeepForWriting(fd, false, handle);
  return AddHandle(fd, handle, true, false);
}

// A new file needs no checks; an existing one must be a file that may be
// written, which root could otherwise write whatever its mode.
WORD CreateOutside(const std::string& hostPath, mode_t mode, HFILE* handle) {
  int fd = open(hostPath.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, mode);
  if (fd >= 0) {
    HostRememberNameMade(hostPath);
    return AddHandle(fd, handle, false, true);
  }
  if (errno != EEXIST) return DosErrorFromErrno(errno, hostPath);
  struct stat info;
  if (stat(hostPath.c_str(), &info) == 0 && !Writable(info, false)) return DOS_ERROR_ACCESS_DENIED;
  fd = open(hostPath.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_NONBLOCK | O_CLOEXEC, mode);
  if (fd < 0) return DosErrorFromErrno(errno, hostPath);
  return KeepForWriting(fd, false, handle);
}

}  // namespace

WORD HostOpenFile(const HostName& name, HostAccess access, HFILE* handle) {
  if (HostKnownMissing(name.path)) return DOS_ERROR_FILE_NOT_FOUND;
  switch (name.place) {
    case Place::AlongTarget: return OpenBelowFolder(name, access, handle);
    case Place::BelowFolder:
      if (access != HostAccess::Read) return DOS_ERROR_ACCESS_DENIED;
      break;
    case Place::Outside:
    case Place::UnzipFolder: break;
  }
  return OpenOutside(name.path, access, handle);
}

WORD HostOpenSelf(HFILE* handle) {
  int fd = HostOpenSelfDescriptor();
  if (fd < 0) return DOS_ERROR_FILE_NOT_FOUND;
  return AddHandle(fd, handle, true, false);
}

WORD HostCreateFile(const HostName& name, bool readOnly, HFILE* handle) {
  mode_t mode = readOnly ? 0444 : 0666;
  switch (name.place) {
    case Place::AlongTarget: {
      WORD result = CreateBelowFolder(name, mode, HostKnownMissing(name.path), handle);
      if (result == 0) HostRememberNameMade(name.path);
      return result;
    }
    case Place::BelowFolder: return DOS_ERROR_ACCESS_DENIED;
    case Place::Outside:
    case Place::UnzipFolder: break;
  }
  return CreateOutside(name.path, mode, handle);
}

WORD HostCreateScratchFile(HFILE* handle) {
  const char* tmpdir = getenv("TMPDIR");
  std::string folder = tmpdir != nullptr && tmpdir[0] != '\0' ? tmpdir : "/tmp";
  int fd = open(folder.c_str(), O_RDWR | O_TMPFILE | O_CLOEXEC, 0600);
  if (fd < 0) {
    // File systems without unnamed files: a named one, its name removed at once.
    std::string pattern = folder + "/packly-sfx-XXXXXX";
    fd = mkstemp(&pattern[0]);
    if (fd < 0) return DosErrorFromErrno(errno);
    unlink(pattern.c_str());
    fcntl(fd, F_SETFD, FD_CLOEXEC);
  }
  return AddHandle(fd, handle, false, true);
}

WORD HostCloseFile(HFILE handle) {
  InsideSignalGate gate;
  OpenFile* file = Lookup(handle);
  if (file == nullptr) return DOS_ERROR_INVALID_HANDLE;
  FlushWrites(file);
  int fd = file->fd;
  bool console = file->console;
  int unreported = file->write.failureReported ? 0 : file->write.failure;
  file->fd = -1;
  file->write.failure = 0;
  file->write.failureReported = false;
  GiveBackWriteBuffer(&file->write);
  if (!console && close(fd) != 0 && errno != EINTR) return DOS_ERROR_ACCESS_DENIED;
  return unreported != 0 ? DosErrorFromErrno(unreported) : 0;
}

WORD HostReadFile(HFILE handle, void* buffer, size_t count, size_t* done) {
  *done = 0;
  OpenFile* file = Lookup(handle);
  if (file == nullptr) return DOS_ERROR_INVALID_HANDLE;
  char* out = static_cast<char*>(buffer);
  if (file->console) HostConsoleFlush();  // the question is out before its answer is read
  FlushWrites(file);
  return file->buffered ? ReadBuffered(file, out, count, done) : ReadDirect(file, out, count, done);
}

WORD HostWriteFile(HFILE handle, const void* buffer, size_t count, size_t* done) {
  *done = 0;
  OpenFile* file = Lookup(handle);
  if (file == nullptr) return DOS_ERROR_INVALID_HANDLE;
  const char* data = static_cast<const char*>(buffer);
  if (file->writable) return WriteBehind(file, data, count, done);
  int error = 0;
  bool terminal = file->console && file->fd != 0;
  *done = terminal ? WriteConsole(file->fd, data, count, &error) : WriteAll(file->fd, data, count, &error);
  if (error == 0 || *done > 0 || IsSpaceError(error)) return 0;
  return DosErrorFromErrno(error);
}

WORD HostTruncateFile(HFILE handle) {
  OpenFile* file = Lookup(handle);
  if (file == nullptr) return DOS_ERROR_INVALID_HANDLE;
  if (file->console) return 0;
  FlushWrites(file);
  off_t position = lseek(file->fd, 0, SEEK_CUR);
  if (position < 0 || ftruncate(file->fd, position) != 0) return DosErrorFromErrno(errno);
  return 0;
}

WORD HostSeekFile(HFILE handle, int64_t offset, int origin, uint64_t* position) {
  OpenFile* file = Lookup(handle);
  if (file == nullptr) return DOS_ERROR_INVALID_HANDLE;
  int whence = origin == 0 ? SEEK_SET : origin == 1 ? SEEK_CUR : origin == 2 ? SEEK_END : -1;
  if (whence < 0) return DOS_ERROR_INVALID_FUNCTION;
  FlushWrites(file);
  if (file->buffered) return SeekBuffered(file, offset, whence, position);
  off_t result = lseek(file->fd, static_cast<off_t>(offset), whence);
  if (result < 0) return DosErrorFromErrno(errno);
  *position = static_cast<uint64_t>(result);
  return 0;
}

int HostDescriptor(HFILE handle) {
  OpenFile* file = Lookup(handle);
  if (file == nullptr) return -1;
  FlushWrites(file);
  return file->fd;
}
