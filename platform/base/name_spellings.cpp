#include "platform/base/name_spellings.h"

#include <climits>
#include <cstdint>
#include <map>

#include "platform/base/host_folders.h"
#include "platform/exact_names.h"
#include "platform/host_path.h"

namespace {

// A text as characters: its UTF-8, and where each character ends in it.
struct Characters {
  std::string utf8;
  std::vector<uint32_t> ends;

  size_t size() const { return ends.size(); }
  size_t Offset(size_t count) const { return count == 0 ? 0 : ends[count - 1]; }
  void Append(const std::string& character) {
    utf8 += character;
    ends.push_back(static_cast<uint32_t>(utf8.size()));
  }
};

struct Entry {
  std::string spelling;
  bool self = false;
  bool refused = false;
};

// The member being unzipped and the target path the engine built for it.
struct Target {
  bool known = false;
  std::string oemPath;
  Characters characters;        // the path decoded, one a byte
  size_t folderLength = 0;
  HostSpelling folder;          // the folder part, as it was meant when the target was named
  Characters memberCharacters;  // the name part as the host spells it
  std::string hostFolder;
  std::string absoluteFolder;
  ShownTarget shown;
};

struct Spellings {
  std::map<std::string, Entry> entries;  // by the text's characters, backslashes as slashes
  std::string memberOem;
  Characters memberCharacters;
  Target target;
};

Spellings& State() {
  static Spellings state;
  return state;
}

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

// Every path the program hands to the host passes here, so each page's
// bytes are decoded once.
const std::vector<std::string>& ByteCharacters(CodePage page) {
  static const auto table = [](CodePage p) {
    std::vector<std::string> characters;
    for (int b = 0; b < 256; ++b) characters.push_back(CodePageToUtf8(std::string(1, static_cast<char>(b)), p));
    return characters;
  };
  static const std::vector<std::string> oem = table(CodePage::Oem437);
  static const std::vector<std::string> ansi = table(CodePage::Ansi1252);
  return page == CodePage::Oem437 ? oem : ansi;
}

Characters Decode(const std::string& bytes, CodePage page) {
  const std::vector<std::string>& table = ByteCharacters(page);
  Characters characters;
  characters.ends.reserve(bytes.size());
  for (char b : bytes) characters.Append(table[static_cast<uint8_t>(b)]);
  return characters;
}

Characters FromUtf8(const std::string& utf8) {
  Characters characters;
  for (const std::string& character : Utf8Characters(utf8)) characters.Append(character);
  return characters;
}

std::string Join(const Characters& characters, size_t from, size_t to) {
  if (to > characters.size()) to = characters.size();
  if (from >= to) return std::string();
  size_t start = characters.Offset(from);
  return characters.utf8.substr(start, characters.Offset(to) - start);
}

// Either separator parts a path, so texts are compared with slashes only.
std::string WithSlashes(std::string text) {
  for (char& c : text) {
    if (c == '\\') c = '/';
  }
  return text;
}

std::string Key(const Characters& characters, size_t count) { return WithSlashes(Join(characters, 0, count)); }

bool SameUpTo(const Characters& a, const Characters& b, size_t count) {
  size_t length = a.Offset(count);
  if (b.Offset(count) != length) return false;
  for (size_t i = 0; i < length; ++i) {
    char x = a.utf8[i], y = b.utf8[i];
    if (x != y && !(IsSeparator(x) && IsSeparator(y))) return false;
  }
  return true;
}

// The lengths of the text's prefixes that end at a separator, and its whole
// length, from the longest.
std::vector<size_t> Boundaries(const std::string& bytes) {
  std::vector<size_t> ends;
  if (!bytes.empty()) ends.push_back(bytes.size());
  for (size_t i = bytes.size(); i-- > 1;) {
    if (IsSeparator(bytes[i])) ends.push_back(i);
  }
  return ends;
}

enum class Source { Host, Program };

void Note(const std::string& key, const std::string& spelling, bool self, bool refused, Source source) {
  std::map<std::string, Entry>& entries = State().entries;
  auto found = entries.find(key);
  if (found == entries.end()) {
    entries[key] = Entry{spelling, self, refused};
  } else if (source == Source::Host) {
    if (WithSlashes(found->second.spelling) != WithSlashes(spelling)) found->second.refused = true;
    found->second.self = found->second.self || self;
  } else {
    found->second = Entry{spelling, self, refused};
  }
}

// Host text is noted for `bytes` and each of its folder prefixes, also where
// the page held it exactly, so that a second spelling of the same text shows.
void RememberHostText(const std::string& bytes, CodePage page, const Characters& spelling, bool self) {
  Characters decoded = Decode(bytes, page);
  for (size_t end : Boundaries(bytes)) {
    Note(Key(decoded, end), Join(spelling, 0, end), self && end == bytes.size(), false, Source::Host);
  }
}

// A path that reaches into the member's name, along the target path.
bool AlongTarget(const Characters& decoded, HostSpelling* spelling) {
  const Target& target = State().target;
  size_t length = decoded.size();
  if (!target.known || length <= target.folderLength || length > target.characters.size()) return false;
  if (!SameUpTo(decoded, target.characters, length)) return false;
  if (length < target.characters.size() && !IsSeparator(target.oemPath[length])) return false;
  spelling->refused = target.folder.refused;
  spelling->known = length;
  spelling->text = target.folder.text + Join(target.memberCharacters, 0, length - target.folderLength);
  return true;
}

// The longest remembered prefix gives the spelling; a shorter one that two
// host texts share makes the text ambiguous all the same.
HostSpelling Resolve(const std::string& bytes, CodePage page) {
  Characters decoded = Decode(bytes, page);
  HostSpelling spelling;
  if (AlongTarget(decoded, &spelling)) return spelling;
  const std::map<std::string, Entry>& entries = State().entries;
  bool found = false;
  for (size_t end : Boundaries(bytes)) {
    auto entry = entries.find(Key(decoded, end));
    if (entry == entries.end()) continue;
    spelling.refused = spelling.refused || entry->second.refused;
    if (found) continue;
    found = true;
    spelling.self = entry->second.self && end == bytes.size();
    spelling.known = end;
    spelling.text = entry->second.spelling + Join(decoded, end, decoded.size());
  }
  if (!found) spelling.text = Join(decoded, 0, decoded.size());
  return spelling;
}

// A conversion by the program passes on what each prefix of its source
// stood for where it changed characters; where it did not, the result's own
// characters say it, and whatever was noted for them before is dropped.
void RememberConversion(const std::string& source, CodePage from, const std::string& bytes, CodePage to) {
  Characters decoded = Decode(bytes, to);
  for (size_t end : Boundaries(bytes)) {
    HostSpelling meant = Resolve(source.substr(0, end), from);
    std::string key = Key(decoded, end);
    if (!meant.refused && !meant.self && Join(decoded, 0, end) == meant.text) {
      State().entries.erase(key);
    } else {
      Note(key, meant.text, meant.self, meant.refused, Source::Program);
    }
  }
}

std::string InPage(const std::string& utf8, CodePage page) {
  std::string bytes;
  Utf8ToCodePage(utf8, page, &bytes);
  return bytes;
}

}  // namespace

std::string HandOutHostText(const std::string& hostText, CodePage page, size_t limit, bool self) {
  Characters characters = FromUtf8(hostText);
  if (characters.size() > limit) characters = FromUtf8(Join(characters, 0, limit));
  std::string bytes = InPage(characters.utf8, page);
  RememberHostText(bytes, page, characters, self);
  return bytes;
}

HostSpelling SpellingOf(const std::string& programText, CodePage page) { return Resolve(programText, page); }

std::string ConvertProgramText(const std::string& text, CodePage from, CodePage to) {
  HostSpelling spelling = Resolve(text, from);
  Characters characters = FromUtf8(spelling.text);
  // A spelling always has one character for each byte of the text.
  if (characters.size() != text.size()) characters = Decode(text, from);
  std::string bytes = InPage(characters.utf8, to);
  RememberConversion(text, from, bytes, to);
  return bytes;
}

bool UnzipFolder(std::string* hostFolder, std::string* absoluteFolder) {
  const Target& target = State().target;
  if (!target.known || target.folder.refused) return false;
  *hostFolder = target.hostFolder;
  *absoluteFolder = target.absoluteFolder;
  return true;
}

const ShownTarget* CurrentShownTarget() {
  const Target& target = State().target;
  return target.known ? &target.shown : nullptr;
}

void ForgetSpellings() { State() = Spellings(); }

void HostMemberName(char* name, bool utf8) {
  Spellings& state = State();
  std::string stored = name;
  if (utf8) {
    state.memberCharacters = FromUtf8(stored);
    std::string oem = InPage(stored, CodePage::Oem437);
    oem.copy(name, oem.size());
    name[oem.size()] = '\0';
    state.memberOem = oem;
  } else {
    state.memberCharacters = Decode(stored, CodePage::Oem437);
    state.memberOem = stored;
  }
}

// Each name along the member's path within the host's longest, in the
// bytes the host spells it with.
static bool NamesFitTheHost(const std::string& spelled) {
  size_t length = 0;
  for (char c : spelled) {
    length = IsSeparator(c) ? 0 : length + 1;
    if (length > NAME_MAX) return false;
  }
  return true;
}

bool HostUnzipTarget(const char* targetPath, size_t folderLength) {
  Spellings& state = State();
  Target& target = state.target;
  target.known = false;
  std::string path = targetPath;
  if (folderLength > path.size()) return true;
  std::string name = state.memberOem;
  Characters characters = state.memberCharacters;
  for (char& c : name) {
    if (c == '/') c = '\\';
  }
  std::string tail = path.substr(folderLength);
  for (char& c : tail) {
    if (c == '/') c = '\\';
  }
  size_t first = 0;
  if (tail != name && !name.empty() && IsSeparator(name[0]) && tail == name.substr(1)) {
    name.erase(0, 1);
    first = 1;
  }
  if (tail != name) return true;
  // The engine wrote the name's separators as backslashes; so does its spelling.
  Characters spelled;
  for (size_t i = 0; i + first < characters.size(); ++i) {
    bool separator = IsSeparator(path[folderLength + i]);
    spelled.Append(separator ? path.substr(folderLength + i, 1) : Join(characters, i + first, i + first + 1));
  }
  characters = spelled;
  target.oemPath = path;
  target.characters = Decode(path, CodePage::Oem437);
  target.folderLength = folderLength;
  target.memberCharacters = characters;
  target.folder = Resolve(path.substr(0, folderLength), CodePage::Oem437);
  target.hostFolder.clear();
  if (folderLength > 0 && !HostPathFromDosUtf8(target.folder.text, &target.hostFolder)) target.folder.refused = true;
  // Made absolute by the current folder the run knows: one look at the host per run, not per member.
  std::string folder = target.hostFolder.empty() ? std::string(".") : target.hostFolder;
  if (folder[0] != '/' && !HostCurrentFolder().empty()) folder = HostCurrentFolder() + "/" + folder;
  target.absoluteFolder = HostAbsolutePath(folder);
  target.shown.oemPath = target.oemPath;
  target.shown.folderLength = target.folderLength;
  target.shown.memberCharacters.clear();
  for (size_t i = 0; i < target.memberCharacters.size(); ++i) {
    target.shown.memberCharacters.push_back(Join(target.memberCharacters, i, i + 1));
  }
  target.known = true;
  return NamesFitTheHost(characters.utf8);
}

std::string OemTextFromHost(const char* hostText) {
  return HandOutHostText(hostText != nullptr ? hostText : "", CodePage::Oem437);
}
