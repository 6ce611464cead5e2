// From member name to target path: the folder in front, nothing outside it,
// the in-use check, missing folders, the overwrite question. Paths here are in
// the OEM code page, as the archive stores them; a name flagged UTF-8 has
// been turned into OEM by the layer, which keeps its host spelling.
#include <cstring>

#include "engine/engine.h"
#include "platform/dos.h"
#include "platform/exact_names.h"

// A ".." component anywhere, with either separator, leads outside.
static bool HasParentComponent(const char* name) {
  const char* component = name;
  for (const char* p = name;; p++) {
    if (*p == '\0' || IsSeparator(*p)) {
      if (p - component == 2 && component[0] == '.' && component[1] == '.') return true;
      if (*p == '\0') return false;
      component = p + 1;
    }
  }
}

// Without a folder a name is taken from the current folder, so one that is
// absolute or names a drive would leave it.
static bool LeavesCurrentFolder(const char* name) {
  return IsSeparator(name[0]) || (name[0] != '\0' && name[1] == ':');
}

// An empty name, or one whose last component is ".", names the folder it is
// in rather than a file there. A directory entry's name is read without the
// separator that ends it; one whose text ends before it (at a NUL) names
// nothing.
static bool NamesNoFile(const char* name) {
  char folder[PATH_BUFFER_SIZE];
  if (engine.memberIsFolder) {
    size_t length = strlen(name);
    if (length == 0 || !IsSeparator(name[length - 1])) return true;
    memcpy(folder, name, length - 1);
    folder[length - 1] = '\0';
    name = folder;
  }
  const char* last = BaseName(name);
  if (IsSeparator(*last)) last++;
  return *last == '\0' || strcmp(last, ".") == 0;
}

bool PrefixTargetFolder(void) {
  char* name = engine.memberName;
  if (HasParentComponent(name)) return SkipMember(SKIP_OUTSIDE_FOLDER);
  if (NamesNoFile(name)) return SkipMember(SKIP_NOT_A_FILE_NAME);
  // A skip once the name has become the target path still names the member.
  char ownName[PATH_BUFFER_SIZE];
  strcpy(ownName, name);
  size_t folderLength = 0;
  if (engine.targetFolder[0] == '\0') {
    if (LeavesCurrentFolder(name)) return SkipMember(SKIP_OUTSIDE_FOLDER);
  } else {
    char path[PATH_BUFFER_SIZE * 2];
    folderLength = strlen(engine.targetFolder);
    memcpy(path, engine.targetFolder, folderLength);
    if (folderLength == 0 || !IsSeparator(path[folderLength - 1])) path[folderLength++] = '\\';
    const char* rest = IsSeparator(name[0]) ? name + 1 : name;
    size_t restLength = strlen(rest);
    // A target path that does not fit is refused like a name that is too long.
    if (folderLength + restLength > MEMBER_NAME_MAX) return SkipMember(SKIP_NAME_TOO_LONG);
    memcpy(path + folderLength, rest, restLength + 1);
    memcpy(name, path, folderLength + restLength + 1);
  }
  for (char* p = name; *p; p++) {
    if (*p == '/') *p = '\\';
  }
  if (!HostUnzipTarget(name, folderLength)) {
    strcpy(name, ownName);
    return SkipMember(SKIP_NAME_TOO_LONG);
  }
  return true;
}

static bool Exists(const char* path, WORD attributes) {
  DOS_FIND found;
  DosSetDta(&found);
  return DosFindFirst(path, attributes) == 0;
}

static bool IsBareDrive(const char* path) { return path[1] == ':' && path[2] == '\0'; }

// How much of the path, up to one of its separators, is folders the last
// target's walk found or made.
static size_t FoldersAlreadyThere(const char* path, const char* end) {
  const char* made = engine.foldersMade;
  size_t there = 0;
  for (size_t i = 0; path + i < end; i++) {
    if (i > 0 && IsSeparator(path[i]) && (made[i] == path[i] || made[i] == '\0')) there = i;
    if (made[i] != path[i]) break;
  }
  return there;
}

// The run remembers every folder it made or found, so the folders of the
// last target are still there for the host layer; a member in the same
// folders needs no walk over them. The same text is the same folders only
// where the text is the host's spelling; any other target walks them all.
void CreateFolders(void) {
  char path[PATH_BUFFER_SIZE];
  strcpy(path, engine.memberName);
  char* end = BaseName(path);
  char* p = IsSeparator(path[0]) ? path + 1 : path;
  bool spelledAsItStands = HostTargetSpelledAsItStands();
  size_t there = spelledAsItStands ? FoldersAlreadyThere(path, end) : 0;
  if (there > 0 && path + there + 1 > p) p = path + there + 1;
  for (; p < end; p++) {
    if (!IsSeparator(*p)) continue;
    char separator = *p;
    *p = '\0';
    if (!Exists(path, DOS_ATTR_HIDDEN | DOS_ATTR_DIRECTORY) && !IsBareDrive(path) && DosMakeDir(path) != 0) {
      if (engineHooks.toShownText) engineHooks.toShownText(path);
      ReportEngineErrorWith(TEXT_CANT_CREATE_FOLDER, path);
    }
    *p = separator;
  }
  size_t folders = spelledAsItStands && end > path && IsSeparator(end[-1]) ? (size_t)(end - 1 - path) : 0;
  memcpy(engine.foldersMade, path, folders);
  engine.foldersMade[folders] = '\0';
}

// A directory entry's target path ends in a separator, so CreateFolders has
// made it too; unless a file of that name was there, which is no folder.
void CreateTargetFolder(void) {
  CreateFolders();
  char path[PATH_BUFFER_SIZE];
  strcpy(path, engine.memberName);
  size_t length = strlen(path);
  if (length > 0 && IsSeparator(path[length - 1])) path[length - 1] = '\0';
  DOS_FIND found;
  DosSetDta(&found);
  bool folder = DosFindFirst(path, DOS_ATTR_HIDDEN | DOS_ATTR_DIRECTORY) == 0 && (found.attribute & DOS_ATTR_DIRECTORY);
  if (folder) return;
  if (engineHooks.toShownText) engineHooks.toShownText(path);
  ReportEngineErrorWith(TEXT_CANT_CREATE_FOLDER, path);
}

bool PrepareTarget(void) {
  if (!PrefixTargetFolder()) return false;
  if (engineHooks.checkInUse && engineHooks.checkInUse(engine.memberName)) return SkipMember(SKIP_IN_USE);
  CreateFolders();
  if (engineHooks.confirmOverwrite && !engineHooks.confirmOverwrite()) return false;
  return true;
}

// Used by the overwrite question.
bool TargetExists(void) { return Exists(engine.memberName, DOS_ATTR_HIDDEN); }
