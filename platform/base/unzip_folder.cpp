#include "platform/base/unzip_folder.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <unordered_map>
#include <vector>

#include "platform/base/unzip_target.h"

namespace {

struct Held {
  int fd = -1;
  std::string name;  // in its parent
  dev_t dev = 0;
  ino_t ino = 0;
  uid_t owner = 0;
  size_t children = 0;  // folders held below it
  uint64_t used = 0;    // when it was last reached
};

// The unzip folder is held by the path "", each folder below by its
// components joined with '/'. When room is needed, the folder reached least
// lately of those with none held below them goes first: members come folder
// by folder, often from many folders in turn, and the folders above them are
// reached for nearly every one.
struct Holding {
  std::string folder;  // the unzip folder the held ones belong to
  std::unordered_map<std::string, Held> held;
  size_t most = 0;
  uint64_t clock = 0;
};

Holding& State() {
  static auto* holding = new Holding;
  return *holding;
}

void CloseKeepingErrno(int fd) {
  int error = errno;
  close(fd);
  errno = error;
}

// A few dozen, and a quarter of what the descriptor limit leaves.
size_t MostHeld() {
  Holding& holding = State();
  if (holding.most == 0) {
    struct rlimit limit {};
    rlim_t soft = getrlimit(RLIMIT_NOFILE, &limit) == 0 ? limit.rlim_cur : 256;
    rlim_t spare = soft == RLIM_INFINITY ? 1024 : soft > 24 ? (soft - 24) / 4 : 0;
    holding.most = std::clamp<size_t>(static_cast<size_t>(std::min<rlim_t>(spare, 64)), 2, 64);
  }
  return holding.most;
}

std::string Child(const std::string& path, const std::string& name) { return path.empty() ? name : path + "/" + name; }

std::string ParentKey(const std::string& path) {
  size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

std::unordered_map<std::string, Held>::iterator Erase(std::unordered_map<std::string, Held>::iterator it) {
  Holding& holding = State();
  if (!it->first.empty()) {
    auto parent = holding.held.find(ParentKey(it->first));
    if (parent != holding.held.end() && parent->second.children > 0) parent->second.children--;
  }
  CloseKeepingErrno(it->second.fd);
  return holding.held.erase(it);
}

void LetGo(const std::string& path) {
  Holding& holding = State();
  for (auto it = holding.held.begin(); it != holding.held.end();) {
    const std::string& key = it->first;
    bool below = key == path || (key.size() > path.size() && key.compare(0, path.size(), path) == 0 &&
                                 key[path.size()] == '/');
    it = below ? Erase(it) : std::next(it);
  }
}

void LetGoOfAllButTheFolder() {
  Holding& holding = State();
  for (auto it = holding.held.begin(); it != holding.held.end();) it = it->first.empty() ? std::next(it) : Erase(it);
}

// Room for `count` more before a walk begins, so that no descriptor in use
// on the way is let go.
void MakeRoom(size_t count) {
  Holding& holding = State();
  while (holding.held.size() + count > MostHeld()) {
    auto victim = holding.held.end();
    for (auto it = holding.held.begin(); it != holding.held.end(); ++it) {
      if (it->first.empty() || it->second.children > 0) continue;
      if (victim == holding.held.end() || it->second.used < victim->second.used) victim = it;
    }
    if (victim == holding.held.end()) {
      LetGoOfAllButTheFolder();
      return;
    }
    Erase(victim);
  }
}

bool Hold(const std::string& path, const std::string& name, int fd) {
  struct stat info;
  bool folder = fstat(fd, &info) == 0 && S_ISDIR(info.st_mode);
  if (!folder) {
    close(fd);
    errno = ENOTDIR;
    return false;
  }
  Holding& holding = State();
  holding.held[path] = Held{fd, name, info.st_dev, info.st_ino, info.st_uid, 0, ++holding.clock};
  auto parent = path.empty() ? holding.held.end() : holding.held.find(ParentKey(path));
  if (parent != holding.held.end()) parent->second.children++;
  return true;
}

bool StillThere(const Held& held, int parentFd) {
  struct stat info;
  return fstatat(parentFd, held.name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && info.st_dev == held.dev &&
         info.st_ino == held.ino;
}

// The unzip folder, opened by its path once per run.
int FolderFd() {
  Holding& holding = State();
  const std::string& folder = UnzipFolderPath();
  if (folder.empty()) {
    errno = ENOENT;
    return -1;
  }
  if (holding.folder != folder) {
    LetGoOfHeldFolders();
    holding.folder = folder;
  }
  auto it = holding.held.find("");
  if (it != holding.held.end()) return it->second.fd;
  int fd = open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0 || !Hold("", folder, fd)) return -1;
  return fd;
}

bool TooManyOpen() { return errno == EMFILE || errno == ENFILE; }

int Reach(const std::vector<std::string>& below, size_t depth, bool checked) {
  Holding& holding = State();
  MakeRoom(depth);
  int fd = FolderFd();
  std::string path;
  for (size_t i = 0; fd >= 0 && i < depth; ++i) {
    std::string next = Child(path, below[i]);
    auto it = holding.held.find(next);
    if (it != holding.held.end() && (!checked || StillThere(it->second, fd))) {
      it->second.used = ++holding.clock;
      fd = it->second.fd;
      path = next;
      continue;
    }
    if (it != holding.held.end()) LetGo(next);
    int child = openat(fd, below[i].c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (child < 0 || !Hold(next, below[i], child)) return -1;
    fd = child;
    path = next;
  }
  return fd;
}

int ReachChecked(const std::vector<std::string>& below, size_t depth, bool checked) {
  int fd = Reach(below, depth, checked);
  if (fd < 0 && TooManyOpen()) {
    LetGoOfAllButTheFolder();
    fd = Reach(below, depth, checked);
  }
  return fd;
}

std::string ParentPath(const std::string& path) {
  size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? std::string("/") : path.substr(0, slash);
}

// A folder just made, opened from its parent: it must be a folder, and ours
// (or, where the file system gives every file one owner, its parent's).
int OpenMade(int parentFd, const std::string& name, uid_t parentOwner) {
  int fd = openat(parentFd, name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat info;
  if (fstat(fd, &info) != 0 || !S_ISDIR(info.st_mode) || (info.st_uid != geteuid() && info.st_uid != parentOwner)) {
    close(fd);
    errno = EACCES;
    return -1;
  }
  return fd;
}

// The unzip folder made from its parent, held from then on.
int MakeUnzipFolder(const HostName& name) {
  std::string path = name.path;
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  std::string leaf = path.substr(path.find_last_of('/') + 1);
  if (leaf.empty() || leaf == "." || leaf == "..") return mkdir(path.c_str(), 0777);
  int parent = open(ParentPath(path).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  struct stat parentInfo;
  if (parent < 0 || fstat(parent, &parentInfo) != 0) {
    if (parent >= 0) CloseKeepingErrno(parent);
    return -1;
  }
  int result = mkdirat(parent, leaf.c_str(), 0777);
  int fd = result == 0 ? OpenMade(parent, leaf, parentInfo.st_uid) : -1;
  CloseKeepingErrno(parent);
  if (fd < 0) return -1;
  LetGoOfHeldFolders();
  State().folder = UnzipFolderPath();
  return Hold("", path, fd) ? 0 : -1;
}

// Checked once it is made: a folder made in one moved away meanwhile is
// taken back.
int MakeFolderBelow(const HostName& name) {
  int parent = ReachParent(name, false);
  if (parent < 0) return -1;
  const std::string& leaf = name.below.back();
  if (mkdirat(parent, leaf.c_str(), 0777) != 0) return -1;
  std::string parentPath;
  for (size_t i = 0; i + 1 < name.below.size(); ++i) parentPath = Child(parentPath, name.below[i]);
  auto held = State().held.find(parentPath);
  int fd = held == State().held.end() ? -1 : OpenMade(parent, leaf, held->second.owner);
  if (fd < 0 || !Hold(Child(parentPath, leaf), leaf, fd)) return -1;
  if (!StillInPlace(name)) {
    LetGo(Child(parentPath, leaf));
    unlinkat(parent, leaf.c_str(), AT_REMOVEDIR);
    LetGoOfMoved(name);
    errno = EACCES;
    return -1;
  }
  return 0;
}

// The path below the unzip folder of the first held folder on the way to the
// name that is no longer where it was ("" when all still are), or false when
// one is not held.
bool FirstMoved(const HostName& name, std::string* moved) {
  Holding& holding = State();
  auto folder = holding.held.find("");
  if (folder == holding.held.end()) return false;
  int fd = folder->second.fd;
  std::string path;
  moved->clear();
  for (size_t i = 0; i + 1 < name.below.size(); ++i) {
    path = Child(path, name.below[i]);
    auto it = holding.held.find(path);
    if (it == holding.held.end()) return false;
    if (!StillThere(it->second, fd)) {
      *moved = path;
      return true;
    }
    fd = it->second.fd;
  }
  return true;
}

}  // namespace

int ReachParent(const HostName& name, bool checked) {
  if (name.place != Place::AlongTarget || name.below.empty()) {
    errno = EACCES;
    return -1;
  }
  return ReachChecked(name.below, name.below.size() - 1, checked);
}

int ReachFolder(const HostName& name, bool checked) {
  if (name.place == Place::UnzipFolder) return FolderFd();
  if (name.place != Place::AlongTarget) {
    errno = EACCES;
    return -1;
  }
  return ReachChecked(name.below, name.below.size(), checked);
}

// "." of the held descriptor is that folder itself: nothing is followed.
int HostOpenFolder(const HostName& name) {
  int held = ReachFolder(name, true);
  if (held < 0) return -1;
  return openat(held, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

bool StillInPlace(const HostName& name) {
  std::string moved;
  return FirstMoved(name, &moved) && moved.empty();
}

void LetGoOfMoved(const HostName& name) {
  std::string moved;
  if (FirstMoved(name, &moved) && !moved.empty()) LetGo(moved);
}

int HostStatName(const HostName& name, struct stat* info) {
  switch (name.place) {
    case Place::Outside:
    case Place::UnzipFolder: return stat(name.path.c_str(), info);
    case Place::BelowFolder: return fstatat(AT_FDCWD, name.path.c_str(), info, AT_SYMLINK_NOFOLLOW);
    case Place::AlongTarget: break;
  }
  int parent = ReachParent(name, false);
  if (parent < 0) return -1;
  return fstatat(parent, name.below.back().c_str(), info, AT_SYMLINK_NOFOLLOW);
}

int HostMakeFolder(const HostName& name) {
  switch (name.place) {
    case Place::Outside: return mkdir(name.path.c_str(), 0777);
    case Place::UnzipFolder: return MakeUnzipFolder(name);
    case Place::BelowFolder: errno = EACCES; return -1;
    case Place::AlongTarget: return MakeFolderBelow(name);
  }
  return -1;
}

void LetGoOfHeldFolders() {
  Holding& holding = State();
  for (auto& [path, held] : holding.held) CloseKeepingErrno(held.fd);
  holding.held.clear();
  holding.folder.clear();
  holding.most = 0;
}
