/*
 * Checks memory blocks, the Catch and Throw jump, string comparison and copying, and the loading
 * of the 3D control library. Several of these keep state outside the test: the countdown to forced
 * allocation failures, the catch frame and the record of 3D calls. The tests that use the
 * countdown or the 3D record therefore put them back when done, so that the order of tests does
 * not matter.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "platform/ctl3d.h"
#include "platform/kernel.h"

namespace {

TEST(Memory, BlocksAreZeroFilledAndFailuresCanBeForced) {
  auto* local = static_cast<unsigned char*>(LocalAlloc(LMEM_FIXED | LMEM_ZEROINIT, 2068));
  ASSERT_NE(nullptr, local);
  for (int i = 0; i < 2068; ++i) ASSERT_EQ(0, local[i]);
  EXPECT_EQ(nullptr, LocalFree(local));

  HGLOBAL global = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 1024);
  ASSERT_NE(0, global);
  auto* bytes = static_cast<unsigned char*>(GlobalLock(global));
  ASSERT_NE(nullptr, bytes);
  EXPECT_EQ(0, bytes[1023]);
  bytes[0] = 7;
  // A second lock gives the same address and raises the lock count to 2. The first unlock is true
  // because a lock remains, the second false because none does.
  EXPECT_EQ(bytes, GlobalLock(global));
  EXPECT_TRUE(GlobalUnlock(global));
  EXPECT_FALSE(GlobalUnlock(global));
  EXPECT_EQ(0, GlobalFree(global));
  // GlobalFree gives 0 on success and the handle itself on failure, as here for a block already
  // freed.
  EXPECT_EQ(global, GlobalFree(global));
  EXPECT_EQ(nullptr, GlobalLock(global));

  // One countdown serves both kinds of allocation: a and b use up the two successes, c and d fail,
  // and -1 turns the forcing off again before e.
  PlatformFailAllocationsAfter(2);
  void* a = LocalAlloc(LMEM_FIXED, 10);
  HGLOBAL b = GlobalAlloc(GMEM_FIXED, 10);
  void* c = LocalAlloc(LMEM_FIXED, 10);
  HGLOBAL d = GlobalAlloc(GMEM_FIXED, 10);
  PlatformFailAllocationsAfter(-1);
  void* e = LocalAlloc(LMEM_FIXED, 10);
  EXPECT_NE(nullptr, a);
  EXPECT_NE(0, b);
  EXPECT_EQ(nullptr, c);
  EXPECT_EQ(0, d);
  EXPECT_NE(nullptr, e);
  LocalFree(a);
  GlobalFree(b);
  LocalFree(e);
}

CATCHBUF frame;

// Volatile so that the count is read from memory again after Catch returns the second time.
volatile int passes = 0;

// Catch must have filled the frame, and the function that called it must not have returned yet;
// CatchThrown is still waiting here.
[[noreturn]] void ThrowFromInner(int code) { Throw(&frame, code); }
[[noreturn]] void ThrowFromMiddle(int code) { ThrowFromInner(code); }

// For code 300, Catch first returns 0, passes becomes 1 and the throw goes up through two calls;
// Catch then returns 300, passes becomes 2 and 300 is the result.
int CatchThrown(int code) {
  passes = 0;
  int result = Catch(&frame);
  passes = passes + 1;
  if (result == 0) ThrowFromMiddle(code);
  return result;
}

TEST(CatchThrow, CatchReturnsTheThrownCode) {
  for (int code : {1, 2, 300}) {
    EXPECT_EQ(code, CatchThrown(code));
    EXPECT_EQ(2, passes);
  }
  // A thrown 0 arrives as 1. If it came back as 0 it would look like the first return, and
  // CatchThrown would throw without end.
  EXPECT_EQ(1, CatchThrown(0));
}

struct CompareCase {
  const char* a;
  const char* b;
  int exact;     // sign of lstrcmp
  int ignoring;  // sign of lstrcmpi
};

// Bytes compare as unsigned, so 0xE9 sorts after "e". Case pairs do not share one distance: 0xC4
// and 0xE4 are 0x20 apart, 0x8A and 0x9A 0x10, while 0xD7 and 0xF7 are 0x20 apart and no pair.
const CompareCase kCompareCases[] = {
    // a                b                exact ignoring
    {"Packly", "Packly", 0, 0},
    {"PACKLY", "packly", -1, 0},
    {"packly.exe", "Packly", 1, 1},
    {"abc", "abd", -1, -1},
    {"", "a", -1, -1},
    {"\xC4rger", "\xE4rger", -1, 0},  // A/a diaeresis
    {"\x8A", "\x9A", -1, 0},          // S/s caron
    {"\x9F", "\xFF", -1, 0},          // Y/y diaeresis
    {"\xD7", "\xF7", -1, -1},         // times and divide are no letters
    {"\xE9", "e", 1, 1},
};

// Only the sign of a comparison is checked, not its size.
int Sign(int v) { return (v > 0) - (v < 0); }

TEST(Strings, CompareTable) {
  for (const CompareCase& c : kCompareCases) {
    EXPECT_EQ(c.exact, Sign(lstrcmp(c.a, c.b))) << c.a << " " << c.b;
    EXPECT_EQ(c.ignoring, Sign(lstrcmpi(c.a, c.b))) << c.a << " " << c.b;
    EXPECT_EQ(-c.ignoring, Sign(lstrcmpi(c.b, c.a))) << c.a << " " << c.b;
  }
}

TEST(Strings, LengthAndBoundedCopy) {
  EXPECT_EQ(6, lstrlen("Packly"));
  EXPECT_EQ(0, lstrlen(""));
  char buffer[8];
  std::memset(buffer, '#', sizeof buffer);
  // The count includes the terminator: 5 gives four letters and a zero, and buffer[5] stays
  // untouched.
  EXPECT_EQ(buffer, lstrcpyn(buffer, "Self-Extractor", 5));
  EXPECT_STREQ("Self", buffer);
  EXPECT_EQ('#', buffer[5]);
  lstrcpyn(buffer, "ab", 8);
  EXPECT_STREQ("ab", buffer);
  buffer[0] = 'x';
  // With a count of 0 nothing is written, not even a terminator.
  lstrcpyn(buffer, "zzz", 0);
  EXPECT_EQ('x', buffer[0]);
}

typedef BOOL(CALLBACK* Ctl3dEntry)(HINSTANCE);

// A null result stays null through both casts, so callers can test for a missing entry point.
Ctl3dEntry Entry(HINSTANCE library, const char* name) {
  return reinterpret_cast<Ctl3dEntry>(reinterpret_cast<void (*)()>(GetProcAddress(library, name)));
}

TEST(Library, OnlyTheThreeDControlLibraryLoads) {
  struct {
    const char* name;
    bool loads;
  } cases[] = {
      // name                      loads
      {"CTL3DV2.DLL", true},
      {"ctl3d.dll", true},
      {"C:\\WINDOWS\\SYSTEM\\CTL3DV2.DLL", true},
      {"CTL3DV2", true},
      {"CTL3D32.DLL", false},
      {"USER.EXE", false},
      {"", false},
  };
  for (const auto& c : cases) {
    HINSTANCE library = LoadLibrary(c.name);
    // Values below 32 are error codes, not handles; 2 means the file was not found. Only a real
    // handle is freed.
    EXPECT_EQ(c.loads, library >= 32) << c.name;
    if (!c.loads) {
      EXPECT_EQ(2, library) << c.name;
    } else {
      FreeLibrary(library);
    }
  }
}

TEST(Library, EntryPointsSwitchTheThreeDStyle) {
  // Clears what earlier loads left in the record, since exactly one load is expected below.
  PlatformCtl3dReset();
  HINSTANCE library = LoadLibrary("CTL3DV2.DLL");
  ASSERT_GE(library, 32);
  EXPECT_EQ(nullptr, GetProcAddress(library, "Ctl3dColorChange"));
  EXPECT_EQ(nullptr, GetProcAddress(2, "Ctl3dRegister"));
  Ctl3dEntry autoSubclass = Entry(library, "Ctl3dAutoSubclass");
  Ctl3dEntry registerEntry = Entry(library, "Ctl3dRegister");
  Ctl3dEntry unregister = Entry(library, "Ctl3dUnregister");
  ASSERT_NE(nullptr, autoSubclass);
  ASSERT_NE(nullptr, registerEntry);
  ASSERT_NE(nullptr, unregister);

  EXPECT_FALSE(PlatformCtl3dActive());
  EXPECT_TRUE(registerEntry(PlatformInstance()));
  // Registering alone does not switch the style on; only the automatic subclassing does, and
  // unregistering ends it.
  EXPECT_FALSE(PlatformCtl3dActive());
  EXPECT_TRUE(autoSubclass(PlatformInstance()));
  EXPECT_TRUE(PlatformCtl3dActive());
  EXPECT_TRUE(unregister(PlatformInstance()));
  EXPECT_FALSE(PlatformCtl3dActive());

  Ctl3dCalls calls = PlatformCtl3dCalls();
  EXPECT_EQ(1, calls.loads);
  EXPECT_EQ(1, calls.registers);
  EXPECT_EQ(1, calls.autoSubclasses);
  EXPECT_EQ(1, calls.unregisters);
  EXPECT_EQ(PlatformInstance(), calls.lastInstance);
  FreeLibrary(library);
  PlatformCtl3dReset();
}

}  // namespace
