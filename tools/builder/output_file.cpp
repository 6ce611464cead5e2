#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>

#include "tools/builder/builder.h"

#ifndef PACKLY_STUB_FROM_BUILDER
#define PACKLY_STUB_FROM_BUILDER "../lib/packly-sfx/packly-sfx-stub"
#endif

namespace {

const size_t kCopyBuffer = 1 << 16;

std::string Folder(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

bool Fail(std::string* error, const std::string& message) {
  *error = message;
  return false;
}

bool WriteFailed(OutputSink* out, std::string* error, int saved) {
  return Fail(error, "cannot write " + out->path + ": " + std::strerror(saved));
}

}  // namespace

bool OpenOutput(const std::string& path, OutputSink* out, std::string* error) {
  *out = OutputSink();
  out->path = path;
  out->temp = Folder(path) + "/.packly-sfx-build-XXXXXX";
  out->fd = mkstemp(out->temp.data());
  if (out->fd < 0) return WriteFailed(out, error, errno);
  return true;
}

OutputSink MemoryOutput(Bytes* bytes) {
  OutputSink out;
  out.path = "memory";
  out.memory = bytes;
  bytes->clear();
  return out;
}

bool WriteOut(OutputSink* out, const void* data, size_t count, std::string* error) {
  const uint8_t* bytes = static_cast<const uint8_t*>(data);
  if (out->memory) {
    out->memory->insert(out->memory->end(), bytes, bytes + count);
    out->written += count;
    return true;
  }
  while (count > 0) {
    ssize_t n = write(out->fd, bytes, count);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return WriteFailed(out, error, n < 0 ? errno : ENOSPC);
    bytes += n;
    count -= (size_t)n;
    out->written += (uint64_t)n;
  }
  return true;
}

bool WriteOutAt(OutputSink* out, uint64_t offset, const void* data, size_t count, std::string* error) {
  if (out->memory) {
    std::memcpy(out->memory->data() + offset, data, count);
    return true;
  }
  if (pwrite(out->fd, data, count, (off_t)offset) != (ssize_t)count) return WriteFailed(out, error, errno);
  return true;
}

bool CopyRange(const InputFile& in, uint64_t offset, uint64_t count, OutputSink* out, std::string* error,
               uint32_t* crc) {
  static uint8_t buffer[kCopyBuffer];
  while (count > 0) {
    size_t piece = count < sizeof buffer ? (size_t)count : sizeof buffer;
    if (!ReadAt(in, offset, buffer, piece, error) || !WriteOut(out, buffer, piece, error)) return false;
    if (crc) *crc = (uint32_t)crc32(*crc, buffer, (uInt)piece);
    offset += piece;
    count -= piece;
  }
  return true;
}

bool CommitOutput(OutputSink* out, std::string* error) {
  if (out->memory) return true;
  bool ok = fchmod(out->fd, 0755) == 0 && fsync(out->fd) == 0;
  int saved = errno;
  ok = close(out->fd) == 0 && ok;
  out->fd = -1;
  if (ok && std::rename(out->temp.c_str(), out->path.c_str()) != 0) {
    ok = false;
    saved = errno;
  }
  if (!ok) {
    unlink(out->temp.c_str());
    return WriteFailed(out, error, saved);
  }
  return true;
}

void AbandonOutput(OutputSink* out) {
  if (out->memory || out->fd < 0) return;
  close(out->fd);
  out->fd = -1;
  unlink(out->temp.c_str());
}

std::string DefaultStubPath(void) {
  char self[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return "packly-sfx-stub";
  self[n] = '\0';
  std::string beside = Folder(self) + "/packly-sfx-stub";
  struct stat st;
  if (stat(beside.c_str(), &st) == 0) return beside;
  return Folder(self) + "/" PACKLY_STUB_FROM_BUILDER;
}
