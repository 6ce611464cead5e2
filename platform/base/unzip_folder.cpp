#include "platform/base/unzip_folder.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "platform/base/name_spellings.h"

namespace {

// The part of `hostPath` below `folder` ("" for the current folder), or
// false when it does not lie below it.
bool PartBelow(const std::string& hostPath, std::string folder, std::string* base, std::string* rest) {
  if (folder.empty()) {
    if (hostPath.empty() || hostPath[0] == '/') return false;
    *base = ".";
    *rest = hostPath;
    return true;
  }
  while (!folder.empty() && folder.back() == '/') folder.pop_back();
  if (hostPath.size() <= folder.size() + 1 || hostPath.compare(0, folder.size(), folder) != 0 ||
      hostPath[folder.size()] != '/') {
    return false;
  }
  *base = folder.empty() ? std::string("/") : folder;
  *rest = hostPath.substr(folder.size() + 1);
  return true;
}

std::vector<std::string> Components(const std::string& rest) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= rest.size()) {
    size_t slash = rest.find('/', start);
    if (slash == std::string::npos) slash = rest.size();
    std::string part = rest.substr(start, slash - start);
    if (!part.empty() && part != ".") parts.push_back(part);
    start = slash + 1;
  }
  return parts;
}

void CloseKeepingErrno(int fd) {
  int error = errno;
  close(fd);
  errno = error;
}

}  // namespace

Below OpenParentBelowUnzipFolder(const std::string& hostPath, int* parent, std::string* name) {
  std::string folder, base, rest;
  if (!UnzipFolder(&folder) || !PartBelow(hostPath, folder, &base, &rest)) return Below::No;
  std::vector<std::string> parts = Components(rest);
  if (parts.empty()) return Below::No;
  for (const std::string& part : parts) {
    if (part == "..") {
      errno = EACCES;
      return Below::Blocked;
    }
  }
  int fd = open(base.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  for (size_t i = 0; fd >= 0 && i + 1 < parts.size(); ++i) {
    int next = openat(fd, parts[i].c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    CloseKeepingErrno(fd);
    fd = next;
  }
  if (fd < 0) return Below::Blocked;
  *parent = fd;
  *name = parts.back();
  return Below::Yes;
}

int HostStatName(const std::string& hostPath, struct stat* info) {
  int parent = -1;
  std::string name;
  switch (OpenParentBelowUnzipFolder(hostPath, &parent, &name)) {
    case Below::No: return stat(hostPath.c_str(), info);
    case Below::Blocked: return -1;
    case Below::Yes: break;
  }
  int result = fstatat(parent, name.c_str(), info, AT_SYMLINK_NOFOLLOW);
  CloseKeepingErrno(parent);
  return result;
}

int HostMakeFolder(const std::string& hostPath) {
  int parent = -1;
  std::string name;
  switch (OpenParentBelowUnzipFolder(hostPath, &parent, &name)) {
    case Below::No: return mkdir(hostPath.c_str(), 0777);
    case Below::Blocked: return -1;
    case Below::Yes: break;
  }
  int result = mkdirat(parent, name.c_str(), 0777);
  CloseKeepingErrno(parent);
  return result;
}
