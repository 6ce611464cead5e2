#include "platform/base/terminal_text.h"

#include <cstdint>

#include "platform/base/unzip_target.h"
#include "platform/shown_names.h"
#include "platform/host_text.h"

namespace {

// What a DOS screen draws for the bytes 0x00 to 0x1F; 0x7F is the house.
const char* const kControlGlyphs[32] = {
    " ",  "\u263A", "\u263B", "\u2665", "\u2666", "\u2663", "\u2660", "\u2022", "\u25D8", "\u25CB", "\u25D9",
    "\u2642", "\u2640", "\u266A", "\u266B", "\u263C", "\u25BA", "\u25C4", "\u2195", "\u203C", "\u00B6", "\u00A7",
    "\u25AC", "\u21A8", "\u2191", "\u2193", "\u2192", "\u2190", "\u221F", "\u2194", "\u25B2", "\u25BC",
};
const char* const kHouse = "\u2302";
const char* const kReplacement = "\uFFFD";

bool IsControl(uint8_t b) { return b < 0x20 || b == 0x7F; }

std::string Glyph(uint8_t b) { return b == 0x7F ? kHouse : kControlGlyphs[b]; }

// The code point of one well-formed character of two to four bytes.
char32_t CodePoint(const std::string& c) {
  char32_t value = static_cast<uint8_t>(c[0]) & (c.size() == 2 ? 0x1F : c.size() == 3 ? 0x0F : 0x07);
  for (size_t i = 1; i < c.size(); ++i) value = (value << 6) | (static_cast<uint8_t>(c[i]) & 0x3F);
  return value;
}

// C1 controls, the format characters (bidirectional controls and isolates,
// joiners, invisible operators, tags and the like) and the line and
// paragraph separators.
bool SteersTheTerminal(char32_t c) {
  struct Range {
    char32_t first, last;
  };
  static const Range kRanges[] = {
      {0x0080, 0x009F},   {0x00AD, 0x00AD},   {0x0600, 0x0605},   {0x061C, 0x061C},   {0x06DD, 0x06DD},
      {0x070F, 0x070F},   {0x0890, 0x0891},   {0x08E2, 0x08E2},   {0x180E, 0x180E},   {0x200B, 0x200F},
      {0x2028, 0x202E},   {0x2060, 0x2064},   {0x2066, 0x206F},   {0xFEFF, 0xFEFF},   {0xFFF9, 0xFFFB},
      {0x110BD, 0x110BD}, {0x110CD, 0x110CD}, {0x13430, 0x1343F}, {0x1BCA0, 0x1BCA3}, {0x1D173, 0x1D17A},
      {0xE0001, 0xE0001}, {0xE0020, 0xE007F},
  };
  for (const Range& range : kRanges) {
    if (c >= range.first && c <= range.last) return true;
  }
  return false;
}

// A character of a host name: a control shows as its glyph, a character
// that would steer the terminal or a byte that is no UTF-8 as the
// replacement character.
std::string ShownCharacter(const std::string& c) {
  uint8_t lead = static_cast<uint8_t>(c[0]);
  if (c.size() == 1) return IsControl(lead) ? Glyph(lead) : lead >= 0x80 ? kReplacement : c;
  return SteersTheTerminal(CodePoint(c)) ? kReplacement : c;
}

// Where every name the run knows is printable ASCII that the host spells as
// it stands, the terminal's own rule shows them right: nothing to look for.
bool KnownNamesArePlain() {
  if (!KnownNamesPlain(CodePage::Oem437)) return false;
  for (const KnownName& known : LastingKnownNames(CodePage::Oem437)) {
    if (!known.plain) return false;
  }
  return true;
}

}  // namespace

std::string OemForTerminal(const char* data, size_t count, std::vector<size_t>* ends) {
  std::string bytes(data, count);
  std::vector<ShownName> names;
  if (!KnownNamesArePlain()) names = FindShownNames(bytes, CodePage::Oem437);
  std::string out;
  ends->clear();
  ends->reserve(count);
  size_t next = 0;  // the next name, in the order of the text
  for (size_t i = 0; i < count; ++i) {
    uint8_t b = static_cast<uint8_t>(bytes[i]);
    while (next < names.size() && names[next].start + names[next].length <= i) ++next;
    bool inName = next < names.size() && names[next].start <= i;
    if (inName) {
      // A name keeps the program's separators; the rest is as the host spells it.
      const std::string& character = names[next].characters[i - names[next].start];
      out += b == '\\' || b == '/' ? std::string(1, bytes[i]) : HostTextForTerminal(character);
    } else if (b >= 0x20 && b < 0x7F) {
      out += static_cast<char>(b);  // printable ASCII is the same in page 437 and UTF-8
    } else if (b == '\n') {
      out += '\n';
    } else if (b == '\r' && i + 1 < count && bytes[i + 1] == '\n' &&
               !(next < names.size() && names[next].start == i + 1)) {
      out += '\r';  // a DOS line end is a line end, unless its LF is a name's
    } else {
      out += IsControl(b) ? Glyph(b) : CodePageToUtf8(std::string(1, bytes[i]), CodePage::Oem437);
    }
    ends->push_back(out.size());
  }
  return out;
}

std::string AnsiForTerminal(const std::string& ansi) {
  std::string out;
  for (size_t i = 0; i < ansi.size(); ++i) {
    uint8_t b = static_cast<uint8_t>(ansi[i]);
    std::string shown = CodePageToUtf8(ansi.substr(i, 1), CodePage::Ansi1252);
    if (b == '\n') {
      out += '\n';
    } else if (b == '\r' && i + 1 < ansi.size() && ansi[i + 1] == '\n') {
      out += '\r';
    } else if (IsControl(b)) {
      out += Glyph(b);
    } else {
      out += ShownCharacter(shown);
    }
  }
  return out;
}

std::string HostTextForTerminal(const std::string& utf8) {
  std::string out;
  for (const std::string& c : Utf8Characters(utf8)) out += ShownCharacter(c);
  return out;
}
