#include "platform/base/code_pages.h"

#include <algorithm>
#include <array>
#include <bitset>
#include <utility>

#include "platform/base/code_page_tables.h"

namespace {

// Characters and their bytes, ordered by character and, for a character
// that two bytes stand for, the lower byte first: that one wins. Sorted at
// first use, without allocating, as every start of the program needs them.
using ByteOfCharacter = std::pair<char32_t, uint8_t>;

struct PageTables {
  const uint16_t* toUnicode;
  const NearestByte* nearest;
  size_t nearestCount;
  std::array<ByteOfCharacter, 256> fromUnicode;
};

PageTables MakeTables(const uint16_t* toUnicode, const NearestByte* nearest, size_t count) {
  PageTables tables{toUnicode, nearest, count, {}};
  for (int b = 0; b < 256; ++b) tables.fromUnicode[b] = {toUnicode[b], static_cast<uint8_t>(b)};
  std::sort(tables.fromUnicode.begin(), tables.fromUnicode.end());
  return tables;
}

PageTables& Tables(CodePage page) {
  static PageTables oem = MakeTables(kOem437ToUnicode, kOem437Nearest, std::size(kOem437Nearest));
  static PageTables ansi = MakeTables(kAnsi1252ToUnicode, kAnsi1252Nearest, std::size(kAnsi1252Nearest));
  return page == CodePage::Oem437 ? oem : ansi;
}

}  // namespace

char32_t CodePageToUnicode(CodePage page, uint8_t byte) { return Tables(page).toUnicode[byte]; }

int UnicodeToCodePageExact(CodePage page, char32_t unicode) {
  const PageTables& tables = Tables(page);
  auto found = std::lower_bound(tables.fromUnicode.begin(), tables.fromUnicode.end(), ByteOfCharacter{unicode, 0});
  return found == tables.fromUnicode.end() || found->first != unicode ? -1 : found->second;
}

uint8_t UnicodeToCodePageNearest(CodePage page, char32_t unicode) {
  int exact = UnicodeToCodePageExact(page, unicode);
  if (exact >= 0) return static_cast<uint8_t>(exact);
  const PageTables& tables = Tables(page);
  const NearestByte* end = tables.nearest + tables.nearestCount;
  const NearestByte* hit = std::lower_bound(tables.nearest, end, unicode,
                                            [](const NearestByte& e, char32_t u) { return e.unicode < u; });
  if (hit != end && hit->unicode == unicode) return hit->byte;
  return '_';
}

void TranslateBytes(CodePage from, CodePage to, const char* source, char* target, size_t length) {
  static const auto table = [](CodePage f, CodePage t) {
    std::array<uint8_t, 256> bytes{};
    for (int b = 0; b < 256; ++b) bytes[b] = UnicodeToCodePageNearest(t, CodePageToUnicode(f, static_cast<uint8_t>(b)));
    return bytes;
  };
  static const std::array<uint8_t, 256> toAnsi = table(CodePage::Oem437, CodePage::Ansi1252);
  static const std::array<uint8_t, 256> toOem = table(CodePage::Ansi1252, CodePage::Oem437);
  if (from == to) {
    if (target != source) std::copy(source, source + length, target);
    return;
  }
  const std::array<uint8_t, 256>& bytes = to == CodePage::Ansi1252 ? toAnsi : toOem;
  for (size_t i = 0; i < length; ++i) target[i] = static_cast<char>(bytes[static_cast<uint8_t>(source[i])]);
}

namespace {

// For each page and byte, the bytes of each page it can become.
struct Reach {
  std::bitset<256> in[2];
};

int Index(CodePage page) { return page == CodePage::Oem437 ? 0 : 1; }
CodePage Other(CodePage page) { return page == CodePage::Oem437 ? CodePage::Ansi1252 : CodePage::Oem437; }

uint8_t Translated(CodePage from, uint8_t byte) {
  char out = 0;
  char in = static_cast<char>(byte);
  TranslateBytes(from, Other(from), &in, &out, 1);
  return static_cast<uint8_t>(out);
}

// Each byte of a page becomes exactly one byte of the other, so what a byte
// can become is the path of its translations, back and forth, until the path
// comes round to a byte it has met: at most 512 steps, mostly two or three.
Reach ReachOf(CodePage page, uint8_t byte) {
  Reach reach;
  while (!reach.in[Index(page)].test(byte)) {
    reach.in[Index(page)].set(byte);
    byte = Translated(page, byte);
    page = Other(page);
  }
  return reach;
}

const Reach& ReachTable(CodePage page, uint8_t byte) {
  static const std::array<std::array<Reach, 256>, 2> table = [] {
    std::array<std::array<Reach, 256>, 2> t;
    for (CodePage p : {CodePage::Oem437, CodePage::Ansi1252}) {
      for (int b = 0; b < 256; ++b) t[Index(p)][b] = ReachOf(p, static_cast<uint8_t>(b));
    }
    return t;
  }();
  return table[Index(page)][byte];
}

}  // namespace

bool MayBecome(CodePage p, uint8_t from, CodePage q, uint8_t to) {
  if (p == q && from == to) return true;
  return ReachTable(p, from).in[Index(q)].test(to);
}

bool MayMeet(CodePage p, uint8_t a, CodePage q, uint8_t b) {
  const Reach& x = ReachTable(p, a);
  const Reach& y = ReachTable(q, b);
  return (x.in[0] & y.in[0]).any() || (x.in[1] & y.in[1]).any();
}
