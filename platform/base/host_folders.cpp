#include "platform/base/host_folders.h"

#include <unistd.h>

#include <climits>
#include <cstdint>
#include <functional>
#include <unordered_map>
#include <vector>

namespace {

struct Folder {
  bool found = false;  // info holds the host's answer
  struct stat info {};
  bool made = false;
};

// The names made in folders the run made, by a hash of the folder and the
// name's alias key: a run may make many thousands. Two names that share a
// hash only make the second unknown, never missing.
class NameHashes {
 public:
  void Insert(uint32_t hash) {
    if ((count_ + 1) * 4 > slots_.size() * 3) Grow();
    if (Place(&slots_, hash)) ++count_;
  }
  bool Contains(uint32_t hash) const {
    if (slots_.empty()) return false;
    for (size_t i = hash & (slots_.size() - 1);; i = (i + 1) & (slots_.size() - 1)) {
      if (slots_[i] == hash) return true;
      if (slots_[i] == 0) return false;
    }
  }
  void Clear() {
    slots_.clear();
    count_ = 0;
  }

 private:
  static bool Place(std::vector<uint32_t>* slots, uint32_t hash) {
    for (size_t i = hash & (slots->size() - 1);; i = (i + 1) & (slots->size() - 1)) {
      if ((*slots)[i] == hash) return false;
      if ((*slots)[i] == 0) {
        (*slots)[i] = hash;
        return true;
      }
    }
  }
  void Grow() {
    std::vector<uint32_t> larger(slots_.empty() ? 1024 : slots_.size() * 2, 0);
    for (uint32_t hash : slots_) {
      if (hash != 0) Place(&larger, hash);
    }
    slots_.swap(larger);
  }
  std::vector<uint32_t> slots_;  // 0 is an empty slot
  size_t count_ = 0;
};

struct Knowledge {
  std::unordered_map<std::string, Folder> folders;  // by absolute path
  NameHashes namesMade;
  std::string currentFolder;  // empty until asked for
};

uint32_t NameHash(const std::string& folder, const std::string& alias) {
  auto hash = static_cast<uint32_t>(std::hash<std::string>{}(folder + '/' + alias));
  return hash != 0 ? hash : 1;
}

Knowledge& Known() {
  static Knowledge* knowledge = new Knowledge;  // never destroyed: the end of the process may still ask
  return *knowledge;
}

const std::string& CurrentFolder() {
  std::string& current = Known().currentFolder;
  if (current.empty()) {
    char path[PATH_MAX];
    if (getcwd(path, sizeof path) != nullptr) current = path;
  }
  return current;
}

// The path made absolute by its text; false when its text cannot say which
// folder it names.
bool KeyOf(const std::string& hostPath, std::string* key) {
  std::string full = hostPath;
  if (full.empty() || full[0] != '/') {
    if (CurrentFolder().empty()) return false;
    full = CurrentFolder() + "/" + full;
  }
  key->clear();
  size_t start = 0;
  while (start < full.size()) {
    size_t slash = full.find('/', start);
    if (slash == std::string::npos) slash = full.size();
    size_t length = slash - start;
    if (length == 2 && full.compare(start, 2, "..") == 0) return false;
    if (length > 0 && !(length == 1 && full[start] == '.')) {
      *key += '/';
      key->append(full, start, length);
    }
    start = slash + 1;
  }
  if (key->empty()) *key = "/";
  return true;
}

// The folder that holds the key's last component; false for the root.
bool SplitKey(const std::string& key, std::string* parent, std::string* name) {
  size_t slash = key.find_last_of('/');
  if (key.size() <= 1 || slash == std::string::npos) return false;
  *parent = slash == 0 ? std::string("/") : key.substr(0, slash);
  *name = key.substr(slash + 1);
  return true;
}

// Some file systems take two names for one file: letters in either case,
// short aliases with a tilde, trailing dots and blanks dropped. Names made
// are kept so that each such pair meets: ASCII letters in one case, every
// other byte above 0x7F as one. A name that may be a short alias or lose its
// end is never known to be missing.
bool AliasKey(const std::string& name, std::string* key) {
  if (name.empty() || name.find('~') != std::string::npos || name.back() == '.' || name.back() == ' ') return false;
  key->resize(name.size());
  for (size_t i = 0; i < name.size(); i++) {
    unsigned char c = static_cast<unsigned char>(name[i]);
    (*key)[i] = c >= 0x80 ? '\x80' : (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : static_cast<char>(c);
  }
  return true;
}

Folder* FolderAt(const std::string& key) {
  auto it = Known().folders.find(key);
  return it == Known().folders.end() ? nullptr : &it->second;
}

}  // namespace

bool HostRememberedFolder(const std::string& hostPath, struct stat* info) {
  std::string key;
  if (!KeyOf(hostPath, &key)) return false;
  Folder* folder = FolderAt(key);
  if (folder == nullptr || !folder->found) return false;
  *info = folder->info;
  return true;
}

bool HostKnownFolder(const std::string& hostPath) {
  std::string key;
  return KeyOf(hostPath, &key) && FolderAt(key) != nullptr;
}

bool HostKnownMissing(const std::string& hostPath) {
  std::string key, parent, name, alias;
  if (!KeyOf(hostPath, &key) || !SplitKey(key, &parent, &name) || !AliasKey(name, &alias)) return false;
  Folder* folder = FolderAt(parent);
  return folder != nullptr && folder->made && !Known().namesMade.Contains(NameHash(parent, alias));
}

void HostRememberFolderFound(const std::string& hostPath, const struct stat& info) {
  std::string key;
  if (!KeyOf(hostPath, &key)) return;
  Folder& folder = Known().folders[key];
  folder.found = true;
  folder.info = info;
}

void HostRememberFolderMade(const std::string& hostPath) {
  std::string key;
  if (!KeyOf(hostPath, &key)) return;
  Known().folders[key].made = true;
  HostRememberNameMade(hostPath);
}

void HostRememberNameMade(const std::string& hostPath) {
  std::string key, parent, name, alias;
  if (!KeyOf(hostPath, &key) || !SplitKey(key, &parent, &name)) return;
  Folder* folder = FolderAt(parent);
  if (folder == nullptr || !folder->made) return;
  // A name that cannot be kept by its alias key makes every name of the folder unknown.
  if (!AliasKey(name, &alias)) {
    folder->made = false;
    return;
  }
  Known().namesMade.Insert(NameHash(parent, alias));
}

void HostCurrentFolderChanged() { Known().currentFolder.clear(); }

void HostForgetFolders() {
  Known().folders.clear();
  Known().namesMade.Clear();
  HostCurrentFolderChanged();
}
