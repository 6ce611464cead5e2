/*
 * Checks the text and the returned length of wsprintf and wsprintfBounded: single conversions from
 * a table, several arguments in one call, and the places where output is cut. A table row carries
 * at most one argument, and Format picks the call that passes it with the type the row's kind
 * names.
 */
#include "platform/wsprintf.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

enum class Arg { None, Word, Dword, Text };

struct FormatCase {
  const char* format;  // the format string
  Arg kind;            // how the one argument is passed
  uint32_t number;     // Word: passed as int; Dword: passed as uint32_t
  const char* text;    // Text argument
  const char* expected;
};

// Without the l, a number is taken as 16 bits: 0x12345 keeps 0x2345, which is 9029, and 0xFFFF is
// -1 when signed. A minus flag overrides zero filling. Precision cuts text before the width pads
// it, so "%7.2s" gives five blanks and two letters. An unknown conversion or a lone percent sign
// comes out as it stands.
const FormatCase kFormatCases[] = {
    // format        kind        number       text        expected
    {"%d", Arg::Word, 42, nullptr, "42"},
    {"%d", Arg::Word, 0xFFFF, nullptr, "-1"},
    {"%i", Arg::Word, 0x8000, nullptr, "-32768"},
    {"%d", Arg::Word, 0x12345, nullptr, "9029"},  // only the low 16 bits count
    {"%u", Arg::Word, 0xFFFF, nullptr, "65535"},
    {"%x", Arg::Word, 0xBEEF, nullptr, "beef"},
    {"%X", Arg::Word, 0x1BEEF, nullptr, "BEEF"},
    {"%ld", Arg::Dword, 0xFFFFFFFF, nullptr, "-1"},
    {"%lu", Arg::Dword, 0xFFFFFFFF, nullptr, "4294967295"},
    {"%lx", Arg::Dword, 0xDEADBEEF, nullptr, "deadbeef"},
    {"%08lx", Arg::Dword, 0x1F, nullptr, "0000001f"},
    {"%08lX", Arg::Dword, 0xABCDEF, nullptr, "00ABCDEF"},
    {"%#x", Arg::Word, 0x1F, nullptr, "0x1f"},
    {"%#X", Arg::Word, 0x1F, nullptr, "0X1F"},
    {"%5d", Arg::Word, 42, nullptr, "   42"},
    {"%-5d|", Arg::Word, 42, nullptr, "42   |"},
    {"%05d", Arg::Word, 0xFFFE, nullptr, "-0002"},
    {"%-05d|", Arg::Word, 7, nullptr, "7    |"},
    {"%.3d", Arg::Word, 7, nullptr, "007"},
    {"%c", Arg::Word, 'Z', nullptr, "Z"},
    {"%3c", Arg::Word, 'Z', nullptr, "  Z"},
    {"%s", Arg::Text, 0, "hello", "hello"},
    {"%s", Arg::Text, 0, nullptr, "(null)"},
    {"%.3s", Arg::Text, 0, "hello", "hel"},
    {"%7.2s|", Arg::Text, 0, "hello", "     he|"},
    {"%-7s|", Arg::Text, 0, "hi", "hi     |"},
    {"100%%", Arg::None, 0, nullptr, "100%"},
    {"%q and %5y", Arg::None, 0, nullptr, "%q and %5y"},
    {"end %", Arg::None, 0, nullptr, "end %"},
    {"Unzipping %s", Arg::Text, 0, "A.TXT", "Unzipping A.TXT"},
};

int Format(const FormatCase& c, char* buffer, size_t size) {
  switch (c.kind) {
    case Arg::Word:
      return wsprintfBounded(buffer, size, c.format, static_cast<int>(c.number));
    case Arg::Dword:
      return wsprintfBounded(buffer, size, c.format, c.number);
    case Arg::Text:
      return wsprintfBounded(buffer, size, c.format, c.text);
    case Arg::None:
      break;
  }
  // Rows of kind None end up here, with no argument at all behind the format.
  return wsprintfBounded(buffer, size, c.format);
}

TEST(Wsprintf, FormatTable) {
  for (const FormatCase& c : kFormatCases) {
    char buffer[64];
    // The filler makes a missing NUL show up as stray characters in the comparison.
    std::memset(buffer, '#', sizeof buffer);
    int n = Format(c, buffer, sizeof buffer);
    EXPECT_STREQ(c.expected, buffer) << "format " << c.format;
    EXPECT_EQ(static_cast<int>(std::strlen(c.expected)), n) << "format " << c.format;
  }
}

TEST(Wsprintf, SeveralArgumentsInOrder) {
  char buffer[200];
  int n = wsprintf(buffer, "file %s: Bad CRC %08lx (should be %08lx) %d", "A.TXT", uint32_t{0x1234},
                   uint32_t{0xCAFEBABE}, -3);
  EXPECT_STREQ("file A.TXT: Bad CRC 00001234 (should be cafebabe) -3", buffer);
  EXPECT_EQ(static_cast<int>(std::strlen(buffer)), n);
}

TEST(Wsprintf, CutsToBufferAndNeverWritesPast) {
  char buffer[12];
  std::memset(buffer, '#', sizeof buffer);
  // The full text would be "abcdef-12345"; a size of 8 leaves seven characters and the NUL. The
  // result counts what was written, not what would have been needed, and buffer[8] is the first
  // byte past the limit.
  int n = wsprintfBounded(buffer, 8, "%s-%d", "abcdef", 12345);
  EXPECT_EQ(7, n);
  EXPECT_STREQ("abcdef-", buffer);
  EXPECT_EQ('#', buffer[8]);

  char tiny[4];
  // No size is passed, yet the output stops at three characters and a NUL, so the limit follows
  // the declared size of the array.
  EXPECT_EQ(3, wsprintf(tiny, "%lu", uint32_t{987654}));
  EXPECT_STREQ("987", tiny);

  char untouched = '#';
  // With a size of zero there is no room even for the NUL, so nothing may be written.
  EXPECT_EQ(0, wsprintfBounded(&untouched, 0, "abc"));
  EXPECT_EQ('#', untouched);
}

TEST(Wsprintf, OutputStopsAt1024Characters) {
  std::string longText(3000, 'x');
  static char buffer[4000];
  // The buffer has room for all 3004 characters, so the cut comes from the limit of 1024 alone;
  // the first argument uses it up and nothing of "tail" appears.
  int n = wsprintf(buffer, "%s%s", longText.c_str(), "tail");
  EXPECT_EQ(1024, n);
  EXPECT_EQ(1024u, std::strlen(buffer));
}

}  // namespace
