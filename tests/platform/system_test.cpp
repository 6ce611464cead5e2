/*
 * Checks what the platform tells a program about its surroundings: the DOS environment block, the
 * Windows directory, the version, the error mode and the module's name and handle, and also the
 * state PlatformStart leaves behind. Cases that depend on host variables set them through
 * ScopedEnv and then ask the platform again, so they rely on each answer following the environment
 * as it is at that moment.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "platform/kernel.h"
#include "tests/platform/test_support.h"

namespace {

// Splits the block into its entries: each ends in a NUL, and an empty one ends the block, so
// "A=1", NUL, "B=2", NUL, NUL gives two strings.
std::vector<std::string> EnvironmentEntries() {
  std::vector<std::string> entries;
  for (const char* p = GetDOSEnvironment(); *p != '\0'; p += std::strlen(p) + 1) entries.push_back(p);
  return entries;
}

int CountStartingWith(const std::vector<std::string>& entries, const std::string& prefix) {
  int n = 0;
  for (const std::string& e : entries) n += e.compare(0, prefix.size(), prefix) == 0;
  return n;
}

bool Contains(const std::vector<std::string>& entries, const std::string& entry) {
  for (const std::string& e : entries) {
    if (e == entry) return true;
  }
  return false;
}

struct TempCase {
  const char* temp;    // TEMP, nullptr for unset
  const char* tmpdir;  // TMPDIR, nullptr for unset
  const char* entry;   // the block's TEMP entry
};

// TEMP counts as soon as it is set, even when empty. Without it TMPDIR supplies the value, and an
// unset or empty TMPDIR gives way to /tmp.
const TempCase kTempCases[] = {
    // temp        tmpdir          entry
    {"C:\\T", "/var/tmp", "TEMP=C:\\T"},
    {"", "/var/tmp", "TEMP="},
    {nullptr, "/var/tmp", "TEMP=/var/tmp"},
    {nullptr, nullptr, "TEMP=/tmp"},
    {nullptr, "", "TEMP=/tmp"},
};

TEST(Environment, TempRule) {
  for (const TempCase& c : kTempCases) {
    ScopedEnv temp("TEMP", c.temp);
    ScopedEnv tmpdir("TMPDIR", c.tmpdir);
    std::vector<std::string> entries = EnvironmentEntries();
    EXPECT_TRUE(Contains(entries, c.entry)) << c.entry;
    // A TEMP made up from TMPDIR or /tmp must not stand beside a second TEMP entry.
    EXPECT_EQ(1, CountStartingWith(entries, "TEMP=")) << c.entry;
  }
}

TEST(Environment, HostValuesInOem) {
  ScopedEnv value("PLATFORM_TEST_VALUE", "caf\u00E9 \u2554");
  const char* before = GetDOSEnvironment();
  // The text is copied now, while the pointer is kept across the two later calls for a block;
  // comparing them at the end shows whether those calls disturbed the first block.
  std::string keep = before;
  EXPECT_TRUE(Contains(EnvironmentEntries(), "PLATFORM_TEST_VALUE=caf\x82 \xC9"));
  ScopedEnv other("PLATFORM_TEST_OTHER", "1");
  EXPECT_TRUE(Contains(EnvironmentEntries(), "PLATFORM_TEST_OTHER=1"));
  EXPECT_EQ(keep, before);  // an earlier block stays readable
}

struct WindowsDirCase {
  const char* windir;
  const char* dataHome;
  const char* home;
  const char* expected;
};

// A WINDIR that is not empty decides, without its drive letter and with backslashes. Otherwise the
// folder lies under XDG_DATA_HOME, or under .local/share in HOME when that variable is unset or,
// as in the last row, not an absolute path.
const WindowsDirCase kWindowsDirCases[] = {
    // windir          dataHome      home           expected
    {"/opt/win", "/data", "/home/ann", "\\opt\\win"},
    {"C:\\WINDOWS", "/data", "/home/ann", "\\WINDOWS"},
    {nullptr, "/data", "/home/ann", "\\data\\packly-sfx"},
    {nullptr, nullptr, "/home/ann", "\\home\\ann\\.local\\share\\packly-sfx"},
    {"", "relative", "/home/b\u00F6", "\\home\\b\xF6\\.local\\share\\packly-sfx"},  // ANSI
};

TEST(Environment, WindowsDirectory) {
  for (const WindowsDirCase& c : kWindowsDirCases) {
    ScopedEnv windir("WINDIR", c.windir);
    ScopedEnv dataHome("XDG_DATA_HOME", c.dataHome);
    ScopedEnv home("HOME", c.home);
    char buffer[262];
    UINT n = GetWindowsDirectory(buffer, sizeof buffer);
    EXPECT_STREQ(c.expected, buffer);
    EXPECT_EQ(std::strlen(c.expected), n);
  }
  ScopedEnv windir("WINDIR", "/opt/windows");
  // A folder that does not fit is not cut: the answer is the size needed.
  char small[6];
  // "\opt\windows" has 12 characters and needs a NUL, which makes 13; the buffer of 6 gets an
  // empty string.
  EXPECT_EQ(13u, GetWindowsDirectory(small, sizeof small));
  EXPECT_STREQ("", small);
}

struct VersionCase {
  const char* setting;  // PACKLY_SFX_WINVER
  DWORD version;
};

TEST(System, VersionTable) {
  // The low byte is the major version and the next byte the minor one, read as a whole number:
  // "3.95" gives 95, which is 0x5F. The high word is the same in each row, and no setting means
  // 3.10.
  const VersionCase cases[] = {
      // setting   version
      {nullptr, 0x05000A03},
      {"3.0", 0x05000003},
      {"3.10", 0x05000A03},
      {"3.95", 0x05005F03},
  };
  for (const VersionCase& c : cases) {
    ScopedEnv winver("PACKLY_SFX_WINVER", c.setting);
    EXPECT_EQ(c.version, GetVersion()) << (c.setting ? c.setting : "unset");
  }
}

TEST(System, ErrorModeIsRecorded) {
  UINT first = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
  // SetErrorMode returns the mode it replaces, here the two flags 0x0001 and 0x8000 together,
  // while the same call puts the first mode back.
  EXPECT_EQ(0x8001, SetErrorMode(first));
  EXPECT_EQ(first, PlatformErrorMode());
}

std::string OwnPathTheDosWay() {
  char buffer[PATH_MAX];
  // The length readlink returns bounds the string, as no NUL is written; a failure gives an empty
  // path.
  ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer);
  std::string path(buffer, n > 0 ? static_cast<size_t>(n) : 0);
  for (char& c : path) {
    if (c == '/') c = '\\';
  }
  return path;
}

TEST(System, ModuleFileNameAndHandle) {
  char buffer[262];
  int n = GetModuleFileName(PlatformInstance(), buffer, sizeof buffer);
  std::string expected = OwnPathTheDosWay();
  EXPECT_EQ(expected, buffer);
  EXPECT_EQ(static_cast<int>(expected.size()), n);
  EXPECT_NE(0, PlatformInstance());

  char shortBuffer[8];
  // Unlike the Windows directory, a module name that does not fit is cut: seven characters and the
  // NUL fill the eight bytes, and the count is of what was copied.
  EXPECT_EQ(7, GetModuleFileName(PlatformInstance(), shortBuffer, sizeof shortBuffer));
  EXPECT_EQ(expected.substr(0, 7), shortBuffer);

  // A drive letter and a change of case must not keep the path from being recognised; the bare
  // module name below has to give the same handle.
  std::string upper = "C:" + expected;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  HMODULE byPath = GetModuleHandle(upper.c_str());
  EXPECT_NE(0, byPath);
  EXPECT_EQ(byPath, GetModuleHandle("pl-se-01"));
  EXPECT_EQ(n, GetModuleFileName(byPath, buffer, sizeof buffer));
  EXPECT_EQ(0, GetModuleHandle("KERNEL"));
  // One character too many, or the path of some other program, must not match.
  EXPECT_EQ(0, GetModuleHandle((expected + "x").c_str()));
  EXPECT_EQ(0, GetModuleHandle("\\tmp\\setup.exe"));
}

// A process started with its standard descriptors closed: each is open on
// /dev/null once the platform has started (input for reading, the others
// for writing), so no file of the program can take its place; and a
// file-size limit is left to show as a short write.
int StartWithNothingOpen() {
  close(STDIN_FILENO);
  close(STDOUT_FILENO);
  close(STDERR_FILENO);
  // Set to the default first, so that the ignored state found at the end can only come from
  // PlatformStart.
  signal(SIGXFSZ, SIG_DFL);
  char name[] = "setup";
  char* argv[] = {name, nullptr};
  PlatformStart(1, argv);
  struct stat null;
  // Standard error is not available for messages here, so the result tells which check failed: 10
  // for /dev/null itself, 20 to 22 for a descriptor that is not that device, 30 to 32 for a wrong
  // access mode, 40 for the signal.
  if (stat("/dev/null", &null) != 0) return 10;
  const int modes[] = {O_RDONLY, O_WRONLY, O_WRONLY};
  for (int fd = 0; fd < 3; ++fd) {
    struct stat info;
    if (fstat(fd, &info) != 0 || !S_ISCHR(info.st_mode) || info.st_rdev != null.st_rdev) return 20 + fd;
    if ((fcntl(fd, F_GETFL) & O_ACCMODE) != modes[fd]) return 30 + fd;
  }
  struct sigaction current;
  if (sigaction(SIGXFSZ, nullptr, &current) != 0 || current.sa_handler != SIG_IGN) return 40;
  return 0;
}

TEST(SystemDeathTest, StartOpensClosedStandardDescriptorsOnDevNull) {
  // The statement runs in a child process, so the test program keeps its own descriptors; the
  // function's result becomes the child's exit code.
  EXPECT_EXIT(std::_Exit(StartWithNothingOpen()), ::testing::ExitedWithCode(0), "");
}

}  // namespace
