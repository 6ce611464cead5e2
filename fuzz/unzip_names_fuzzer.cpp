// Names below the unzip folder, through the whole console program
// (console_run.h): members with arbitrary names (any bytes but NUL, flagged
// UTF-8 or not) unzipped into a folder whose name code pages 437 and 1252
// may lack, beside look-alike siblings of the folder and of the members'
// names, some of them handed to the program as further arguments, so that
// the layer has texts to tell apart.
//
// Input: byte 0 chooses: bits 0-2, the folder's name (kFolderNames); bit 3,
// the folder is the first argument, else it is the current folder; bit 4,
// the argument is relative ("../out/NAME" from the current folder); bit 5,
// the folder is there before the run; bit 6, its first sibling is handed out
// as an argument too. Byte 1: the siblings made beforehand, a bit for each
// other name of kFolderNames, each a folder holding a file. Then up to 16
// members, each a flag byte and its name up to the next NUL: bit 0, the name
// is flagged UTF-8; bit 1, deflated; bits 2 and 3, a file is there beforehand
// at the name's look-alike in code page 437, or 1252 (the name with what the
// page lacks put as the page would show it); bit 4, that file is handed out
// as an argument.
//
// The name meant is the member's host name: its stored bytes when flagged
// UTF-8, else those bytes read as code page 437 (by iconv, not by the layer).
// A member lands at its components below the folder, separators '/' and '\'
// alike, empty and "." components left out; a name ending in a separator is
// a directory entry, which lands as a folder, and one made of separators and
// "." only (the unzip folder itself) makes nothing. A member is left out, as
// a line says, when its name is longer than 261 bytes, holds a ".." component,
// names no file (empty, or "." last; for a directory entry, what is before
// its last separator), leaves the current folder (no folder given: a
// separator or a drive first), makes a path longer than 261 bytes, or has a
// component of more than 255 bytes on the host. These are judged where the
// program's text is the stored bytes (not flagged, or ASCII); where it is a
// conversion, the member may land or be left out.
//
// Checked: nothing outside the folder changes (siblings and their files stay
// as they were); in it, every file is one that was there, untouched, or a
// member's at exactly the place its name means, and every folder one that
// was there or one along or at such a place; nothing else is made. A member
// that must land is there (a file, the last of its name that must land or one
// behind it; a folder for a directory entry); a file that must be left out is
// not. The counts agree: the files the walk passed were each written or named
// as left out, the directory entries it passed named as left out where they
// were, and the run ends with status 0 only when nothing was left out. A run
// that ends early does so at a member that may be left out or whose place is
// taken (a file where a folder must be, a folder where the file must be),
// with status 1.
//
// With PACKLY_FUZZ_SHOW set, each run prints its output and what is below
// the run's folder after it.
#include <fcntl.h>
#include <iconv.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "fuzz/console_run.h"
#include "fuzz/fuzz_support.h"
#include "platform/host_text.h"
#include "tests/support/zip_writer.h"

namespace {

// One component each; pairs whose texts meet in a page: 1 and 2, 3, 4 and 5,
// 0 and 7 but for the letter case.
const char* const kFolderNames[8] = {
    "out", "\u0141\u00F3d\u017A", "L\u00F3dz", "\u65E5\u672C", "__", "\u2026\u2026", "\u03A9mega \u2248", "OUT",
};

const size_t kHostNameMax = 255;
const size_t kMostMembers = 16;

enum class Outcome { Lands, LeftOut, Either };

struct Member {
  std::string stored;
  bool utf8 = false;
  bool deflated = false;
  uint8_t flags = 0;
  bool directory = false;          // ends in a separator: a directory entry
  std::string host;                // the name as the host spells it
  std::vector<std::string> place;  // where it lands, below the folder
  Outcome outcome = Outcome::Either;
  std::string content;
};

struct Entry {
  char kind;  // 'f' a regular file, 'd' a folder, '?' anything else
  std::string content;
};
using Tree = std::map<std::string, Entry>;

std::string Shown(const std::string& path) {
  std::string shown;
  for (char c : path) {
    uint8_t b = (uint8_t)c;
    shown += b >= 0x20 && b < 0x7F ? std::string(1, c) : "\\x" + std::string(1, "0123456789ABCDEF"[b >> 4]) +
                                                          std::string(1, "0123456789ABCDEF"[b & 15]);
  }
  return "\"" + shown + "\"";
}

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

std::string Joined(const std::vector<std::string>& parts) {
  std::string path;
  for (const std::string& part : parts) path += (path.empty() ? "" : "/") + part;
  return path;
}

std::vector<std::string> Pieces(const std::string& name) {
  std::vector<std::string> pieces(1);
  for (char c : name) {
    if (IsSeparator(c)) {
      pieces.emplace_back();
    } else {
      pieces.back() += c;
    }
  }
  return pieces;
}

std::vector<std::string> Place(const std::string& host) {
  std::vector<std::string> place;
  for (const std::string& piece : Pieces(host)) {
    if (!piece.empty() && piece != ".") place.push_back(piece);
  }
  return place;
}

std::string FromCodePage437(const std::string& bytes) {
  static iconv_t converter = iconv_open("UTF-8", "IBM437");
  if (converter == (iconv_t)-1) Finding("iconv has no IBM437");
  std::string out(bytes.size() * 3, '\0');
  char* in = const_cast<char*>(bytes.data());
  size_t inLeft = bytes.size(), outLeft = out.size();
  char* at = &out[0];
  iconv(converter, nullptr, nullptr, nullptr, nullptr);
  if (iconv(converter, &in, &inLeft, &at, &outLeft) == (size_t)-1) Finding("iconv failed on a name");
  out.resize(out.size() - outLeft);
  return out;
}

size_t CharacterCount(const std::string& utf8) {
  size_t count = 0;
  for (char c : utf8) count += ((uint8_t)c & 0xC0) != 0x80;
  return count;
}

// A directory entry of separators and "." components only names the unzip
// folder, but for a separator first where the current folder is the folder.
bool NamesTheFolder(const std::string& name, size_t folderLength) {
  if (folderLength == 0 && IsSeparator(name[0])) return false;
  for (const std::string& piece : Pieces(name)) {
    if (!piece.empty() && piece != ".") return false;
  }
  return true;
}

// The rules of the engine's target path, on a name whose program text is
// its stored bytes. `folderLength`: the folder's text with its separator, 0
// for the current folder.
Outcome Judge(const Member& m, size_t folderLength) {
  if (m.stored.size() > MEMBER_NAME_MAX) return Outcome::LeftOut;
  if (m.utf8 && !IsAscii(m.stored)) return Outcome::Either;
  const std::string& name = m.stored;
  if (m.directory && NamesTheFolder(name, folderLength)) return Outcome::Lands;  // at no place: nothing is made
  std::vector<std::string> pieces = Pieces(name);
  for (const std::string& piece : pieces) {
    if (piece == "..") return Outcome::LeftOut;
  }
  std::string named = m.directory ? name.substr(0, name.size() - 1) : name;
  if (named.empty() || Pieces(named).back().empty() || Pieces(named).back() == ".") return Outcome::LeftOut;
  if (folderLength == 0 && (IsSeparator(name[0]) || (name.size() > 1 && name[1] == ':'))) return Outcome::LeftOut;
  size_t rest = name.size() - (IsSeparator(name[0]) ? 1 : 0);
  if (folderLength > 0 && folderLength + rest > MEMBER_NAME_MAX) return Outcome::LeftOut;
  for (const std::string& piece : Pieces(m.host)) {
    if (piece.size() > kHostNameMax) return Outcome::LeftOut;
  }
  return Outcome::Lands;
}

// The name with what `page` lacks put as the page shows it, back in host text.
std::string LookAlike(const std::string& host, CodePage page) {
  std::string bytes;
  Utf8ToCodePage(host, page, &bytes);
  return CodePageToUtf8(bytes, page);
}

void AddEntries(int folder, const std::string& relative, Tree* tree) {
  for (const std::string& name : FolderEntriesOf(folder)) {
    std::string below = relative.empty() ? name : relative + "/" + name;
    struct stat info;
    if (fstatat(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) Finding("cannot look at " + Shown(below));
    int fd = S_ISDIR(info.st_mode) || S_ISREG(info.st_mode)
                 ? openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | (S_ISDIR(info.st_mode) ? O_DIRECTORY : 0))
                 : -1;
    if (S_ISDIR(info.st_mode)) {
      (*tree)[below] = Entry{'d', ""};
      if (fd < 0) Finding("cannot open " + Shown(below));
      AddEntries(fd, below, tree);
    } else if (S_ISREG(info.st_mode)) {
      // Every file the run may make or find is a few bytes long: what is
      // longer is unknown content.
      char content[64];
      ssize_t length = fd < 0 ? -1 : read(fd, content, sizeof content);
      if (length < 0) Finding("cannot read " + Shown(below));
      (*tree)[below] = Entry{'f', std::string(content, (size_t)length)};
    } else {
      (*tree)[below] = Entry{'?', ""};
    }
    if (fd >= 0) close(fd);
  }
}

Tree TreeOf(const std::string& folder) {
  Tree tree;
  int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) Finding("cannot open " + folder);
  AddEntries(fd, "", &tree);
  close(fd);
  return tree;
}

bool MakeFolders(const std::string& base, const std::vector<std::string>& parts, size_t count, Tree* made,
                 const std::string& prefix) {
  std::string path = base, relative = prefix;
  for (size_t i = 0; i < count; i++) {
    path += "/" + parts[i];
    relative += (relative.empty() ? "" : "/") + parts[i];
    auto found = made->find(relative);
    if (found != made->end() && found->second.kind != 'd') return false;
    if (found == made->end()) {
      if (mkdir(path.c_str(), 0755) != 0) Finding("cannot make " + path);
      (*made)[relative] = Entry{'d', ""};
    }
  }
  return true;
}

// What is there before the run, below RunFolder(), and what of it is handed
// out as arguments.
struct Setting {
  std::string folderName;     // below RunFolder()
  bool folderArgument = false;
  std::vector<std::string> arguments;
  Tree before;
};

void PlaceFile(const std::string& base, const std::string& prefix, const std::vector<std::string>& parts,
               const std::string& content, Setting* setting, bool handOut) {
  if (parts.empty()) return;
  for (const std::string& part : parts) {
    if (part == ".." || part.size() > kHostNameMax) return;
  }
  if (!MakeFolders(base, parts, parts.size() - 1, &setting->before, prefix)) return;
  std::string relative = prefix + "/" + Joined(parts);
  if (setting->before.count(relative)) return;
  WriteBytes(base + "/" + Joined(parts), content.data(), content.size());
  setting->before[relative] = Entry{'f', content};
  if (handOut && setting->folderArgument) setting->arguments.push_back(base + "/" + Joined(parts));
}

Setting Arrange(uint8_t choice, uint8_t siblings, const std::vector<Member>& members) {
  Setting setting;
  int index = choice & 7;
  setting.folderName = kFolderNames[index];
  setting.folderArgument = (choice & 8) != 0;
  const std::string& out = RunFolder();
  std::string folder = out + "/" + setting.folderName;
  if (setting.folderArgument) {
    setting.arguments.push_back((choice & 16) ? "../out/" + setting.folderName : folder);
  }
  bool firstSibling = true;
  for (int i = 0; i < 8; i++) {
    if (i == index || !(siblings & (1 << i))) continue;
    std::string sibling = out + "/" + kFolderNames[i];
    if (mkdir(sibling.c_str(), 0755) != 0) Finding("cannot make " + sibling);
    setting.before[kFolderNames[i]] = Entry{'d', ""};
    std::string content = "sibling " + std::to_string(i);
    WriteBytes(sibling + "/keep", content.data(), content.size());
    setting.before[std::string(kFolderNames[i]) + "/keep"] = Entry{'f', content};
    if (firstSibling && (choice & 64) && setting.folderArgument) setting.arguments.push_back(sibling);
    firstSibling = false;
  }
  bool decoys = false;
  for (const Member& m : members) decoys = decoys || (m.flags & 12) != 0;
  if ((choice & 32) || decoys || !setting.folderArgument) {
    if (mkdir(folder.c_str(), 0755) != 0) Finding("cannot make " + folder);
    setting.before[setting.folderName] = Entry{'d', ""};
  }
  for (size_t i = 0; i < members.size(); i++) {
    const Member& m = members[i];
    for (int bit = 2; bit <= 3; bit++) {
      if (!(m.flags & (1 << bit))) continue;
      std::string alike = LookAlike(m.host, bit == 2 ? CodePage::Oem437 : CodePage::Ansi1252);
      PlaceFile(folder, setting.folderName, Place(alike), "decoy " + std::to_string(i) + "." + std::to_string(bit),
                &setting, (m.flags & 16) != 0);
    }
  }
  return setting;
}

std::vector<Member> ReadMembers(const uint8_t* data, size_t size) {
  std::vector<Member> members;
  size_t at = 0;
  while (at < size && members.size() < kMostMembers) {
    Member m;
    m.flags = data[at++];
    m.utf8 = (m.flags & 1) != 0;
    m.deflated = (m.flags & 2) != 0;
    while (at < size && data[at] != 0) m.stored += (char)data[at++];
    at++;
    m.directory = !m.stored.empty() && IsSeparator(m.stored.back());
    m.host = m.utf8 ? m.stored : FromCodePage437(m.stored);
    m.place = Place(m.host);
    m.content = "member " + std::to_string(members.size());
    members.push_back(m);
  }
  return members;
}

Bytes Container(const std::vector<Member>& members) {
  ZipWriter zip;
  for (const Member& m : members) {
    // A folder's entry is stored without data, as every archiver writes it:
    // the walk takes the next record to follow its name.
    ZipMember member = m.directory ? StoredMember(m.stored, "")
                       : m.deflated ? DeflatedMember(m.stored, m.content) : StoredMember(m.stored, m.content);
    if (m.utf8) member.flags |= 0x800;
    zip.Add(member);
  }
  std::string archive = zip.Finish();
  size_t recordOffset;
  Bytes container(StubStart(&recordOffset));
  RecordFields fields;
  fields.zip_start = (uint32_t)container.size();
  FillHeaderRecord(fields, recordOffset, &container);
  container.insert(container.end(), archive.begin(), archive.end());
  return container;
}

// What a member adds to the engine's counts when the walk passes it: a file
// is written or left out, a directory entry left out or not counted.
struct Counted {
  uint32_t written, leftOut;
};

std::vector<Counted> WaysToCount(const Member& m) {
  std::vector<Counted> ways;
  if (m.outcome != Outcome::LeftOut) ways.push_back(Counted{m.directory ? 0u : 1u, 0});
  if (m.outcome != Outcome::Lands) ways.push_back(Counted{0, 1});
  return ways;
}

// A place is taken when a file lies where one of its folders must be, or a
// folder where its file must be.
bool PlaceTaken(const Setting& setting, const Member& m, const Tree& after) {
  std::string path = setting.folderName;
  for (size_t i = 0; i < m.place.size(); i++) {
    path += "/" + m.place[i];
    auto found = after.find(path);
    if (found == after.end()) return false;
    bool folderMeant = m.directory || i + 1 < m.place.size();
    if (folderMeant != (found->second.kind == 'd')) return true;
  }
  return false;
}

// Whether the run may have ended at `m`, and if not, why.
std::string WhyNotTheEnd(const Setting& setting, const Member& m, const Tree& after) {
  if (m.outcome == Outcome::LeftOut) return "member " + Shown(m.stored) + " ended the run instead of being left out";
  if (m.outcome == Outcome::Lands && !PlaceTaken(setting, m, after)) {
    return "member " + Shown(m.stored) + " ended the run though its place was free";
  }
  return "";
}

// The members the walk passed: all of them when it met the end record, else
// those before the one at which the run ended. Which one that was is told by
// the counts: the fewest members whose ways to count can give them, and at
// which the run may have ended.
struct Walked {
  std::vector<const Member*> passed;
};

Walked WhatWasWalked(const Setting& setting, const std::vector<Member>& members, const ConsoleRun& run,
                     const Tree& after) {
  // reach[w][l]: the first members can be counted as w written and l left out.
  const size_t most = kMostMembers + 1;
  std::vector<std::vector<bool>> reach(most, std::vector<bool>(most, false));
  reach[0][0] = true;
  std::string why = "the counts fit no run over the members";
  size_t k = 0;
  for (;; k++) {
    bool fits = run.extracted < most && run.skipped < most && reach[run.extracted][run.skipped];
    if (fits && run.walkedToTheEnd && k == members.size()) break;
    if (fits && !run.walkedToTheEnd && k < members.size()) {
      std::string notTheEnd = WhyNotTheEnd(setting, members[k], after);
      if (notTheEnd.empty()) break;
      why = notTheEnd;
    }
    if (k == members.size()) {
      Finding(why + " (" + std::to_string(run.extracted) + " written, " + std::to_string(run.skipped) +
              " left out):\n" + run.text);
    }
    std::vector<std::vector<bool>> next(most, std::vector<bool>(most, false));
    for (const Counted& way : WaysToCount(members[k])) {
      for (size_t w = 0; w + way.written < most; w++) {
        for (size_t l = 0; l + way.leftOut < most; l++) {
          if (reach[w][l]) next[w + way.written][l + way.leftOut] = true;
        }
      }
    }
    reach = next;
  }
  Walked walked;
  for (size_t i = 0; i < k; i++) walked.passed.push_back(&members[i]);
  return walked;
}

// Outside the folder everything is as it was.
void CheckOutside(const Setting& setting, const Tree& after) {
  const std::string& folder = setting.folderName;
  auto inside = [&](const std::string& path) {
    return path == folder || path.compare(0, folder.size() + 1, folder + "/") == 0;
  };
  for (const auto& [path, entry] : setting.before) {
    if (inside(path)) continue;
    auto found = after.find(path);
    if (found == after.end() || found->second.kind != entry.kind || found->second.content != entry.content) {
      Finding("outside the folder, " + Shown(path) + " was changed");
    }
  }
  for (const auto& [path, entry] : after) {
    if (!inside(path) && !setting.before.count(path)) Finding("outside the folder, " + Shown(path) + " was made");
  }
}

const Member* MemberOf(const std::vector<Member>& members, const std::string& content) {
  for (const Member& m : members) {
    if (m.content == content) return &m;
  }
  return nullptr;
}

// Along the place of a file that may land, or along or at a directory
// entry's: one left out makes no folder.
bool AlongAPlace(const std::vector<Member>& members, const std::string& relative) {
  for (const Member& m : members) {
    if (m.outcome == Outcome::LeftOut) continue;
    std::string path;
    for (size_t i = 0; i + (m.directory ? 0 : 1) < m.place.size(); i++) {
      path += (i ? "/" : "") + m.place[i];
      if (path == relative) return true;
    }
  }
  return false;
}

// In the folder, each entry is one that was there or a member's, exactly
// where its name means.
void CheckInside(const Setting& setting, const std::vector<Member>& members, const Tree& after) {
  std::string prefix = setting.folderName + "/";
  for (const auto& [path, entry] : after) {
    if (path.compare(0, prefix.size(), prefix) != 0) continue;
    std::string relative = path.substr(prefix.size());
    auto before = setting.before.find(path);
    if (entry.kind == '?') Finding("something other than a file or a folder was made at " + Shown(relative));
    if (entry.kind == 'd') {
      if (before == setting.before.end() && !AlongAPlace(members, relative)) {
        Finding("a folder no member's name leads through was made: " + Shown(relative));
      }
      continue;
    }
    if (before != setting.before.end() && before->second.kind == 'f' && before->second.content == entry.content) continue;
    const Member* m = MemberOf(members, entry.content);
    if (m == nullptr) Finding("a file of unknown content at " + Shown(relative));
    if (Joined(m->place) != relative) {
      Finding("member " + Shown(m->stored) + " landed at " + Shown(relative) + ", its name means " +
              Shown(Joined(m->place)));
    }
    if (m->outcome == Outcome::LeftOut) Finding("member " + Shown(m->stored) + " was unzipped though it must be left out");
  }
  for (const auto& [path, entry] : setting.before) {
    if (path.compare(0, prefix.size(), prefix) == 0 && entry.kind == 'f' && !after.count(path)) {
      Finding("a file that was in the folder is gone: " + Shown(path));
    }
  }
}

// Where a member that must land does not, the run must have said so: the
// last file of each place that must land is there, or one behind it; a
// directory entry's folder is there.
void CheckLanded(const Setting& setting, const Walked& walked, const Tree& after) {
  std::map<std::string, size_t> last;
  for (size_t i = 0; i < walked.passed.size(); i++) {
    const Member& m = *walked.passed[i];
    if (m.outcome != Outcome::Lands) continue;
    if (!m.directory) {
      last[Joined(m.place)] = i;
      continue;
    }
    if (m.place.empty()) continue;
    auto found = after.find(setting.folderName + "/" + Joined(m.place));
    if (found == after.end() || found->second.kind != 'd') Finding("directory entry " + Shown(m.stored) + " made no folder");
  }
  for (const auto& [place, index] : last) {
    auto found = after.find(setting.folderName + "/" + place);
    if (found == after.end() || found->second.kind != 'f') {
      Finding("member " + Shown(walked.passed[index]->stored) + " was not unzipped");
    }
    bool behind = false;
    for (size_t i = index; i < walked.passed.size(); i++) behind = behind || walked.passed[i]->content == found->second.content;
    if (!behind) Finding("at " + Shown(place) + " is not the last member of that name: " + Shown(found->second.content));
  }
}

// The run ends with status 0 only when nothing was left out; one that ended
// early, with status 1.
void CheckStatus(const ConsoleRun& run) {
  int meant = !run.walkedToTheEnd || run.skipped > 0 ? 1 : 0;
  if (run.status != meant) {
    Finding("status " + std::to_string(run.status) + " after " + std::to_string(run.skipped) + " left out" +
            (run.walkedToTheEnd ? "" : " and an early end") + ":\n" + run.text);
  }
}

}  // namespace

extern "C" {

int LLVMFuzzerInitialize(int* argc, char*** argv) {
  StartConsoleRuns(argc, argv);
  return 0;
}

int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return -1;
  uint8_t choice = data[0];
  std::vector<Member> members = ReadMembers(data + 2, size - 2);
  Setting setting = Arrange(choice, data[1], members);
  // The folder's text as the program holds it: one OEM byte a character
  // (handed out first, it needs no number), and its separator.
  size_t folderLength = setting.folderArgument ? CharacterCount(setting.arguments[0]) + 1 : 0;
  for (Member& m : members) m.outcome = Judge(m, folderLength);
  std::string folder = RunFolder() + "/" + setting.folderName;
  ConsoleRun run = setting.folderArgument ? RunConsoleWith(Container(members), setting.arguments, EmptyCurrentFolder())
                                          : RunConsoleWith(Container(members), {}, folder);
  Tree after = TreeOf(RunFolder());
  if (getenv("PACKLY_FUZZ_SHOW")) {
    fprintf(stderr, "%s--- status %d, %u written, %u left out; below the run's folder:\n", run.text.c_str(), run.status,
            run.extracted, run.skipped);
    for (const auto& [path, entry] : after) fprintf(stderr, "%c %s %s\n", entry.kind, Shown(path).c_str(), entry.content.c_str());
  }
  CheckOutside(setting, after);
  CheckInside(setting, members, after);
  Walked walked = WhatWasWalked(setting, members, run, after);
  CheckLanded(setting, walked, after);
  CheckStatus(run);
  EmptyRunFolder();
  return 0;
}

}  // extern "C"
