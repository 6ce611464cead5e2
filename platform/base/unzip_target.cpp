/*
 * Keeps one process-wide record of the bound unzip folder, the current member and that member's
 * target path, and turns program texts into host names by comparing them with it component by
 * component. In a run, HostMemberName has to come before HostUnzipTarget, which sets the target
 * only when the path is the folder followed by that member's name. MatchUnzipPath then answers
 * from the target's cached prefixes where it can, and otherwise matches afresh. The KnownName
 * lists are made on demand from the same record and kept until it is marked as changed.
 */
#include "platform/base/unzip_target.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <sys/stat.h>

#include "platform/base/code_pages.h"
#include "platform/base/host_folders.h"
#include "platform/base/host_names.h"
#include "platform/base/host_self.h"
#include "platform/base/name_book.h"
#include "platform/base/unzip_folder.h"
#include "platform/exact_names.h"
#include "platform/host_path.h"

namespace {

// The answers for the target path's own prefixes, by their component
// count: the engine asks for each folder along it, and for the file, several
// times per member; those of the folder's part hold for every member.
struct KnownPrefix {
  // `known` says the question was asked, `named` that it got a name, so a refusal is remembered as
  // well.
  bool known = false;
  bool named = false;
  HostName name;
};

// A path the program named, component by component with the host's name for
// each.
struct BoundPath {
  // Stays false when the text gives no host path, even though the other fields are filled in by
  // then.
  bool set = false;
  CodePage page = CodePage::Oem437;
  std::string text;  // as the program named it
  char drive = 0;
  bool absolute = false;
  // Runs in parallel with `hosts`: a component that matches texts[i] takes hosts[i], so both need
  // the same length.
  std::vector<std::string> texts;
  std::vector<std::string> hosts;
  std::string hostPath;      // as the host is asked for it
  std::string absolutePath;  // made absolute when bound
  // Entry n - 1 answers for the first n components. They are kept here and not in Target so that
  // they outlast each member; a new binding replaces them.
  std::vector<KnownPrefix> prefixes;  // by component count, up to the folder's
};

// Both names are the same member: `host` in UTF-8, `oem` in page 437. HostMemberName derives
// whichever one the archive did not give.
struct Member {
  bool known = false;
  std::string oem;   // as the program holds it
  std::string host;  // as stored
};

// `texts` and `hosts` start below the folder, while `parsed` and `prefixes` count from the start
// of the whole path. With f folder components, component i of the path is therefore hosts[i - f].
struct Target {
  bool set = false;  // the engine's path matched the folder and the member
  std::string oem;   // the whole path
  // Translated byte for byte, so it is as long as `oem` and the spans in `parsed` fit both.
  std::string ansi;  // as OemToAnsi gives it
  PathText parsed;   // of the whole path
  std::vector<std::string> texts;  // below the folder, OEM
  std::vector<std::string> hosts;
  std::vector<KnownPrefix> prefixes;
};

struct UnzipState {
  BoundPath folder;
  Member member;
  Target target;
  bool runActive = false;
  uint64_t runNumber = 0;
  // The names known, by page: the member's and its target's, made for each
  // member; the unzip folder's and the program's own, made again only when
  // they change.
  bool knownMade[2] = {false, false};
  // Index 0 is page 437, index 1 the other page.
  std::vector<KnownName> known[2];
  bool lastingMade[2] = {false, false};
  // How many own path texts the lasting list was made from; another count means it has to be made
  // again.
  size_t lastingOwnTexts[2] = {0, 0};
  std::vector<KnownName> lasting[2];
};

// Made on the first call and not destroyed, so code that runs while the process exits can still
// reach it.
UnzipState& State() {
  static auto* state = new UnzipState;
  return *state;
}

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

// Compares byte with byte through MayBecome, so texts of different lengths do not match. `from` is
// the side that was converted, and the order of the arguments matters.
bool MayHaveBecome(const std::string& from, CodePage p, const std::string& text, CodePage q) {
  if (from.size() != text.size()) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    if (!MayBecome(p, static_cast<uint8_t>(from[i]), q, static_cast<uint8_t>(text[i]))) return false;
  }
  return true;
}

// A root folder adds nothing of its own, so "/" with "a" gives "/a" and not "//a". Parts that are
// "." are skipped: "/out" with "." and "a" gives "/out/a".
std::string Joined(const std::string& folder, const std::vector<std::string>& below) {
  std::string path = folder == "/" ? std::string() : folder;
  for (const std::string& part : below) {
    if (part != ".") path += "/" + part;
  }
  return path.empty() ? std::string("/") : path;
}

// Whether the components name anything below the folder they start from.
bool Named(const std::vector<std::string>& below) {
  for (const std::string& part : below) {
    if (part != ".") return true;
  }
  return false;
}

// The lists must be emptied as well as unmarked, because KnownNames appends to them without
// clearing.
void Changed() {
  for (int page = 0; page < 2; ++page) {
    State().knownMade[page] = false;
    State().known[page].clear();
  }
}

// The target's names begin with the folder's host names, so the lists made for the member go too.
// The lasting lists are only unmarked, since LastingKnownNames clears them itself.
void FolderChanged() {
  Changed();
  for (int page = 0; page < 2; ++page) State().lastingMade[page] = false;
}

// The folder text read as any program text would be.
bool BindAsRead(const std::string& text, CodePage page) {
  SpelledPath spelled;
  if (!SpellProgramPath(text, page, &spelled)) {
    // A text that cannot be spelled leaves no folder bound, not the one bound before.
    State().folder = BoundPath();
    return false;
  }
  BindUnzipFolder(text, page, spelled.hosts);
  return State().folder.set;
}

// Drive, absoluteness and the number of components must agree before the components are compared,
// so a folder above or below the bound one is not taken for it.
bool FolderIs(const std::string& text, CodePage page) {
  const BoundPath& folder = State().folder;
  PathText parsed = ParsePathText(text);
  if (!folder.set || parsed.drive != folder.drive || parsed.absolute != folder.absolute ||
      parsed.size() != folder.texts.size()) {
    return false;
  }
  for (size_t i = 0; i < parsed.size(); ++i) {
    if (!MayHaveBecome(folder.texts[i], folder.page, parsed.Component(text, i), page)) return false;
  }
  return true;
}

// How many of the text's leading components are the folder's and then the
// target's.
size_t MatchedComponents(const std::string& text, const PathText& parsed, CodePage page) {
  // Stops at the first component that differs. With one folder component and two of the target, a
  // text that follows the folder and the first target component and then departs gives 2; without
  // a target the count cannot pass the folder's.
  const UnzipState& state = State();
  const BoundPath& folder = state.folder;
  size_t count = 0;
  for (; count < parsed.size(); ++count) {
    std::string component = parsed.Component(text, count);
    size_t f = folder.texts.size();
    bool same = count < f ? MayHaveBecome(folder.texts[count], folder.page, component, page)
                : state.target.set && count - f < state.target.texts.size() &&
                      MayHaveBecome(state.target.texts[count - f], CodePage::Oem437, component, page);
    if (!same) break;
  }
  return count;
}

// The copy gives the result its length: one byte is written for each byte read, so positions in
// the text hold in both pages.
std::string InPage(const std::string& oem, CodePage page) {
  std::string bytes = oem;
  TranslateBytes(CodePage::Oem437, page, oem.data(), &bytes[0], oem.size());
  return bytes;
}

// The casts matter where char is signed: a byte from 0x80 up would otherwise compare as negative.
// An empty text passes.
bool PrintableAscii(const std::string& bytes) {
  for (char c : bytes) {
    if (static_cast<uint8_t>(c) < 0x20 || static_cast<uint8_t>(c) >= 0x7F) return false;
  }
  return true;
}

// A text of printable ASCII whose components the host spells as they stand;
// `host(i)` is the host's spelling of component i, or null past the last.
template <typename HostOf>
bool PlainText(const std::string& bytes, const PathText& parsed, HostOf host) {
  if (!PrintableAscii(bytes)) return false;
  for (size_t i = 0; i < parsed.size(); ++i) {
    const std::string* spelled = host(i);
    // Components past the last host name have nothing to be compared with and do not make the text
    // less plain.
    if (spelled == nullptr) break;
    if (bytes.compare(parsed.spans[i].first, parsed.spans[i].second, *spelled) != 0) return false;
  }
  return true;
}

// The host's characters for the bytes of a component: one a byte, or the
// name told apart from a look-alike, whose "~n" has none. Empty when they do
// not go so.
std::vector<std::string> ComponentCharacters(const std::string& text, const std::string& host) {
  // Pairs each byte with one character by count. With a number found at 2 and 2 bytes long, "AB~1"
  // against the host name "AB" gives "A", "B" and two empty strings, so that positions still line
  // up.
  std::vector<std::string> characters = Utf8Characters(host);
  if (characters.size() == text.size()) return characters;
  size_t at = 0, length = 0;
  if (!FindToldApartNumber(text, characters.size(), &at, &length)) return {};
  characters.insert(characters.begin() + static_cast<long>(at), length, std::string());
  return characters;
}

// The host's character for each byte of a text whose components the host
// spells as `hosts`.
KnownName Known(const std::string& bytes, CodePage page, const PathText& parsed, const std::vector<std::string>& hosts,
                size_t shortest) {
  // Two passes: first each byte gets its page's own character, then components the host spells
  // differently are overwritten with the host's characters.
  auto host = [&](size_t i) { return i < hosts.size() ? &hosts[i] : nullptr; };
  KnownName known{bytes, {}, shortest, PlainText(bytes, parsed, host)};
  known.characters.reserve(bytes.size());
  for (size_t i = 0; i < bytes.size(); ++i) {
    uint8_t b = static_cast<uint8_t>(bytes[i]);
    bool ascii = b >= 0x20 && b < 0x7F;  // printable ASCII is itself in both pages
    known.characters.push_back(IsSeparator(bytes[i]) ? std::string("/")
                               : ascii             ? std::string(1, bytes[i])
                                                   : CodePageToUtf8(bytes.substr(i, 1), page));
  }
  for (size_t i = 0; i < parsed.size() && i < hosts.size(); ++i) {
    const auto& span = parsed.spans[i];
    if (bytes.compare(span.first, span.second, hosts[i]) == 0) continue;
    std::vector<std::string> characters = ComponentCharacters(bytes.substr(span.first, span.second), hosts[i]);
    // An empty answer, or one of another length, is not copied: the component keeps its page's
    // characters and the copy cannot run past its span.
    if (characters.size() != span.second) continue;
    std::copy(characters.begin(), characters.end(), known.characters.begin() + static_cast<long>(span.first));
  }
  return known;
}

std::vector<std::string> ComponentsOf(const std::string& text, const PathText& parsed) {
  std::vector<std::string> components;
  for (size_t i = 0; i < parsed.size(); ++i) components.push_back(parsed.Component(text, i));
  return components;
}

void AddKnownTarget(CodePage page, std::vector<KnownName>* known) {
  const UnzipState& state = State();
  const Target& target = state.target;
  std::vector<std::string> hosts = state.folder.hosts;
  hosts.insert(hosts.end(), target.hosts.begin(), target.hosts.end());
  size_t f = state.folder.texts.size();
  // One less than the length of the path up to the folder's last component. In C:\OUT\A.TXT with
  // OUT as the folder, the span starts at 3 and is 3 long, which gives 5. A folder without
  // components gives 0.
  size_t shortest = f == 0 ? 0 : target.parsed.spans[f - 1].first + target.parsed.spans[f - 1].second - 1;
  known->push_back(Known(page == CodePage::Oem437 ? target.oem : target.ansi, page, target.parsed, hosts, shortest));
}

void AddKnownMember(CodePage page, std::vector<KnownName>* known) {
  const Member& member = State().member;
  PathText parsed = ParsePathText(member.oem, false);
  PathText host = ParsePathText(member.host, false);
  // Known pairs components by index, so names that split into different numbers are left out. The
  // test for an empty name also keeps `bytes.size() - 1` from wrapping round.
  if (member.oem.empty() || parsed.size() != host.size()) return;
  std::string bytes = InPage(member.oem, page);
  known->push_back(Known(bytes, page, parsed, ComponentsOf(member.host, host), bytes.size() - 1));
}

void AddKnownFolder(CodePage page, std::vector<KnownName>* known) {
  const BoundPath& folder = State().folder;
  if (folder.text.empty()) return;
  std::string bytes = folder.text;
  // Translated from the page the folder was bound in, which need not be 437 as it is for the
  // member and the target.
  if (folder.page != page) TranslateBytes(folder.page, page, folder.text.data(), &bytes[0], bytes.size());
  known->push_back(Known(bytes, page, ParsePathText(bytes), folder.hosts, bytes.size() - 1));
}

void AddKnownOwnPaths(CodePage page, std::vector<KnownName>* known) {
  // InPage reads its argument as page 437, so own paths held in another page are passed over, as
  // are empty ones.
  for (const OwnPathText& own : OwnPathTexts()) {
    if (own.page != CodePage::Oem437 || own.text.empty()) continue;
    PathText host = ParsePathText(own.host);
    std::string bytes = InPage(own.text, page);
    known->push_back(Known(bytes, page, ParsePathText(bytes), ComponentsOf(own.host, host), bytes.size() - 1));
  }
}

// Gives the name and its place relative to the folder, or false when the text has nothing to do
// with the binding. `name` is left as it was on the early refusals.
bool MatchComponents(const std::string& text, CodePage page, HostName* name) {
  const UnzipState& state = State();
  const BoundPath& folder = state.folder;
  if (!folder.set) return false;
  PathText parsed = ParsePathText(text);
  if (parsed.drive != folder.drive || parsed.absolute != folder.absolute) return false;
  size_t f = folder.texts.size();
  size_t matched = MatchedComponents(text, parsed, page);
  // A mismatch within the folder's own part is a different path. One past it is claimed only
  // during a run, so that a text below the folder but off the target is reported as BelowFolder
  // and not treated as unrelated.
  if (matched < parsed.size() && (matched < f || !state.runActive)) return false;
  *name = HostName();
  std::vector<std::string> hosts;
  for (size_t i = 0; i < parsed.size(); ++i) {
    // With folder OUT and target A\B.TXT, the text OUT\A\C.TXT matches 2 components: OUT and A
    // take their bound host names, C.TXT is converted from its page, and the place is BelowFolder.
    if (i < matched) {
      hosts.push_back(i < f ? folder.hosts[i] : state.target.hosts[i - f]);
    } else {
      hosts.push_back(CodePageToUtf8(parsed.Component(text, i), page));
    }
  }
  name->spelled = Respelled(text, parsed, hosts);
  // The minimum keeps the start within range when the text names a folder above the bound one and
  // has fewer than f components.
  std::vector<std::string> below(hosts.begin() + static_cast<long>(std::min(f, hosts.size())), hosts.end());
  if (matched < parsed.size()) {
    // `below` stays empty here; it is filled only along the target, where folders are reached one
    // component at a time.
    name->place = Place::BelowFolder;
    name->path = Joined(folder.absolutePath, below);
  } else if (parsed.size() > f && Named(below)) {
    name->place = Place::AlongTarget;
    name->path = Joined(folder.absolutePath, below);
    for (const std::string& part : below) {
      if (part != ".") name->below.push_back(part);
    }
  } else if (parsed.size() >= f) {
    // Also reached when everything past the folder is ".". The path is the one the host is asked
    // for, not the absolute one used for names below it.
    name->place = Place::UnzipFolder;
    name->path = folder.hostPath;
  } else if (!HostPathFromDosUtf8(name->spelled, &name->path)) {
    return false;
  }
  return true;
}

// How many components of the target path a text is, when it is one of the
// path's own prefixes as the engine wrote it or OemToAnsi converted it; 0
// when it is not.
size_t TargetPrefix(const std::string& text, CodePage page) {
  const Target& target = State().target;
  const std::string& path = page == CodePage::Oem437 ? target.oem : target.ansi;
  if (!target.set || text.empty() || text.size() > path.size() || path.compare(0, text.size(), text) != 0) return 0;
  for (size_t n = 1; n <= target.parsed.size(); ++n) {
    const auto& span = target.parsed.spans[n - 1];
    if (span.first + span.second == text.size()) return n;
  }
  return 0;
}

// The name of the target path's first n components, past the folder's.
void TargetName(size_t n, HostName* name) {
  // Needs n greater than the folder's count. No comparison is made, since HostUnzipTarget already
  // checked these components.
  const UnzipState& state = State();
  const Target& target = state.target;
  size_t f = state.folder.texts.size();
  std::vector<std::string> below(target.hosts.begin(), target.hosts.begin() + static_cast<long>(n - f));
  std::vector<std::string> hosts = state.folder.hosts;
  hosts.insert(hosts.end(), below.begin(), below.end());
  // The spans are cut to n and the text to the end of the last of them, so Respelled sees a path
  // that ends there.
  PathText prefix = target.parsed;
  prefix.spans.resize(n);
  const auto& last = prefix.spans.back();
  name->spelled = Respelled(target.oem.substr(0, last.first + last.second), prefix, hosts);
  if (!Named(below)) {
    name->place = Place::UnzipFolder;
    name->path = state.folder.hostPath;
    return;
  }
  name->place = Place::AlongTarget;
  name->path = Joined(state.folder.absolutePath, below);
  // The parts are moved out of `below`, so the path has to be joined before this loop.
  for (std::string& part : below) {
    if (part != ".") name->below.push_back(std::move(part));
  }
}

}  // namespace

// Replaces the binding whole. `hosts` must hold one name for each component of the text, because
// matches index it by component.
void BindUnzipFolder(const std::string& text, CodePage page, const std::vector<std::string>& hosts) {
  BoundPath& folder = State().folder;
  PathText parsed = ParsePathText(text);
  folder = BoundPath();
  folder.set = true;
  folder.page = page;
  folder.text = text;
  folder.drive = parsed.drive;
  folder.absolute = parsed.absolute;
  for (size_t i = 0; i < parsed.size(); ++i) folder.texts.push_back(parsed.Component(text, i));
  folder.hosts = hosts;
  std::string spelled = Respelled(text, parsed, hosts);
  if (!HostPathFromDosUtf8(spelled, &folder.hostPath)) folder.set = false;
  folder.absolutePath = HostAbsolutePath(folder.hostPath);
  // Fresh entries, so that no answer cached for the folder bound before is given for this one.
  folder.prefixes.assign(folder.texts.size(), KnownPrefix());
  FolderChanged();
}

bool MatchUnzipPath(const std::string& text, CodePage page, HostName* name) {
  size_t n = TargetPrefix(text, page);
  if (n == 0) return MatchComponents(text, page, name);
  UnzipState& state = State();
  size_t f = state.folder.texts.size();
  // Prefixes within the folder's part use the folder's cache, which serves later members too;
  // longer ones use the cache that goes with the target.
  KnownPrefix& prefix = n <= f ? state.folder.prefixes[n - 1] : state.target.prefixes[n - 1];
  if (!prefix.known) {
    prefix.known = true;
    // Up to the folder's end the text is matched in full and may be refused; past it the name is
    // put together from the checked target and is there in every case.
    prefix.named = n <= f ? MatchComponents(text, page, &prefix.name) : (TargetName(n, &prefix.name), true);
  }
  if (prefix.named) *name = prefix.name;
  return prefix.named;
}

// The reference is into the shared state, so its text changes when a folder is bound or everything
// is forgotten.
const std::string& UnzipFolderPath() {
  static const std::string none;
  return State().folder.set ? State().folder.hostPath : none;
}

bool UnzipRunActive() { return State().runActive; }

uint64_t UnzipRunNumber() { return State().runNumber; }

const std::vector<KnownName>& KnownNames(CodePage page) {
  UnzipState& state = State();
  int index = page == CodePage::Oem437 ? 0 : 1;
  std::vector<KnownName>& known = state.known[index];
  if (!state.knownMade[index]) {
    // An empty list is marked as made too, so it is not tried again until Changed. A target and a
    // member can both be listed; with neither the list is empty.
    state.knownMade[index] = true;
    if (state.target.set) AddKnownTarget(page, &known);
    if (state.member.known) AddKnownMember(page, &known);
  }
  return known;
}

// What KnownNames would say of every name being plain, without making them:
// the target's text against the folder's and the target's host names, and
// the member's name against the name stored.
bool KnownNamesPlain(CodePage page) {
  UnzipState& state = State();
  int index = page == CodePage::Oem437 ? 0 : 1;
  // Once the lists exist, their `plain` flags already hold the answer.
  if (state.knownMade[index]) {
    for (const KnownName& known : state.known[index]) {
      if (!known.plain) return false;
    }
    return true;
  }
  if (state.target.set) {
    const Target& target = state.target;
    const std::vector<std::string>& folder = state.folder.hosts;
    // Maps an index in the whole path first to the folder's host names and then to the target's,
    // in the order AddKnownTarget joins them.
    auto host = [&](size_t i) -> const std::string* {
      if (i < folder.size()) return &folder[i];
      return i - folder.size() < target.hosts.size() ? &target.hosts[i - folder.size()] : nullptr;
    };
    if (!PlainText(page == CodePage::Oem437 ? target.oem : target.ansi, target.parsed, host)) return false;
  }
  const Member& member = state.member;
  // A member that AddKnownMember would leave out cannot make the answer false, here and where the
  // component counts differ.
  if (!member.known || member.oem.empty()) return true;
  PathText parsed = ParsePathText(member.oem, false);
  PathText stored = ParsePathText(member.host, false);
  if (parsed.size() != stored.size()) return true;
  if (!PrintableAscii(member.oem)) return false;  // so that it is the same in either page
  // Declared outside the lambda because the lambda returns its address. Each call overwrites it,
  // which is fine as PlainText is done with one component before asking for the next.
  std::string component;
  auto host = [&](size_t i) -> const std::string* {
    component = stored.Component(member.host, i);
    return &component;
  };
  return PlainText(member.oem, parsed, host);
}

const std::vector<KnownName>& LastingKnownNames(CodePage page) {
  UnzipState& state = State();
  int index = page == CodePage::Oem437 ? 0 : 1;
  std::vector<KnownName>& lasting = state.lasting[index];
  if (!state.lastingMade[index] || state.lastingOwnTexts[index] != OwnPathTexts().size()) {
    state.lastingMade[index] = true;
    state.lastingOwnTexts[index] = OwnPathTexts().size();
    // Cleared here because FolderChanged only unmarks the list; otherwise old entries would stay
    // beside the new ones.
    lasting.clear();
    if (state.folder.set) AddKnownFolder(page, &lasting);
    AddKnownOwnPaths(page, &lasting);
  }
  return lasting;
}

// Puts the run number back to 0 and marks no run as active, besides dropping the folder, member
// and target.
void ForgetUnzipTarget() {
  UnzipState& state = State();
  state = UnzipState();
}

// The folder binding is kept, so one made before the run still counts. Member and target are
// dropped so that nothing from an earlier run matches before the first member is named.
void HostUnzipRunStarts(void) {
  UnzipState& state = State();
  state.runActive = true;
  state.runNumber++;
  state.member = Member();
  state.target = Target();
  HostForgetFolders();
  Changed();
}

// From here on a text below the folder that leaves the target is no longer claimed, and as the
// target is gone only the folder and those above it match.
void HostUnzipRunEnds(void) {
  UnzipState& state = State();
  state.runActive = false;
  state.member = Member();
  state.target = Target();
  LetGoOfHeldFolders();
  Changed();
}

void HostMemberName(char* name, bool utf8) {
  UnzipState& state = State();
  // The old target belongs to the member before, so it goes until HostUnzipTarget sets one for
  // this name.
  state.target = Target();
  state.member.known = true;
  // Copied before `name` is overwritten below with its page 437 form.
  state.member.host = name;
  if (utf8) {
    std::string oem;
    Utf8ToCodePage(state.member.host, CodePage::Oem437, &oem);
    // The result goes back into the caller's buffer, which must hold it and a terminator; copy()
    // does not write one.
    oem.copy(name, oem.size());
    name[oem.size()] = '\0';
    state.member.oem = oem;
  } else {
    state.member.oem = name;
    state.member.host = CodePageToUtf8(state.member.oem, CodePage::Oem437);
  }
  Changed();
}

// False means only that a component is too long for the host. A path that does not fit the folder
// or the member returns true with the target unset, and during a run such a path below a bound
// folder is then placed as BelowFolder.
bool HostUnzipTarget(const char* targetPath, size_t folderLength) {
  UnzipState& state = State();
  Target& target = state.target;
  target = Target();
  Changed();
  std::string path = targetPath;
  if (!state.member.known || folderLength > path.size()) return true;
  std::string folderText = path.substr(0, folderLength);
  // A folder already bound is kept when the engine's text can be a conversion of it, which
  // preserves the host names it was bound with. Otherwise the engine's text is bound in its place.
  if (!FolderIs(folderText, CodePage::Oem437) && !BindAsRead(folderText, CodePage::Oem437)) return true;
  // The engine drops one separator that began the name, and writes the
  // name's separators as backslashes.
  std::string name = state.member.oem;
  std::string host = state.member.host;
  // Without a folder part nothing was put before the name, so it is compared whole. The separator
  // goes from both spellings so that their components still pair up.
  if (folderLength > 0 && !name.empty() && IsSeparator(name[0])) {
    name.erase(0, 1);
    host.erase(0, 1);
  }
  std::string tail = path.substr(folderLength);
  if (tail.size() != name.size()) return true;
  for (size_t i = 0; i < name.size(); ++i) {
    if (name[i] != tail[i] && !(IsSeparator(name[i]) && IsSeparator(tail[i]))) return true;
  }
  PathText texts = ParsePathText(tail, false);
  PathText hosts = ParsePathText(host, false);
  if (texts.size() != hosts.size() || texts.size() == 0) return true;
  bool fits = true;
  for (size_t i = 0; i < texts.size(); ++i) {
    target.texts.push_back(texts.Component(tail, i));
    target.hosts.push_back(hosts.Component(host, i));
    // Measured in bytes of the host's UTF-8 spelling, so a name short enough in page 437 can still
    // be too long. The target is set even then; only the result tells.
    fits = fits && target.hosts.back().size() <= NAME_MAX;
  }
  target.oem = path;
  target.ansi = path;
  TranslateBytes(CodePage::Oem437, CodePage::Ansi1252, path.data(), &target.ansi[0], path.size());
  target.parsed = ParsePathText(path);
  target.prefixes.assign(target.parsed.size(), KnownPrefix());
  // Set last, so each earlier return leaves the target unset.
  target.set = true;
  return fits;
}

// Without the first test a missing target would count as plain, since KnownNamesPlain finds
// nothing to object to.
bool HostTargetSpelledAsItStands(void) { return State().target.set && KnownNamesPlain(CodePage::Oem437); }

bool HostTargetInUse(void) {
  const Target& target = State().target;
  if (!target.set) return false;
  HostName name;
  if (!MatchUnzipPath(target.oem, CodePage::Oem437, &name) || name.place != Place::AlongTarget) return false;
  struct stat info;
  // A name already known to be missing is not asked for again. The answer is true only for an
  // existing file that is the program's own.
  return !HostKnownMissing(name.path) && HostStatName(name, &info) == 0 && HostIsSelfFile(info);
}
