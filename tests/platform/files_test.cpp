/*
 * Drives two families of file calls, the _lopen kind and the Dos kind, against real files in a
 * scratch folder. The fixture makes that folder the current one, so a bare name given to a call
 * and dir.Join of the same name reach one file; each test prepares or checks content from the host
 * side with ReadFile, WriteFile and the like. The first family reports failure as HFILE_ERROR,
 * while the second returns an error code, 0 for success, and hands its result back through a
 * pointer. Handles from one family are also used with the other, as both share a table.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "platform/dos.h"
#include "platform/kernel.h"
#include "tests/platform/test_support.h"

namespace {

class Files : public ::testing::Test {
 protected:
  ScratchDir dir;
  // Must stay below dir: members are built in order of declaration, and this one takes its path
  // from dir.
  ScopedCwd cwd{dir.path()};
};

// The literals are broken before "e.txt" because e is a hex digit: written in one piece, the
// escape would run on to \xDFe, which does not fit a char.
TEST_F(Files, OneNameByTheAnsiAndTheOemRoute) {
  // "Grüße.txt": u diaeresis is 0xFC in 1252 and 0x81 in 437, sharp s is 0xDF and 0xE1.
  HFILE created = _lcreat("Gr\xFC\xDF" "e.txt", 0);
  ASSERT_NE(HFILE_ERROR, created);
  EXPECT_EQ(5u, _lwrite(created, "hello", 5));
  EXPECT_EQ(0, _lclose(created));
  EXPECT_EQ("hello", ReadFile(dir.Join("Gr\u00FC\u00DFe.txt")));

  HFILE opened = 0;
  ASSERT_EQ(0, DosOpen("Gr\x81\xE1" "e.txt", DOS_OPEN_READ, &opened));
  char buffer[16] = {};
  WORD read = 0;
  // Asking for 16 bytes of a 5-byte file succeeds with a short count; the zero-filled buffer
  // supplies the terminator for the comparison below.
  EXPECT_EQ(0, DosRead(opened, buffer, sizeof buffer, &read));
  EXPECT_EQ(5, read);
  EXPECT_STREQ("hello", buffer);
  EXPECT_EQ(0, DosClose(opened));
  EXPECT_EQ(DOS_ERROR_INVALID_HANDLE, DosClose(opened));
}

TEST_F(Files, ReadSeekAndLongRead) {
  WriteFile(dir.Join("data.bin"), "0123456789");
  std::string absolute = dir.Join("data.bin");
  HFILE file = _lopen(absolute.c_str(), OF_READ | OF_SHARE_DENY_WRITE);
  ASSERT_NE(HFILE_ERROR, file);
  EXPECT_EQ(10, _llseek(file, 0, FILE_END));
  EXPECT_EQ(4, _llseek(file, 4, FILE_BEGIN));
  // Relative to the 4 just reached, so 4 + 2 = 6, and the read that follows takes bytes 6 to 9.
  EXPECT_EQ(6, _llseek(file, 2, FILE_CURRENT));
  char buffer[16] = {};
  EXPECT_EQ(4u, _lread(file, buffer, 4));
  EXPECT_STREQ("6789", buffer);
  // At the end of the file a read gives 0, which is no error; a failed read gives HFILE_ERROR as a
  // UINT, as on the closed handle below.
  EXPECT_EQ(0u, _lread(file, buffer, 4));
  EXPECT_EQ(0, _llseek(file, 0, FILE_BEGIN));
  EXPECT_EQ(10, _hread(file, buffer, 16));
  // Taken as an unsigned position, -1 is 0xFFFFFFFF, the very value that reports failure, so it
  // can never be a valid result.
  EXPECT_EQ(HFILE_ERROR, _llseek(file, -1, FILE_BEGIN));
  EXPECT_EQ(static_cast<UINT>(HFILE_ERROR), _lwrite(file, "x", 1));  // opened for reading
  EXPECT_EQ(0, _lclose(file));
  EXPECT_EQ(HFILE_ERROR, _lclose(file));
  EXPECT_EQ(static_cast<UINT>(HFILE_ERROR), _lread(file, buffer, 1));
}

// Positions are unsigned 32-bit: from the start up to 4 GiB - 2, relative
// seeks signed, and a position that does not fit below 0xFFFFFFFF fails.
TEST_F(Files, PositionsPastTwoGiBAreUnsigned) {
  // 3 GiB, beyond what a signed 32-bit position can hold.
  const DWORD tail = 0xC0000000u;
  {
    FILE* sparse = fopen(dir.Join("sparse.bin").c_str(), "wb");
    ASSERT_NE(sparse, nullptr);
    // Seeking past the end before writing leaves a hole, so the file is 3 GiB + 4 bytes long
    // without all of it being written.
    ASSERT_EQ(fseeko(sparse, (off_t)tail, SEEK_SET), 0);
    ASSERT_EQ(fwrite("tail", 1, 4, sparse), 4u);
    fclose(sparse);
  }
  HFILE file = _lopen(dir.Join("sparse.bin").c_str(), OF_READ);
  ASSERT_NE(HFILE_ERROR, file);
  EXPECT_EQ(_llseek(file, 0, FILE_END), tail + 4);
  EXPECT_EQ(_llseek(file, 0x80000000u, FILE_BEGIN), 0x80000000u);
  // 0x80000000 + 0x40000000 = 0xC0000000, which is tail.
  EXPECT_EQ(_llseek(file, 0x40000000u, FILE_CURRENT), tail);
  char buffer[8] = {};
  EXPECT_EQ(_lread(file, buffer, 8), 4u);
  EXPECT_STREQ(buffer, "tail");
  // Here the offset counts as signed: 0xC0000004 - 4 = 0xC0000000.
  EXPECT_EQ(_llseek(file, (DWORD)-4, FILE_END), tail);
  EXPECT_EQ(_llseek(file, 0xFFFFFFFEu, FILE_BEGIN), 0xFFFFFFFEu);
  // 0xFFFFFFFE + 1 would be 0xFFFFFFFF, which cannot be told from HFILE_ERROR.
  EXPECT_EQ(_llseek(file, 1, FILE_CURRENT), (DWORD)HFILE_ERROR);
  EXPECT_EQ(_llseek(file, 0xFFFFFFFFu, FILE_BEGIN), (DWORD)HFILE_ERROR);
  DWORD position = 0;
  // The cast makes tail negative as a LONG, yet from the start of the file it is still read as
  // unsigned.
  EXPECT_EQ(DosSeek(file, (LONG)tail, DOS_SEEK_SET, &position), 0);
  EXPECT_EQ(position, tail);
  EXPECT_EQ(_lclose(file), 0);

  // A file of 4 GiB or more has no end that a position can give.
  std::filesystem::resize_file(dir.Join("sparse.bin"), 0x100000000ull);
  file = _lopen(dir.Join("sparse.bin").c_str(), OF_READ);
  // The end, 0x100000000, needs 33 bits. Only this seek fails: the handle goes on working for
  // positions that fit.
  EXPECT_EQ(_llseek(file, 0, FILE_END), (DWORD)HFILE_ERROR);
  EXPECT_EQ(_llseek(file, tail, FILE_BEGIN), tail);
  EXPECT_EQ(_lread(file, buffer, 4), 4u);
  EXPECT_EQ(std::string(buffer, 4), "tail");
  EXPECT_EQ(_lclose(file), 0);
}

TEST_F(Files, CreateEmptiesAndRefusesFoldersAndReadOnlyFiles) {
  WriteFile(dir.Join("old.txt"), "old content");
  HFILE file = _lcreat("old.txt", 0);
  ASSERT_NE(HFILE_ERROR, file);
  EXPECT_EQ(0, _lclose(file));
  EXPECT_EQ("", ReadFile(dir.Join("old.txt")));

  ASSERT_EQ(0, mkdir(dir.Join("folder").c_str(), 0755));
  EXPECT_EQ(HFILE_ERROR, _lcreat("folder", 0));
  EXPECT_EQ(HFILE_ERROR, _lopen("folder", OF_READ));
  HFILE handle = 0;
  EXPECT_EQ(DOS_ERROR_ACCESS_DENIED, DosCreate("folder", 0, &handle));

  WriteFile(dir.Join("locked.txt"), "keep");
  ASSERT_EQ(0, chmod(dir.Join("locked.txt").c_str(), 0444));
  EXPECT_EQ(HFILE_ERROR, _lcreat("locked.txt", 0));
  EXPECT_EQ(DOS_ERROR_ACCESS_DENIED, DosCreate("locked.txt", 0, &handle));
  EXPECT_EQ(DOS_ERROR_ACCESS_DENIED, DosOpen("locked.txt", DOS_OPEN_READWRITE, &handle));
  // A refused create must not have emptied the file on its way to the error.
  EXPECT_EQ("keep", ReadFile(dir.Join("locked.txt")));
  ASSERT_EQ(0, DosOpen("locked.txt", DOS_OPEN_READ, &handle));
  EXPECT_EQ(0, DosClose(handle));
}

// A pipe or a device is never opened for writing, by either route: the call
// fails at once instead of waiting for a reader or handing the bytes on.
TEST_F(Files, OnlyRegularFilesAreOpenedForWriting) {
  // Nobody reads from this pipe, so a plain blocking open for writing would hang the test here.
  ASSERT_EQ(0, mkfifo(dir.Join("pipe").c_str(), 0666));
  for (const char* name : {"pipe", "/dev/null"}) {
    HFILE handle = 0;
    EXPECT_EQ(HFILE_ERROR, _lcreat(name, 0)) << name;
    EXPECT_EQ(HFILE_ERROR, _lopen(name, OF_WRITE)) << name;
    EXPECT_EQ(DOS_ERROR_ACCESS_DENIED, DosCreate(name, 0, &handle)) << name;
    EXPECT_EQ(DOS_ERROR_ACCESS_DENIED, DosOpen(name, DOS_OPEN_READWRITE, &handle)) << name;
  }
  struct stat info;
  ASSERT_EQ(0, stat(dir.Join("pipe").c_str(), &info));
  // The refused calls must not have put a regular file in the pipe's place.
  EXPECT_TRUE(S_ISFIFO(info.st_mode));
}

TEST_F(Files, FailuresGiveDosErrors) {
  HFILE handle = 0;
  EXPECT_EQ(DOS_ERROR_FILE_NOT_FOUND, DosOpen("missing.txt", DOS_OPEN_READ, &handle));
  // A missing last name and a missing folder on the way to it are different errors.
  EXPECT_EQ(DOS_ERROR_PATH_NOT_FOUND, DosOpen("nowhere\\missing.txt", DOS_OPEN_READ, &handle));
  EXPECT_EQ(DOS_ERROR_PATH_NOT_FOUND, DosCreate("nowhere\\new.txt", 0, &handle));
  {
    // nullptr unsets the variable, so drive Q is unmapped whatever environment the test is started
    // in.
    ScopedEnv driveQ("PACKLY_SFX_DRIVE_Q", nullptr);
    EXPECT_EQ(DOS_ERROR_NOT_READY, DosOpen("Q:\\x.txt", DOS_OPEN_READ, &handle));
    EXPECT_EQ(DOS_ERROR_NOT_READY, DosCreate("Q:\\x.txt", 0, &handle));
    EXPECT_EQ(HFILE_ERROR, _lopen("Q:\\x.txt", OF_READ));
    EXPECT_EQ(HFILE_ERROR, _lcreat("Q:\\x.txt", 0));
  }
  WORD done = 0;
  EXPECT_EQ(DOS_ERROR_INVALID_HANDLE, DosWrite(77, "x", 1, &done));
  EXPECT_EQ(DOS_ERROR_INVALID_HANDLE, DosRead(-1, &done, 1, &done));
}

TEST_F(Files, MappedDriveLetterReachesItsFolder) {
  ScopedEnv driveE("PACKLY_SFX_DRIVE_E", dir.path().c_str());
  HFILE handle = 0;
  ASSERT_EQ(0, DosCreate("E:\\on-e.txt", 0, &handle));
  WORD done = 0;
  EXPECT_EQ(0, DosWrite(handle, "abc", 3, &done));
  EXPECT_EQ(3, done);
  EXPECT_EQ(0, _lclose(handle));  // one handle table for both families
  EXPECT_EQ("abc", ReadFile(dir.Join("on-e.txt")));
}

TEST_F(Files, WriteOfZeroBytesTruncatesAtThePosition) {
  WriteFile(dir.Join("long.txt"), "0123456789");
  HFILE handle = 0;
  ASSERT_EQ(0, DosOpen("long.txt", DOS_OPEN_READWRITE, &handle));
  DWORD position = 0;
  EXPECT_EQ(0, DosSeek(handle, 4, DOS_SEEK_SET, &position));
  EXPECT_EQ(4u, position);
  // Starts at a value that cannot be right, so the 0 below shows that the call stored its count.
  WORD done = 99;
  EXPECT_EQ(0, DosWrite(handle, "", 0, &done));
  EXPECT_EQ(0, done);
  // The end has moved from 10 to 4: the empty write cut the file to "0123". Going back 2 and
  // writing "AB" then replaces "23".
  EXPECT_EQ(0, DosSeek(handle, 0, DOS_SEEK_END, &position));
  EXPECT_EQ(4u, position);
  EXPECT_EQ(0, DosSeek(handle, -2, DOS_SEEK_CUR, &position));
  EXPECT_EQ(2u, position);
  EXPECT_EQ(0, DosWrite(handle, "AB", 2, &done));
  EXPECT_EQ(0, DosClose(handle));
  EXPECT_EQ("01AB", ReadFile(dir.Join("long.txt")));
}

}  // namespace
