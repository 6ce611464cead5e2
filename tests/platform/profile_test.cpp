/*
 * Checks GetProfileString against a WIN.INI written by the test and, for the zip entry of the
 * extensions section, against the desktop's MIME settings. The fixture builds a small directory
 * tree in a scratch folder and points WINDIR and the XDG variables into it, so the answers come
 * from files the test wrote and not from the host's own settings. A table covers plain lookups,
 * defaults and cut results; the other tests cover a section's key list and the order in which the
 * desktop's files are consulted.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <string>

#include "platform/kernel.h"
#include "tests/platform/test_support.h"

namespace {

// A Windows directory and desktop settings that belong to the test alone.
class Profile : public ::testing::Test {
 protected:
  // mkdir creates one level at a time, so "data" has to stand before "data/applications" in the
  // list.
  void SetUp() override {
    for (const char* sub : {"win", "config", "data", "data/applications", "sysdata", "sysconfig"}) {
      mkdir(dir.Join(sub).c_str(), 0755);
    }
  }
  void WriteWinIni(const std::string& text) { WriteFile(dir.Join("win/WIN.INI"), text); }

  // Members are initialised in the order they are declared, and the variables below call dir.Join,
  // so the folder has to stay ahead of them.
  ScratchDir dir;
  ScopedEnv windir{"WINDIR", dir.Join("win").c_str()};
  ScopedEnv configHome{"XDG_CONFIG_HOME", dir.Join("config").c_str()};
  ScopedEnv configDirs{"XDG_CONFIG_DIRS", dir.Join("sysconfig").c_str()};
  ScopedEnv dataHome{"XDG_DATA_HOME", dir.Join("data").c_str()};
  ScopedEnv dataDirs{"XDG_DATA_DIRS", dir.Join("sysdata").c_str()};
  // Left unset for the test: desktops may have MIME lists of their own, whose names are derived
  // from this variable.
  ScopedEnv desktop{"XDG_CURRENT_DESKTOP", nullptr};
};

struct LookupCase {
  const char* section;
  const char* key;
  const char* defaultText;
  int size;  // buffer size handed over
  const char* expected;
};

// Section and key match in any case. A size of 6 leaves room for five characters and the NUL, so
// "clock.exe" becomes "clock"; a size of 1 holds the NUL alone and the length is 0.
const LookupCase kLookupCases[] = {
    // section       key        default   size  expected
    {"windows", "load", "", 100, "clock.exe"},
    {"WINDOWS", "LOAD", "", 100, "clock.exe"},
    {"Windows", "spaced", "", 100, "a value  with blanks"},
    {"windows", "quoted", "", 100, " kept "},
    {"windows", "missing", "fallback", 100, "fallback"},
    {"nosection", "load", "fallback", 100, "fallback"},
    {"windows", "load", "", 6, "clock"},
    {"windows", "load", "", 1, ""},
    {"extensions", "txt", "", 100, "notepad.exe ^.txt"},
    {"extensions", "zip", "", 100, "C:\\UTIL\\PACKLY.EXE ^.zip"},
    {"intl", "sCountry", "", 100, "\xC9sterreich"},  // UTF-8 in the file, ANSI out
};

TEST_F(Profile, LookupTable) {
  // Blanks around a key and its value are dropped and those inside are kept; quotes keep the outer
  // blanks and are themselves removed. The intl lines end in a bare LF, the others in CR LF, and
  // both have to be read.
  WriteWinIni(
      "; comment\r\n[windows]\r\nload=clock.exe\r\n  spaced  =   a value  with blanks  \r\n"
      "quoted=\" kept \"\r\n\r\n[Extensions]\r\ntxt=notepad.exe ^.txt\r\nzip=C:\\UTIL\\PACKLY.EXE ^.zip\r\n"
      "[intl]\nsCountry=\u00C9sterreich\n");
  for (const LookupCase& c : kLookupCases) {
    // One byte more than the largest size in the table, so that buffer[c.size] is still inside the
    // array and shows whether the call wrote past its limit.
    char buffer[101];
    std::memset(buffer, '#', sizeof buffer);
    int n = GetProfileString(c.section, c.key, c.defaultText, buffer, c.size);
    EXPECT_STREQ(c.expected, buffer) << c.section << "/" << c.key;
    EXPECT_EQ(static_cast<int>(std::strlen(c.expected)), n) << c.section << "/" << c.key;
    EXPECT_EQ('#', buffer[c.size]) << c.section << "/" << c.key;
  }
}

TEST_F(Profile, KeyListOfASection) {
  WriteWinIni("[windows]\nload=a\nrun=b\n[other]\nx=y\n");
  char buffer[32];
  std::memset(buffer, '#', sizeof buffer);
  int n = GetProfileString("windows", nullptr, "", buffer, sizeof buffer);
  // A null key asks for the names of the keys. "load" and "run" with their NULs make 5 + 4 = 9;
  // the extra NUL that ends the list is not counted, but the comparison of ten bytes below checks
  // it.
  EXPECT_EQ(9, n);
  EXPECT_EQ(0, std::memcmp("load\0run\0\0", buffer, 10));
}

// The desktop's application for ZIP files answers as its desktop id, which
// WinExec starts as the desktop would: the first listed entry that exists and
// whose Exec line can be read.
TEST_F(Profile, ZipAssociationFromTheDesktop) {
  WriteWinIni("[extensions]\ntxt=notepad.exe ^.txt\n");
  // WIN.INI has no zip entry, so the desktop is asked. absent.desktop has no file and
  // broken.desktop has a quote that never closes, which leaves the third default; the added
  // association does not come before the defaults.
  WriteFile(dir.Join("config/mimeapps.list"),
            "[Added Associations]\napplication/zip=other.desktop;\n"
                "[Default Applications]\napplication/zip=absent.desktop;broken.desktop;myzip.desktop;\n");
  WriteFile(dir.Join("data/applications/broken.desktop"), "[Desktop Entry]\nExec=\"/opt/unclosed %f\n");
  WriteFile(dir.Join("data/applications/myzip.desktop"),
                "[Desktop Entry]\nName=My Zip\nExec=env X=1 \"/opt/my zip/bin/myzip\" %f\nType=Application\n");
  char buffer[262];
  GetProfileString("extensions", "zip", "", buffer, sizeof buffer);
  EXPECT_STREQ("myzip.desktop ^.zip", buffer);
}

TEST_F(Profile, ZipAssociationFromSystemListsAndItsAbsence) {
  char buffer[262];
  // With neither a WIN.INI nor a MIME list present, the caller's default is the answer, and its
  // length is returned.
  EXPECT_EQ(4, GetProfileString("extensions", "zip", "none", buffer, sizeof buffer));
  EXPECT_STREQ("none", buffer);

  mkdir(dir.Join("sysdata/applications").c_str(), 0755);
  WriteFile(dir.Join("sysconfig/mimeapps.list"), "[Default Applications]\napplication/zip=ark.desktop\n");
  WriteFile(dir.Join("sysdata/applications/ark.desktop"), "[Desktop Entry]\nExec=ark --batch %U\n");
  GetProfileString("extensions", "zip", "none", buffer, sizeof buffer);
  EXPECT_STREQ("ark.desktop ^.zip", buffer);

  // The user's own choice comes first.
  WriteFile(dir.Join("config/mimeapps.list"), "[Default Applications]\napplication/zip=mine.desktop\n");
  // The system list and ark.desktop are still in place, so the changed answer shows both the
  // precedence and that the lists are looked at again after an earlier call.
  WriteFile(dir.Join("data/applications/mine.desktop"), "[Desktop Entry]\nExec=mine\n");
  GetProfileString("extensions", "zip", "none", buffer, sizeof buffer);
  EXPECT_STREQ("mine.desktop ^.zip", buffer);
}

}  // namespace
