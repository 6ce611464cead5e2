// Exact names: host text the layer hands out reaches the same host bytes
// again, whichever way the program carries it back; siblings whose texts
// could meet are told apart and nothing else affects a path; below the unzip
// folder only the target is made; the folder field keeps what the user left.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/base/host_names.h"
#include "platform/base/name_book.h"
#include "platform/base/program_paths.h"
#include "platform/base/terminal_text.h"
#include "platform/base/unzip_folder.h"
#include "platform/dos.h"
#include "platform/exact_names.h"
#include "platform/host_path.h"
#include "platform/kernel.h"
#include "platform/keyboard.h"
#include "platform/shown_names.h"
#include "tests/platform/test_support.h"

namespace {

class ExactNames : public ::testing::Test {
 protected:
  void SetUp() override { ForgetProgramNames(); }
  void TearDown() override {
    HostUnzipRunEnds();
    ForgetProgramNames();
  }
};

// The host path a program text names, "" when it names none.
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

// The engine's steps for one member below `folder` (OEM, with its separator).
void NameTarget(const std::string& folder, const char* stored, bool utf8, std::string* path) {
  char name[262];
  strcpy(name, stored);
  HostMemberName(name, utf8);
  *path = folder + name;
  for (char& c : *path) {
    if (c == '/') c = '\\';
  }
  HostUnzipTarget(path->c_str(), folder.size());
}

enum class Route {
  OemAsIs,        // DOS services take the text as handed out
  OemToAnsi,      // the dialog converts, then a KERNEL call
  ThereAndBack,   // shown in the dialog, read back and converted for DOS
  OemWithMember,  // a member's name appended, as the engine does
  AnsiToOemAsIs,  // ANSI host text (the profile, the Windows directory) taken to DOS
};

// Columns: the host text handed out, the route back; the path expected is the
// host text (made absolute, with "/f.txt", for the member).
struct RouteCase {
  const char* host;
  Route route;
};

const RouteCase kRoutes[] = {
    // host                        route
    {"/tmp/\u0141\u00F3d\u017A", Route::OemAsIs},  // Polish: neither page has all of it
    {"/tmp/\u0141\u00F3d\u017A", Route::OemToAnsi},
    {"/tmp/\u0141\u00F3d\u017A", Route::ThereAndBack},
    {"/tmp/\u0141\u00F3d\u017A", Route::OemWithMember},
    {"/tmp/\u65E5\u672C", Route::OemAsIs},  // CJK: no look-alike at all
    {"/tmp/\u65E5\u672C", Route::ThereAndBack},
    {"keep/\u2026\u2026", Route::OemAsIs},  // ellipses, never ".."
    {"keep/\u2026\u2026", Route::OemWithMember},
    {"/tmp/caf\u00E9 \u03A9", Route::OemToAnsi},  // omega: in 437, not in 1252
    {"/tmp/caf\u00E9 \u03A9", Route::ThereAndBack},
    {"/tmp/\u03B1/\u0394", Route::OemToAnsi},       // Greek
    {"/tmp/\u20AC \u0160", Route::AnsiToOemAsIs},   // euro, S caron: in 1252, not in 437
    {"/tmp/\u0416\u2592", Route::AnsiToOemAsIs},    // Cyrillic and a shade
    {"C:\\tmp\\\u0416", Route::OemToAnsi},          // a DOS-form text
};

TEST_F(ExactNames, HandedOutTextReachesTheSameHostBytesByEveryRoute) {
  for (const RouteCase& c : kRoutes) {
    SCOPED_TRACE(std::string(c.host) + " route " + std::to_string(static_cast<int>(c.route)));
    ForgetProgramNames();
    std::string host;
    ASSERT_TRUE(HostPathFromDosUtf8(c.host, &host));
    std::string oem = OemTextFromHost(c.host);
    std::string got;
    switch (c.route) {
      case Route::OemAsIs: got = HostOf(oem, CodePage::Oem437); break;
      case Route::OemToAnsi: got = HostOf(ToAnsi(oem), CodePage::Ansi1252); break;
      case Route::ThereAndBack: got = HostOf(ToOem(ToAnsi(oem)), CodePage::Oem437); break;
      case Route::OemWithMember: {
        HostUnzipRunStarts();
        std::string path;
        NameTarget(oem + "\\", "f.txt", false, &path);
        host = HostAbsolutePath(host + "/f.txt");
        got = HostOf(path, CodePage::Oem437);
        EXPECT_EQ(host, HostOf(ToAnsi(path), CodePage::Ansi1252));
        HostUnzipRunEnds();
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

// Columns: what the case is, the host texts handed out in order, the OEM
// text each is handed out as. Each text names its own host text again, as
// it stands and through both conversions.
struct SiblingCase {
  const char* what;
  std::vector<std::string> hosts;
  std::vector<std::string> shown;
};

const SiblingCase kSiblings[] = {
    {"a look-alike, then the real name", {"/x/\u0141\u00F3d\u017A", "/x/L\u00F3dz"}, {"/x/L\xA2" "dz", "/x/L\xA2" "dz~1"}},
    {"the real name, then a look-alike", {"/x/L\u00F3dz", "/x/\u0141\u00F3d\u017A"}, {"/x/L\xA2" "dz", "/x/L\xA2" "dz~1"}},
    {"one name twice", {"/x/\u0141\u00F3d\u017A", "/x/\u0141\u00F3d\u017A/y"}, {"/x/L\xA2" "dz", "/x/L\xA2" "dz/y"}},
    {"an unused second argument", {"OUT/a_b", "OUT/a\u65E5b"}, {"OUT/a_b", "OUT/a_b~1"}},
    {"the program's folder beside the target",
     {"/home/ann/\u4E0B\u8F7D/setup", "/home/ann/\u6587\u6863/app"},
     {"/home/ann/__/setup", "/home/ann/__~1/app"}},
    {"an extension stays last", {"/x/\u65E5.txt", "/x/\u672C.txt", "/x/\u8A9E.txt"}, {"/x/_.txt", "/x/_~1.txt", "/x/_~2.txt"}},
    {"a number already taken", {"/x/\u65E5", "/x/_~1", "/x/\u672C"}, {"/x/_", "/x/_~1", "/x/_~2"}},
    {"what a conversion makes meets too", {"/x/\u03B1", "/x/a"}, {"/x/\xE0", "/x/a~1"}},  // alpha becomes a in 1252
    {"only siblings meet", {"/x/\u0141\u00F3d\u017A/a", "/y/L\u00F3dz/b", "/x/z/L\u00F3dz"},
     {"/x/L\xA2" "dz/a", "/y/L\xA2" "dz/b", "/x/z/L\xA2" "dz"}},
};

TEST_F(ExactNames, SiblingsWhoseTextsCouldMeetAreToldApart) {
  for (const SiblingCase& c : kSiblings) {
    SCOPED_TRACE(c.what);
    ForgetProgramNames();
    for (size_t i = 0; i < c.hosts.size(); ++i) EXPECT_EQ(c.shown[i], OemTextFromHost(c.hosts[i].c_str()));
    for (size_t i = 0; i < c.hosts.size(); ++i) {
      std::string host;
      ASSERT_TRUE(HostPathFromDosUtf8(c.hosts[i], &host));
      EXPECT_EQ(host, HostOf(c.shown[i], CodePage::Oem437));
      EXPECT_EQ(host, HostOf(ToAnsi(c.shown[i]), CodePage::Ansi1252));
      EXPECT_EQ(host, HostOf(ToOem(ToAnsi(c.shown[i])), CodePage::Oem437));
    }
  }
}

// A text the program did not get from the host means its own characters,
// whatever look-alikes were handed out in other folders.
TEST_F(ExactNames, ATextNotHandedOutIsItsOwnCharacters) {
  OemTextFromHost("/x/\u0141\u00F3d\u017A");
  EXPECT_EQ("/y/L\u00F3dz", HostOf("/y/L\xA2" "dz", CodePage::Oem437));
  EXPECT_EQ("/x/\u0141\u00F3d\u017A/L\u00F3dz", HostOf("/x/L\xA2" "dz/L\xA2" "dz", CodePage::Oem437));
  EXPECT_EQ("/x/Lodz", HostOf("/x/Lodz", CodePage::Oem437));
}

// Below the unzip folder a run makes only what lies along the member's
// target; a path there that is not the target, or a target that is not the
// folder and the member named, makes nothing. Columns: what, the call and
// what it answers during the run.
TEST_F(ExactNames, BelowTheFolderOnlyTheTargetIsMade) {
  ScratchDir dir;
  ScopedCwd cwd(dir.path());
  ASSERT_EQ(0, mkdir("out", 0755));
  ASSERT_EQ(0, mkdir("out/old", 0755));
  WriteFile(dir.Join("out/old.txt"), "old");
  HostUnzipRunStarts();
  std::string target;
  NameTarget("out\\", "sub/a.txt", false, &target);
  ASSERT_EQ(0, DosMakeDir("out\\sub"));
  HFILE file = 0;
  ASSERT_EQ(0, DosCreate(target.c_str(), 0, &file));
  DosClose(file);
  std::string absolute = "C:" + dir.path() + "\\out\\sub\\b.txt";
  struct Refusal {
    const char* what;
    std::function<bool()> made;
  };
  const Refusal refusals[] = {
      {"another file", [] { HFILE f = 0; return DosCreate("out\\b.txt", 0, &f) == 0; }},
      {"another file by the KERNEL", [] { return _lcreat("out\\b.txt", 0) != HFILE_ERROR; }},
      {"a file there opened for writing", [] { HFILE f = 0; return DosOpen("out\\old.txt", DOS_OPEN_READWRITE, &f) == 0; }},
      {"another folder", [] { return DosMakeDir("out\\c") == 0; }},
      {"a folder below another", [] { return DosMakeDir("out\\old\\c") == 0; }},
      {"by another text of the folder", [&] { HFILE f = 0; return DosCreate(absolute.c_str(), 0, &f) == 0; }},
  };
  for (const Refusal& r : refusals) EXPECT_FALSE(r.made()) << r.what;
  // The folders along the target, the unzip folder too, are held for work
  // on the folders themselves.
  for (const char* folder : {"out", "out\\sub"}) {
    HostName name;
    ASSERT_TRUE(ResolveProgramPath(folder, CodePage::Oem437, &name));
    struct stat held, there;
    ASSERT_EQ(0, fstat(ReachFolder(name, true), &held)) << folder;
    ASSERT_EQ(0, stat(dir.Join(name.place == Place::UnzipFolder ? "out" : "out/sub").c_str(), &there));
    EXPECT_EQ(held.st_ino, there.st_ino) << folder;
  }
  EXPECT_EQ(ListTree(dir.Join("out")), "old.txt\nold/\nsub/\nsub/a.txt\n");
  EXPECT_EQ(ReadFile(dir.Join("out/old.txt")), "old");
  // A target path that is not the folder and the member named fails closed.
  char name[] = "x.txt";
  HostMemberName(name, false);
  HostUnzipTarget("out\\y.txt", 4);
  EXPECT_NE(0, DosCreate("out\\y.txt", 0, &file));
  EXPECT_NE(0, DosCreate("out\\x.txt", 0, &file));
  EXPECT_EQ(HFILE_ERROR, _lcreat("out\\y.txt", 0));
  HostUnzipRunEnds();
  EXPECT_EQ(ListTree(dir.Join("out")), "old.txt\nold/\nsub/\nsub/a.txt\n");
  // Once the run is over the folder is an ordinary folder again.
  ASSERT_EQ(0, DosCreate("out\\b.txt", 0, &file));
  DosClose(file);
}

// The member's own name wins over whatever look-alike was handed out, and
// the overwrite question (OEM) and the file created (ANSI) name one file.
TEST_F(ExactNames, TheMemberIsSpelledAsTheArchiveStoresIt) {
  ScratchDir dir;
  ScopedCwd cwd(dir.path());
  OemTextFromHost("\u0141\u00F3d\u017A");  // "Lódz" now stands for Łódź in this folder
  HostUnzipRunStarts();
  std::string path;
  NameTarget("", "L\xA2" "dz", false, &path);
  EXPECT_EQ(dir.path() + "/L\u00F3dz", HostOf(path, CodePage::Oem437));

  NameTarget("out\\", "\xE0.txt", false, &path);  // alpha in code page 437
  std::string ansi = ToAnsi(path);
  EXPECT_EQ("out\\a.txt", ansi);
  EXPECT_EQ(dir.path() + "/out/\u03B1.txt", HostOf(path, CodePage::Oem437));
  EXPECT_EQ(dir.path() + "/out/\u03B1.txt", HostOf(ansi, CodePage::Ansi1252));

  NameTarget("out\\", "a.txt", false, &path);  // the next member really is a.txt
  EXPECT_EQ(dir.path() + "/out/a.txt", HostOf("out\\a.txt", CodePage::Oem437));
  EXPECT_EQ(dir.path() + "/out/a.txt", HostOf(ToAnsi("out\\a.txt"), CodePage::Ansi1252));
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
  ScratchDir dir;
  ScopedCwd cwd(dir.path());
  HostUnzipRunStarts();
  for (const Utf8Case& c : kUtf8Names) {
    SCOPED_TRACE(c.stored);
    std::string path;
    NameTarget("out\\", c.stored, true, &path);
    EXPECT_EQ(c.oem, path.substr(4));
    std::string host = dir.path() + "/" + c.host;
    EXPECT_EQ(host, HostOf(path, CodePage::Oem437));
    EXPECT_EQ(host, HostOf(ToAnsi(path), CodePage::Ansi1252));
    std::string folder = path.substr(0, path.find_last_of('\\'));
    EXPECT_EQ(host.substr(0, host.find_last_of('/')), HostAbsolutePath(HostOf(folder, CodePage::Oem437)));
  }
}

// Columns: a text the program is about to show (ANSI), where the one known
// name in it starts (npos: none) and its host characters joined.
struct ShownCase {
  const char* text;
  size_t start;
  const char* host;
};

std::string Joined(const ShownName& name) {
  std::string joined;
  for (const std::string& c : name.characters) joined += c;
  return joined;
}

// Shown names are the parts of a text that name what the run knows, one host
// character a byte: the target path, a folder along it, its base name alone,
// and a member left out before it has a target.
TEST_F(ExactNames, ShownNamesAreTheKnownPartsOfAText) {
  HostUnzipRunStarts();
  std::string path;
  NameTarget("out\\", "d/\u65E5.txt", true, &path);
  const ShownCase onTarget[] = {
      {"File out\\d\\_.txt already exists.", 5, "out/d/\u65E5.txt"},
      {"Unzipping _.txt", 10, "\u65E5.txt"},
      {"Could not create out\\d - aborting unzip operation", 17, "out/d"},
      {"Hello there", std::string::npos, ""},
  };
  for (const ShownCase& c : onTarget) {
    std::vector<ShownName> names = FindShownNames(c.text, CodePage::Ansi1252);
    ASSERT_EQ(names.size(), c.start == std::string::npos ? 0u : 1u) << c.text;
    if (names.empty()) continue;
    EXPECT_EQ(names[0].start, c.start) << c.text;
    EXPECT_EQ(names[0].length, names[0].characters.size()) << c.text;
    EXPECT_EQ(Joined(names[0]), c.host) << c.text;
  }
  char skipped[] = "../\xE2\x82\xAC.txt";  // the euro sign, stored as UTF-8
  HostMemberName(skipped, true);
  std::vector<ShownName> names = FindShownNames("Skipped ../_.txt: name leads outside the folder", CodePage::Oem437);
  ASSERT_EQ(names.size(), 1u);
  EXPECT_EQ(names[0].start, 8u);
  EXPECT_EQ(Joined(names[0]), "../\u20AC.txt");
}

// A folder told apart from a look-alike sibling by "~n" is shown by its own
// host name: each byte of its text has the host's character, the number
// none; in a message box and on the terminal alike. Columns: the host
// folders handed out in turn (below the scratch folder), their OEM texts.
TEST_F(ExactNames, AFolderToldApartIsShownByItsHostName) {
  ScratchDir dir;
  const std::vector<std::string> hosts = {"\u65E5", "\u672C", "\u8A9E.d", "\u6587.d", "\u4E0B"};
  const std::vector<std::string> texts = {"_", "_~1", "_.d", "_~1.d", "_~2"};
  for (const std::string& host : hosts) ASSERT_EQ(0, mkdir(dir.Join(host).c_str(), 0755));
  for (size_t i = 0; i < hosts.size(); ++i) {
    SCOPED_TRACE(hosts[i]);
    ForgetProgramNames();
    for (size_t j = 0; j < hosts.size(); ++j) {
      std::string oem = OemTextFromHost(dir.Join(hosts[j]).c_str());
      ASSERT_EQ(oem.substr(oem.size() - texts[j].size()), texts[j]);
    }
    HostUnzipRunStarts();
    std::string path;
    std::string folder = OemTextFromHost(dir.Join(hosts[i]).c_str()) + "\\";
    for (char& c : folder) {
      if (c == '/') c = '\\';
    }
    NameTarget(folder, "a.txt", false, &path);
    std::string host = dir.Join(hosts[i]) + "/a.txt";
    ASSERT_EQ(host, HostOf(path, CodePage::Oem437));

    std::string text = "File " + ToAnsi(path) + " already exists.";
    std::vector<ShownName> names = FindShownNames(text, CodePage::Ansi1252);
    ASSERT_EQ(names.size(), 1u) << text;
    EXPECT_EQ(names[0].start, 5u);
    EXPECT_EQ(names[0].length, path.size());
    ASSERT_EQ(names[0].characters.size(), names[0].length);
    EXPECT_EQ(Joined(names[0]), host);

    std::vector<size_t> ends;
    std::string shown = OemForTerminal(path.data(), path.size(), &ends);
    std::string dosHost = host;
    for (char& c : dosHost) {
      if (c == '/') c = '\\';
    }
    EXPECT_EQ(shown, dosHost);
    HostUnzipRunEnds();
  }
}

// Columns: the folder proposed (host text, handed out in OEM and shown in
// the field in ANSI), what the user left in the field (ANSI; null: the
// proposal untouched), the host folder it then names ("" = refused), and the
// component named in the refusal.
struct FieldCase {
  const char* proposed;
  const char* edited;
  const char* host;
  const char* unclear;
};

const FieldCase kFields[] = {
    {"/t/\u0418\u0432\u0430\u043D", nullptr, "/t/\u0418\u0432\u0430\u043D", ""},            // left alone
    {"/t/\u0418\u0432\u0430\u043D", "/t/____2", "", "____2"},                                 // a stand-in kept
    {"/t/\u0418\u0432\u0430\u043D", "/t/Ivan", "/t/Ivan", ""},                                // replaced whole
    {"/t/\u0418\u0432\u0430\u043D/sub", "/t/____/sub2", "/t/\u0418\u0432\u0430\u043D/sub2", ""},  // another edited
    {"/t/\u0418\u0432\u0430\u043D", "/t/____/new", "/t/\u0418\u0432\u0430\u043D/new", ""},    // one added
    {"/t/\u0141\u00F3d\u017A", "/t/L\xF3" "dz2", "", "L\xF3" "dz2"},                          // look-alike letters kept
    {"/t/\u0141\u00F3d\u017A", "/t/\xF3", "/t/\u00F3", ""},                                    // only an exact letter kept
    {"/t/caf\u00E9", "/t/caf\xE9s", "/t/caf\u00E9s", ""},                                      // nothing stood in
    {"/t/\u65E5\u672C", "/u/__", "/u/\u65E5\u672C", ""},                                       // the folder moved
    {"/t/\u65E5\u672C", "C:\\t\\__", "/t/\u65E5\u672C", ""},                                   // only the start typed
    {"/t/\u65E5\u672C", "C:\\t\\__x", "", "__x"},
    {"/t/\u20AC", "/t/\x80" "2", "/t/\u20AC" "2", ""},                                          // 1252 has the euro
};

TEST_F(ExactNames, TheFolderFieldKeepsWhatTheUserLeft) {
  for (const FieldCase& c : kFields) {
    SCOPED_TRACE(std::string(c.proposed) + " -> " + (c.edited ? c.edited : "(left)"));
    ForgetProgramNames();
    std::string shown = ToAnsi(OemTextFromHost(c.proposed));
    std::string edited = c.edited ? c.edited : shown;
    char unclear[262] = "";
    bool told = HostTakeEditedText(shown.c_str(), edited.c_str(), unclear, sizeof unclear);
    EXPECT_EQ(told, c.host[0] != '\0');
    EXPECT_EQ(std::string(c.unclear), unclear);
    if (!told) continue;
    EXPECT_EQ(c.host, HostOf(edited, CodePage::Ansi1252));
    EXPECT_EQ(c.host, HostOf(ToOem(edited), CodePage::Oem437));
  }
}

// What the layer keeps of names grows with the texts it hands out, never
// with the members of a run, however their names are spelled.
TEST_F(ExactNames, MembersAddNothingToWhatIsKept) {
  ScratchDir dir;
  ScopedCwd cwd(dir.path());
  std::string folder = OemTextFromHost("out/\u0416") + "\\";
  size_t kept = HandedOutCount();
  HostUnzipRunStarts();
  for (int i = 0; i < 2000; ++i) {
    std::string name = "\u65E5/" + std::to_string(i) + "\u672C.txt";
    std::string path;
    NameTarget(folder, name.c_str(), true, &path);
    std::string ansi = ToAnsi(path);
    EXPECT_EQ(dir.path() + "/out/\u0416/" + name, HostOf(ansi, CodePage::Ansi1252));
  }
  HostUnzipRunEnds();
  EXPECT_EQ(kept, HandedOutCount());
}

}  // namespace
