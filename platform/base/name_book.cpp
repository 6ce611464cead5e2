#include "platform/base/name_book.h"

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "platform/base/code_pages.h"

namespace {

struct Entry {
  std::string host;
  std::string shown[2];  // by page; empty until handed out in that page
};

std::unordered_map<std::string, std::vector<Entry>>& Folders() {
  static auto* folders = new std::unordered_map<std::string, std::vector<Entry>>;
  return *folders;
}

int Index(CodePage page) { return page == CodePage::Oem437 ? 0 : 1; }
CodePage PageOf(int index) { return index == 0 ? CodePage::Oem437 : CodePage::Ansi1252; }

// Whether a program text may hold `a` (of page p) where it means one name and
// `b` (of page q) where it means another.
bool TextsMayMeet(const std::string& a, CodePage p, const std::string& b, CodePage q) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (!MayMeet(p, static_cast<uint8_t>(a[i]), q, static_cast<uint8_t>(b[i]))) return false;
  }
  return true;
}

// Whether `text` (of page q) is what `shown` (of page p) may have become.
bool MayHaveBecome(const std::string& shown, CodePage p, const std::string& text, CodePage q) {
  if (shown.size() != text.size()) return false;
  for (size_t i = 0; i < shown.size(); ++i) {
    if (!MayBecome(p, static_cast<uint8_t>(shown[i]), q, static_cast<uint8_t>(text[i]))) return false;
  }
  return true;
}

bool ClashesWithOthers(const std::vector<Entry>& entries, const std::string& host, const std::string& text,
                       CodePage page) {
  for (const Entry& other : entries) {
    if (other.host == host) continue;
    for (int p = 0; p < 2; ++p) {
      if (!other.shown[p].empty() && TextsMayMeet(text, page, other.shown[p], PageOf(p))) return true;
    }
  }
  return false;
}

// Where "~n" goes in a text: before its extension, or at its end. The
// number holds no dot, so the numbered text has its extension where the
// natural one had it.
size_t NumberPlace(const std::string& text) {
  size_t dot = text.find_last_of('.');
  return dot == std::string::npos || dot == 0 ? text.size() : dot;
}

std::string Numbered(const std::string& natural, unsigned n) {
  size_t at = NumberPlace(natural);
  return natural.substr(0, at) + "~" + std::to_string(n) + natural.substr(at);
}

}  // namespace

std::string ShowHandedOut(const std::string& folder, const std::string& hostName, CodePage page) {
  std::vector<Entry>& entries = Folders()[folder];
  Entry* entry = nullptr;
  for (Entry& e : entries) {
    if (e.host == hostName) entry = &e;
  }
  if (entry == nullptr) {
    entries.push_back(Entry{hostName, {}});
    entry = &entries.back();
  }
  std::string& shown = entry->shown[Index(page)];
  if (!shown.empty() || hostName.empty()) return shown;
  std::string natural;
  Utf8ToCodePage(hostName, page, &natural);
  std::string text = natural;
  for (unsigned n = 1; ClashesWithOthers(entries, hostName, text, page); ++n) text = Numbered(natural, n);
  shown = text;
  return shown;
}

Handed FindHandedOut(const std::string& folder, const std::string& component, CodePage page, std::string* hostName) {
  auto found = Folders().find(folder);
  if (found == Folders().end()) return Handed::None;
  Handed result = Handed::None;
  for (const Entry& e : found->second) {
    bool matches = false;
    for (int p = 0; p < 2 && !matches; ++p) {
      matches = !e.shown[p].empty() && MayHaveBecome(e.shown[p], PageOf(p), component, page);
    }
    if (!matches) continue;
    if (result == Handed::One && *hostName != e.host) return Handed::Shared;
    result = Handed::One;
    *hostName = e.host;
  }
  return result;
}

bool FindToldApartNumber(const std::string& text, size_t hostCharacters, size_t* at, size_t* length) {
  if (text.size() < hostCharacters + 2) return false;
  size_t n = text.size() - hostCharacters;
  size_t end = NumberPlace(text);
  if (end < n || text[end - n] != '~') return false;
  for (size_t i = end - n + 1; i < end; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
  }
  *at = end - n;
  *length = n;
  return true;
}

size_t HandedOutCount() {
  size_t count = 0;
  for (const auto& [folder, entries] : Folders()) count += entries.size();
  return count;
}

void ForgetHandedOutNames() { Folders().clear(); }
