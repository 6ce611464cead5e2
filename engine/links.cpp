// Symbolic links. A link member's data is its target's text. The walk reads
// and checks it where the member stands (a target that may leave the unzip
// folder, or that names nothing, is skipped and named), and the link is
// made once every other member is written, so that no member of the archive
// is written through it.
#include <cstring>

#include "engine/crc32.h"
#include "engine/engine.h"
#include "engine/zip_records.h"
#include "platform/dos.h"

static uint8_t linkTarget[LINK_TARGET_MAX];

bool IsLinkMember(void) {
  const MemberExtras& extras = engine.memberExtras;
  return extras.hasUnixMode && (extras.unixMode & UNIX_TYPE_MASK) == UNIX_SYMBOLIC_LINK;
}

// The folders above the member, as its name has them.
static int FoldersAbove(const char* name) {
  int folders = -1;
  const char* component = name;
  for (const char* p = name;; p++) {
    if (*p != '\0' && !IsSeparator(*p)) continue;
    size_t length = (size_t)(p - component);
    if (length > 0 && !(length == 1 && component[0] == '.')) folders++;
    if (*p == '\0') return folders;
    component = p + 1;
  }
}

// A ".." after a name could climb out of a link that name turns out to be,
// however the text reads, so only leading ones are taken, and never past the
// unzip folder.
LinkTargetCheck CheckLinkTarget(const char* linkName, const uint8_t* target, uint16_t length) {
  if (length == 0 || memchr(target, '\0', length) != nullptr) return LINK_TARGET_NONE;
  if (target[0] == '/') return LINK_TARGET_OUTSIDE;
  int above = FoldersAbove(linkName);
  bool named = false;
  size_t start = 0;
  for (size_t i = 0; i <= length; i++) {
    if (i < length && target[i] != '/') continue;
    size_t size = i - start;
    const uint8_t* component = target + start;
    if (size == 2 && component[0] == '.' && component[1] == '.') {
      if (named || --above < 0) return LINK_TARGET_OUTSIDE;
    } else if (size > 0 && !(size == 1 && component[0] == '.')) {
      named = true;
    }
    start = i + 1;
  }
  return LINK_TARGET_INSIDE;
}

// The member's data into linkTarget, its CRC compared as a file's is; false
// when it is longer than a target can be. Data that goes on past the size
// the header gives is damage, as it is for a file.
static bool ReadLinkTarget(uint16_t* length) {
  LocalHeader& header = engine.localHeader;
  if (header.uncompressed_size > LINK_TARGET_MAX) return false;
  engine.inputLeft = 0;
  switch (header.method) {
    case ZIP_METHOD_STORED:
      if (header.compressed_size > header.uncompressed_size) ReportEngineError(TEXT_ARCHIVE_DAMAGED);
      *length = (uint16_t)header.compressed_size;
      if (_lread(engine.selfFile, linkTarget, *length) != *length) ReportReadError();
      header.compressed_size = 0;
      break;
    case ZIP_METHOD_DEFLATED:
      engine.outputPtr = linkTarget;
      engine.memoryEnd = linkTarget + header.uncompressed_size;
      engine.memoryOverflow = false;
      engine.memoryMode = true;
      Inflate();
      engine.memoryMode = false;
      if (engine.memoryOverflow) ReportEngineError(TEXT_ARCHIVE_DAMAGED);
      *length = (uint16_t)(engine.outputPtr - linkTarget);
      break;
    default:
      ReportEngineError(TEXT_UNSUPPORTED_METHOD);
  }
  crcRegister = 0xFFFFFFFFu;
  UpdateCrc(linkTarget, *length);
  if (~crcRegister != header.crc32) ReportBadCrc(~crcRegister);
  return true;
}

void UnzipLinkEntry(const char* storedName, bool utf8) {
  char ownName[PATH_BUFFER_SIZE];
  strcpy(ownName, engine.memberName);
  if (!PrefixTargetFolder()) return;
  if (engineHooks.outputNamed) engineHooks.outputNamed();
  uint16_t length = 0;
  LinkTargetCheck check = ReadLinkTarget(&length) ? CheckLinkTarget(storedName, linkTarget, length) : LINK_TARGET_NONE;
  if (check == LINK_TARGET_INSIDE) {
    NotePending(PENDING_LINK, storedName, utf8, linkTarget, length);
    return;
  }
  // Named as the member, as the other skip lines name it.
  strcpy(engine.memberName, ownName);
  SkipMember(check == LINK_TARGET_OUTSIDE ? SKIP_LINK_OUTSIDE : SKIP_NOT_A_LINK);
}

// Made as a file would be: its line or status, and counted.
static void MakeLink(const PendingEntry* entry) {
  if (engineHooks.outputNamed) engineHooks.outputNamed();
  if (DosMakeLink(engine.memberName, (const char*)entry->data, entry->dataLength) != 0) {
    ReportEngineError(TEXT_CANT_CREATE_FILE);
  }
  if (engineHooks.showStatus) engineHooks.showStatus();
  engine.filesExtracted++;
  if (engineHooks.memberDone) engineHooks.memberDone();
}

// Each link goes through the member's steps again where it is made: the
// target path, the in-use check, its folders, the overwrite question.
void MakePendingLinks(void) {
  RewindPending();
  for (const PendingEntry* entry = NextPending(); entry != nullptr; entry = NextPending()) {
    if (entry->kind != PENDING_LINK) continue;
    RenameMember(entry);
    if (PrepareTarget()) MakeLink(entry);
  }
}
