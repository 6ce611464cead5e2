// Directory entries. Each makes its folder below the unzip folder, by the
// rules of a member's folders, when the walk meets it; the folder's time and
// mode wait for the end of the run, when nothing more is written below it.
#include <cstring>

#include "engine/engine.h"
#include "engine/little_endian.h"
#include "engine/zip_records.h"
#include "platform/dos.h"

// What an entry keeps for the end of the run: flags, the UTC time (low and
// high 32 bits), the DOS time and date, the Unix mode.
#define FOLDER_FLAGS 0
#define FOLDER_UTC_LOW 1
#define FOLDER_UTC_HIGH 5
#define FOLDER_DOS_TIME 9
#define FOLDER_DOS_DATE 11
#define FOLDER_MODE 13
#define FOLDER_DATA_SIZE 15
#define FOLDER_HAS_UTC_TIME 0x01
#define FOLDER_HAS_MODE 0x02

static void KeptOfFolder(uint8_t* data) {
  const MemberExtras& extras = engine.memberExtras;
  bool folderMode = extras.hasUnixMode && (extras.unixMode & UNIX_TYPE_MASK) == UNIX_DIRECTORY;
  data[FOLDER_FLAGS] = (uint8_t)((extras.hasUtcTime ? FOLDER_HAS_UTC_TIME : 0) | (folderMode ? FOLDER_HAS_MODE : 0));
  WriteLe32(data + FOLDER_UTC_LOW, (uint32_t)extras.utcTime);
  WriteLe32(data + FOLDER_UTC_HIGH, (uint32_t)((uint64_t)extras.utcTime >> 32));
  WriteLe16(data + FOLDER_DOS_TIME, engine.localHeader.mod_time);
  WriteLe16(data + FOLDER_DOS_DATE, engine.localHeader.mod_date);
  WriteLe16(data + FOLDER_MODE, extras.unixMode);
}

// An entry such as "./" names the unzip folder itself, which the run makes
// for its members anyway: there is nothing to make, nor a time to set. At
// the console without a folder, "/" is the root and leaves the current one.
static bool NamesTheUnzipFolder(const char* name) {
  if (engine.targetFolder[0] == '\0' && IsSeparator(name[0])) return false;
  for (const char* p = name; *p; p++) {
    bool dot = *p == '.' && (p == name || IsSeparator(p[-1])) && (p[1] == '\0' || IsSeparator(p[1]));
    if (!dot && !IsSeparator(*p)) return false;
  }
  return true;
}

void UnzipFolderEntry(const char* storedName, bool utf8) {
  if (NamesTheUnzipFolder(engine.memberName)) return;
  if (!PrefixTargetFolder()) return;
  CreateTargetFolder();
  uint8_t data[FOLDER_DATA_SIZE];
  KeptOfFolder(data);
  NotePending(PENDING_FOLDER, storedName, utf8, data, sizeof data);
}

// The folder an entry names, without the separator that ends it.
static void EntryFolder(char* path) {
  strcpy(path, engine.memberName);
  size_t length = strlen(path);
  if (length > 0 && IsSeparator(path[length - 1])) path[length - 1] = '\0';
}

// The results are not examined, as for a file's time.
static void SetFolderTime(const uint8_t* data) {
  char path[PATH_BUFFER_SIZE];
  EntryFolder(path);
  if (data[FOLDER_FLAGS] & FOLDER_HAS_UTC_TIME) {
    uint64_t seconds = (uint64_t)ReadLe32(data + FOLDER_UTC_HIGH) << 32 | ReadLe32(data + FOLDER_UTC_LOW);
    DosSetFolderTimeUtc(path, (int64_t)seconds);
  } else {
    DosSetFolderTime(path, ReadLe16(data + FOLDER_DOS_TIME), ReadLe16(data + FOLDER_DOS_DATE));
  }
}

static void SetFolderMode(const uint8_t* data) {
  char path[PATH_BUFFER_SIZE];
  EntryFolder(path);
  if (data[FOLDER_FLAGS] & FOLDER_HAS_MODE) DosSetFolderMode(path, ReadLe16(data + FOLDER_MODE));
}

// How many folders deep an entry's name lies.
static int FolderDepth(const char* storedName) {
  int depth = 0;
  for (const char* p = storedName; *p != '\0'; p++) {
    if (IsSeparator(*p) && p[1] != '\0') depth++;
  }
  return depth;
}

// Every time first, while each folder still has the mode it was made with;
// then the modes, deepest first, since a folder's own mode may take away the
// search its owner needs to reach the folders below it.
void SetFolderEntries(void) {
  int deepest = -1;
  RewindPending();
  for (const PendingEntry* entry = NextPending(); entry != nullptr; entry = NextPending()) {
    if (entry->kind != PENDING_FOLDER) continue;
    int depth = FolderDepth(entry->storedName);
    if (depth > deepest) deepest = depth;
    RenameMember(entry);
    if (PrefixTargetFolder()) SetFolderTime(entry->data);
  }
  for (int depth = deepest; depth >= 0; depth--) {
    RewindPending();
    for (const PendingEntry* entry = NextPending(); entry != nullptr; entry = NextPending()) {
      if (entry->kind != PENDING_FOLDER || FolderDepth(entry->storedName) != depth) continue;
      RenameMember(entry);
      if (PrefixTargetFolder()) SetFolderMode(entry->data);
    }
  }
}
