// Exact names: host text the layer hands out reaches the same host bytes
// again, whichever way the program carries it back; a text two host names
// share is refused; the member being unzipped is spelled as the archive
// stores it, whatever was remembered before.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/base/name_spellings.h"
#include "platform/exact_names.h"
#include "platform/host_path.h"
#include "platform/keyboard.h"

namespace {

class ExactNames : public ::testing::Test {
 protected:
  void SetUp() override { ForgetSpellings(); }
  void TearDown() override { ForgetSpellings(); }
};

// The host path a program text names, "" when it is refused.
std::string HostOf(const std::string& text, CodePage page) {
  std::string host;
  return HostPathFromDos(text.c_str(), page, &host) ? host : std::string();
}

std::string ToAnsi(std::string oem) {
  OemToAnsi(oem.c_str(), &oem[0]);
  return oem;
}

std::string ToOem(std::string ansi) {
  AnsiToOem(ansi.c_str(), &ansi[0]);
  return ansi;
}

enum class Route {
  OemAsIs,          // DOS services take the text as handed out
  OemToAnsi,        // the dialog converts, then a KERNEL call
  ThereAndBack,     // shown in the dialog, read back and converted for DOS
  OemWithMember,    // a member's name appended, as the engine does
  AnsiToOemAsIs,    // ANSI host text (the profile, the Windows directory) taken to DOS
};

// Columns: the host text handed out, the route back, the path expected on the
// host (the host text itself, with "/f.txt" for the appended member).
struct RouteCase {
  const char* host;
  Route route;
};

const RouteCase kRoutes[] = {
    // host                        route
    {"/tmp/\u0141\u00F3d\u017A", Route::OemAsIs},        // Polish: neither page has all of it
    {"/tmp/\u0141\u00F3d\u017A", Route::OemToAnsi},
    {"/tmp/\u0141\u00F3d\u017A", Route::ThereAndBack},
    {"/tmp/\u0141\u00F3d\u017A", Route::OemWithMember},
    {"/tmp/\u65E5\u672C", Route::OemAsIs},               // CJK: no look-alike at all
    {"/tmp/\u65E5\u672C", Route::ThereAndBack},
    {"keep/\u2026\u2026", Route::OemAsIs},               // ellipses, never ".."
    {"keep/\u2026\u2026", Route::OemWithMember},
    {"/tmp/caf\u00E9 \u03A9", Route::OemToAnsi},         // omega: in 437, not in 1252
    {"/tmp/caf\u00E9 \u03A9", Route::ThereAndBack},
    {"/tmp/\u03B1/\u0394", Route::OemToAnsi},            // Greek
    {"/tmp/\u20AC \u0160", Route::AnsiToOemAsIs},        // euro, S caron: in 1252, not in 437
    {"/tmp/\u0416\u2592", Route::AnsiToOemAsIs},         // Cyrillic and a shade
};

TEST_F(ExactNames, HandedOutTextReachesTheSameHostBytesByEveryRoute) {
  for (const RouteCase& c : kRoutes) {
    SCOPED_TRACE(std::string(c.host) + " route " + std::to_string(static_cast<int>(c.route)));
    ForgetSpellings();
    std::string host = c.host;
    std::string oem = OemTextFromHost(c.host);
    std::string got;
    switch (c.route) {
      case Route::OemAsIs: got = HostOf(oem, CodePage::Oem437); break;
      case Route::OemToAnsi: got = HostOf(ToAnsi(oem), CodePage::Ansi1252); break;
      case Route::ThereAndBack: {
        std::string back = ToOem(ToAnsi(oem));
        EXPECT_EQ(oem, back);
        got = HostOf(back, CodePage::Oem437);
        break;
      }
      case Route::OemWithMember: {
        std::string path = oem + "\\f.txt";
        char name[] = "f.txt";
        HostMemberName(name, false);
        HostUnzipTarget(path.c_str(), oem.size() + 1);
        host += "/f.txt";
        got = HostOf(path, CodePage::Oem437);
        break;
      }
      case Route::AnsiToOemAsIs:
        got = HostOf(ToOem(HandOutHostText(c.host, CodePage::Ansi1252)), CodePage::Oem437);
        break;
    }
    EXPECT_EQ(host, got);
  }
}

TEST_F(ExactNames, LookAlikesNeverMakePathSyntax) {
  EXPECT_EQ("keep/__", OemTextFromHost("keep/\u2026\u2026"));
  EXPECT_EQ("a__b", OemTextFromHost("a\u2044\u2215b"));  // fraction slash, division slash
  EXPECT_EQ("C_x", OemTextFromHost("C\u2236x"));          // ratio, no drive colon
}

// Columns: two host texts handed out, the program text then used, and the
// host path it names ("" = refused, as neither can be told from the other).
struct ShareCase {
  const char* first;
  const char* second;
  const char* text;
  const char* host;
};

const ShareCase kShared[] = {
    // first                        second                       text (OEM)       host
    {"\u0141\u00F3d\u017A", "L\u00F3dz", "L\xA2" "dz", ""},         // a look-alike and a real name
    {"\u0141\u00F3d\u017A", "L\u00F3d\u017A", "L\xA2" "dz", ""},    // two look-alikes
    {"\u0141\u00F3d\u017A", "\u0141\u00F3d\u017A", "L\xA2" "dz", "\u0141\u00F3d\u017A"},  // the same twice
    {"/x/\u0141\u00F3d\u017A/a", "/x/L\u00F3dz/b", "/x/L\xA2" "dz/a", ""},  // only a folder is shared
    {"/x/\u0141\u00F3d\u017A/a", "/x/L\u00F3dz/b", "/x", "/x"},             // above it nothing is
    {"\u0141\u00F3d\u017A", "other", "L\xA2" "dz\\sub", "\u0141\u00F3d\u017A/sub"},
};

TEST_F(ExactNames, ATextTwoHostNamesShareIsRefused) {
  for (const ShareCase& c : kShared) {
    SCOPED_TRACE(std::string(c.first) + " / " + c.second + " -> " + c.text);
    ForgetSpellings();
    OemTextFromHost(c.first);
    OemTextFromHost(c.second);
    EXPECT_EQ(c.host, HostOf(c.text, CodePage::Oem437));
    EXPECT_EQ(c.host, HostOf(ToAnsi(c.text), CodePage::Ansi1252));
  }
}

// The member's own name wins over whatever an earlier text left behind, and
// the overwrite question (OEM) and the file created (ANSI) name one file.
TEST_F(ExactNames, TheMemberIsSpelledAsTheArchiveStoresIt) {
  OemTextFromHost("\u0141\u00F3d\u017A");  // leaves "Lódz" standing for Łódź
  char literal[] = "L\xA2" "dz";
  HostMemberName(literal, false);
  HostUnzipTarget(literal, 0);
  EXPECT_EQ("L\u00F3dz", HostOf(literal, CodePage::Oem437));

  char alpha[] = "\xE0.txt";  // alpha in code page 437
  HostMemberName(alpha, false);
  std::string path = std::string("out\\") + alpha;
  HostUnzipTarget(path.c_str(), 4);
  std::string ansi = ToAnsi(path);
  EXPECT_EQ("out\\a.txt", ansi);
  EXPECT_EQ("out/\u03B1.txt", HostOf(path, CodePage::Oem437));
  EXPECT_EQ("out/\u03B1.txt", HostOf(ansi, CodePage::Ansi1252));

  char plain[] = "a.txt";  // the next member really is a.txt
  HostMemberName(plain, false);
  HostUnzipTarget("out\\a.txt", 4);
  EXPECT_EQ("out/a.txt", HostOf("out\\a.txt", CodePage::Oem437));
  EXPECT_EQ("out/a.txt", HostOf(ToAnsi("out\\a.txt"), CodePage::Ansi1252));
}

// Columns: the name as stored with bit 11, the OEM text the engine then
// holds, and the host name of the member under "out".
struct Utf8Case {
  const char* stored;
  const char* oem;
  const char* host;
};

const Utf8Case kUtf8Names[] = {
    // stored                          oem                 host
    {"caf\u00E9.txt", "caf\x82.txt", "out/caf\u00E9.txt"},                    // 437 has it
    {"\u65E5\u672C\u8A9E.txt", "___.txt", "out/\u65E5\u672C\u8A9E.txt"},    // 437 lacks it
    {"d/\u0141\u00F3d\u017A", "d\\L\xA2" "dz", "out/d/\u0141\u00F3d\u017A"},  // a folder in front
    {"\u2026\u2026/x", "__\\x", "out/\u2026\u2026/x"},                        // no ".." from ellipses
    {"bad\xC3(.txt", "bad_(.txt", "out/bad\xC3(.txt"},                        // not UTF-8: bytes as stored
};

TEST_F(ExactNames, AUtf8NameIsItsBytes) {
  for (const Utf8Case& c : kUtf8Names) {
    SCOPED_TRACE(c.stored);
    char name[262];
    std::strcpy(name, c.stored);
    HostMemberName(name, true);
    std::string path = std::string("out\\") + name;
    for (char& ch : path) {
      if (ch == '/') ch = '\\';
    }
    EXPECT_EQ(c.oem, path.substr(4));
    HostUnzipTarget(path.c_str(), 4);
    EXPECT_EQ(c.host, HostOf(path, CodePage::Oem437));
    EXPECT_EQ(c.host, HostOf(ToAnsi(path), CodePage::Ansi1252));
    std::string folder = path.substr(0, path.find_last_of('\\'));
    std::string host = c.host;
    EXPECT_EQ(host.substr(0, host.find_last_of('/')), HostOf(folder, CodePage::Oem437));
  }
}

}  // namespace
