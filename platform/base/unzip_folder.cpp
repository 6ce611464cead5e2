#include "platform/base/unzip_folder.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <unordered_map>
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

namespace {

// The unzip folder and the folders reached below it, held open: members
// come folder by folder, often from many folders in turn, and each is looked
// at, opened and created there. Past kMostHeld folders all are let go and
// reached again as members come.
constexpr size_t kMostHeld = 256;

struct Reached {
  std::string base;  // the unzip folder as an absolute path, when it was named
  int baseFd = -1;
  std::unordered_map<std::string, int> folders;  // by the components below it, joined by slashes
};

Reached& Cache() {
  static Reached reached;
  return reached;
}

void Forget(int* fd) {
  if (*fd >= 0) close(*fd);
  *fd = -1;
}

void ForgetFolders(Reached& reached) {
  for (auto& [rest, fd] : reached.folders) Forget(&fd);
  reached.folders.clear();
}

int BaseFolder(const std::string& base, const std::string& absolute) {
  Reached& reached = Cache();
  if (reached.baseFd < 0 || reached.base != absolute) {
    Forget(&reached.baseFd);
    ForgetFolders(reached);
    reached.base = absolute;
    reached.baseFd = open(base.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  }
  return reached.baseFd;
}

// The folder of the components before the last, reached from the base
// without following a link.
int ParentFolder(int baseFd, const std::vector<std::string>& parts) {
  if (parts.size() == 1) return baseFd;
  Reached& reached = Cache();
  std::string rest;
  for (size_t i = 0; i + 1 < parts.size(); ++i) rest += (i > 0 ? "/" : "") + parts[i];
  auto held = reached.folders.find(rest);
  if (held != reached.folders.end()) return held->second;
  int fd = baseFd;
  for (size_t i = 0; fd >= 0 && i + 1 < parts.size(); ++i) {
    int next = openat(fd, parts[i].c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd != baseFd) CloseKeepingErrno(fd);
    fd = next;
  }
  if (fd < 0) return -1;
  if (reached.folders.size() >= kMostHeld) ForgetFolders(reached);
  reached.folders[rest] = fd;
  return fd;
}

}  // namespace

Below OpenParentBelowUnzipFolder(const std::string& hostPath, int* parent, std::string* name) {
  std::string folder, absolute, base, rest;
  if (!UnzipFolder(&folder, &absolute) || !PartBelow(hostPath, folder, &base, &rest)) return Below::No;
  std::vector<std::string> parts = Components(rest);
  if (parts.empty()) return Below::No;
  for (const std::string& part : parts) {
    if (part == "..") {
      errno = EACCES;
      return Below::Blocked;
    }
  }
  int baseFd = BaseFolder(base, absolute);
  int fd = baseFd < 0 ? -1 : ParentFolder(baseFd, parts);
  if (fd < 0) return Below::Blocked;
  *parent = fd;
  *name = parts.back();
  return Below::Yes;
}

void ForgetReachedFolders() {
  Reached& reached = Cache();
  Forget(&reached.baseFd);
  ForgetFolders(reached);
  reached.base.clear();
}

int HostStatName(const std::string& hostPath, struct stat* info) {
  int parent = -1;
  std::string name;
  switch (OpenParentBelowUnzipFolder(hostPath, &parent, &name)) {
    case Below::No: return stat(hostPath.c_str(), info);
    case Below::Blocked: return -1;
    case Below::Yes: break;
  }
  return fstatat(parent, name.c_str(), info, AT_SYMLINK_NOFOLLOW);
}

int HostMakeFolder(const std::string& hostPath) {
  int parent = -1;
  std::string name;
  switch (OpenParentBelowUnzipFolder(hostPath, &parent, &name)) {
    case Below::No: return mkdir(hostPath.c_str(), 0777);
    case Below::Blocked: return -1;
    case Below::Yes: break;
  }
  return mkdirat(parent, name.c_str(), 0777);
}
