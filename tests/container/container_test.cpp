// The prefix check, the end-record check, the message tables and the
// settings block.
#include <gtest/gtest.h>

#include <cstring>

#include "container/container.h"
#include "engine/little_endian.h"
#include "tests/support/engine_harness.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/zip_writer.h"

namespace {

// A container of the real layout around a fake program: filler, the record
// at `recordAt`, more filler, then the archive.
struct Container {
  std::string bytes;
  uint32_t zipStart;
  uint32_t recordAt;
};

Container MakeContainer(uint32_t recordAt = 300, uint32_t programSize = 40000) {
  Container c;
  c.recordAt = recordAt;
  c.bytes.assign(programSize, '\0');
  for (uint32_t i = 0; i < programSize; i++) c.bytes[i] = (char)(i % 251);
  uint8_t record[46] = {'q', 'j', 'x', 1, 's', 'f', 'x', 2};
  WriteLe16(record + 42, 0xFFFF);
  WriteLe16(record + 44, 1);
  c.zipStart = programSize;
  WriteLe32(record + SFX_OFFSET_ZIP_START, c.zipStart);
  memcpy(&c.bytes[recordAt], record, 46);
  ZipWriter zip;
  zip.Add(StoredMember("a.txt", "a"));
  c.bytes += zip.Finish();
  uint32_t crc = Crc32Of(c.bytes.substr(0, c.zipStart));
  WriteLe32((uint8_t*)&c.bytes[recordAt + 8], crc);
  return c;
}

const SfxHeader& RecordOf(const Container& c) {
  static SfxHeader record;
  memcpy(&record, c.bytes.data() + c.recordAt, 46);
  return record;
}

std::string Verify(const Container& c, const SfxHeader& record) {
  ScratchDir dir;
  WriteFile(dir.Join("sfx"), c.bytes);
  StartEngine(dir.Join("sfx"));
  std::string error = RunCatching([&] { VerifyPrefix(record, HeaderPrefixCrc(record), HeaderZipStart(record)); });
  StopEngine();
  return error;
}

TEST(PrefixCheck, AcceptsTheContainerAsBuilt) {
  Container c = MakeContainer();
  EXPECT_EQ(Verify(c, RecordOf(c)), "");
}

TEST(PrefixCheck, AnyChangedByteOfThePrefixIsHeaderCorrupt) {
  Container good = MakeContainer();
  // Columns: offset changed (program start, inside the record's magic, its
  // CRC, its other fields, the last prefix byte).
  for (uint32_t at : {0u, 1000u, 300u, 308u, 311u, 330u, good.zipStart - 1}) {
    SCOPED_TRACE(at);
    Container bad = good;
    bad.bytes[at] ^= 0x01;
    // The running program's record is the one in its file.
    EXPECT_EQ(Verify(bad, RecordOf(bad)), HEADER_CORRUPT_TEXT);
  }
}

TEST(PrefixCheck, BadZipStartsAreHeaderCorrupt) {
  Container c = MakeContainer();
  for (uint32_t zipStart : {0u, (uint32_t)c.bytes.size() + 1, 0x7FFFFFF0u}) {
    SCOPED_TRACE(zipStart);
    SfxHeader record = RecordOf(c);
    WriteLe32(record.zip_start, zipStart);
    EXPECT_EQ(Verify(c, record), HEADER_CORRUPT_TEXT);
  }
}

TEST(PrefixCheck, AnEarlierCopyOfTheMagicIsFoundFirstAndFails) {
  Container c = MakeContainer(600);
  SfxHeader record = RecordOf(c);
  // A template carrying the real magic ahead of the patched record: its zero
  // CRC field is the one cleared, so the sum comes out wrong.
  memcpy(&c.bytes[100], record.magic, 8);
  memset(&c.bytes[108], 0, 4);
  std::string recomputed = c.bytes.substr(0, c.zipStart);
  memset(&recomputed[608], 0, 4);
  WriteLe32((uint8_t*)&c.bytes[608], Crc32Of(recomputed));
  SfxHeader patched = RecordOf(c);
  EXPECT_EQ(Verify(c, patched), HEADER_CORRUPT_TEXT);
  // Without the early copy the same record passes.
  memset(&c.bytes[100], 0, 8);
  recomputed = c.bytes.substr(0, c.zipStart);
  memset(&recomputed[608], 0, 4);
  WriteLe32((uint8_t*)&c.bytes[608], Crc32Of(recomputed));
  EXPECT_EQ(Verify(c, RecordOf(c)), "");
}

// The prefix is checked in pieces of 64 KB: a record, its magic or its CRC
// field cut by a piece's end are found and cleared as anywhere else.
TEST(PrefixCheck, ARecordAcrossTheEndOfAPieceIsFoundAndItsFieldCleared) {
  // Columns: where the record starts, counted from the end of the first piece.
  for (int fromEnd : {-46, -12, -10, -9, -8, -7, -4, -1, 0, 1}) {
    SCOPED_TRACE(fromEnd);
    Container c = MakeContainer((uint32_t)(65536 + fromEnd), 200000);
    EXPECT_EQ(Verify(c, RecordOf(c)), "");
    for (uint32_t at : {65535u, 65536u, 131072u, c.zipStart - 1}) {
      Container bad = c;
      bad.bytes[at] ^= 0x40;
      EXPECT_EQ(Verify(bad, RecordOf(bad)), HEADER_CORRUPT_TEXT) << "changed at " << at;
    }
  }
  // A copy of the magic cut by the end of the second piece comes first.
  Container c = MakeContainer(150000, 200000);
  memcpy(&c.bytes[131072 - 3], RecordOf(c).magic, 8);
  std::string recomputed = c.bytes.substr(0, c.zipStart);
  memset(&recomputed[150008], 0, 4);
  WriteLe32((uint8_t*)&c.bytes[150008], Crc32Of(recomputed));
  EXPECT_EQ(Verify(c, RecordOf(c)), HEADER_CORRUPT_TEXT);
}

TEST(EndRecordCheck, TableOfOffsets) {
  ScratchDir dir;
  ZipWriter zip;
  zip.Add(StoredMember("a", "a"));
  std::string archive = zip.Finish();
  WriteFile(dir.Join("zip"), archive);
  uint32_t endAt = (uint32_t)archive.size() - 22;
  // Columns: end_record_offset, passes.
  const std::pair<uint32_t, bool> cases[] = {{0, true}, {endAt, true}, {endAt - 1, false},
                                             {(uint32_t)archive.size() - 2, false}, {90000, false}};
  for (auto& c : cases) {
    SCOPED_TRACE(c.first);
    StartEngine(dir.Join("zip"));
    std::string error = RunCatching([&] { CheckEndRecord(c.first, "damaged"); });
    StopEngine();
    EXPECT_EQ(error, c.second ? "" : "damaged");
  }
}

TEST(MessageTables, WindowTableDecodesToContiguousAnsiTextsAndTheTemplate) {
  StartEngine("/dev/null");
  LoadMessageTable();
  for (int i = 0; i < DIALOG_TEMPLATE_ENTRY; i++) {
    EXPECT_EQ(windowMessageOffsets[i + 1], windowMessageOffsets[i] + strlen(MessageText(i)) + 1) << i;
  }
  EXPECT_STREQ(MessageText(0), "Setup");
  EXPECT_STREQ(MessageText(1), "AUTO");
  EXPECT_STREQ(MessageText(10), "\\TEMP");
  EXPECT_STREQ(MessageText(24), "Unzipping %s");
  EXPECT_EQ(std::string(MessageText(9)).rfind("This file is intended for use under Windows 95", 0), 0u);
  const uint8_t* dialog = (const uint8_t*)MessageText(DIALOG_TEMPLATE_ENTRY);
  EXPECT_EQ(ReadLe32(dialog), 0x90C800C4u);
  EXPECT_EQ(dialog[4], 13);
  EXPECT_EQ(windowMessageDecodedLength, windowMessageOffsets[DIALOG_TEMPLATE_ENTRY] + DIALOG_TEMPLATE_SIZE);
  EXPECT_LE(windowMessageDecodedLength, WINDOW_MESSAGE_BLOCK_SIZE);
  StopEngine();
}

TEST(MessageTables, ConsoleTableEndsAtItsTotalLength) {
  StartEngine("/dev/null");
  LoadDosMessageTable();
  for (int i = 0; i < DOS_MESSAGE_COUNT - 1; i++) {
    EXPECT_EQ(dosMessageOffsets[i + 1], dosMessageOffsets[i] + strlen(DosMessageText(i)) + 1) << i;
  }
  EXPECT_LE(dosMessageOffsets[DOS_MESSAGE_COUNT - 1], DOS_MESSAGE_BLOCK_SIZE);
  EXPECT_STREQ(DosMessageText(3), "Unzip files? [Y|N]");
  EXPECT_STREQ(DosMessageText(4), "YNyn");
  StopEngine();
}

// Columns: the four strings stored, folder, command and startup text read.
struct SettingsCase {
  std::string stored;
  std::string folder, command, startup;
};

std::string Strings(const std::string& a, const std::string& b, const std::string& c, const std::string& d) {
  return a + '\0' + b + '\0' + c + '\0' + d + '\0';
}

TEST(Settings, BlockTable) {
  std::string long513(513, 'm');
  const SettingsCase cases[] = {
      {Strings("C:\\OUT", "setup.exe", "", "Hello"), "C:\\OUT", "setup.exe", "Hello"},
      {Strings("", "", "ignored", ""), "", "", ""},
      {Strings("", "", "", long513), "", "", long513},
      {std::string("no terminator at all"), "no terminator at all", "", ""},
      {Strings(std::string(300, 'f'), std::string(150, 'c'), "", std::string(520, 's')), std::string(261, 'f'),
       std::string(99, 'c'), std::string(513, 's')},
  };
  for (const SettingsCase& c : cases) {
    ScratchDir dir;
    std::string block = DeflateRaw(c.stored);
    ASSERT_LE(block.size(), 1000u);
    std::string file = std::string(64, 'p') + block + "PK";
    WriteFile(dir.Join("sfx"), file);
    StartEngine(dir.Join("sfx"));
    std::string error = RunCatching([&] { LoadArchiveSettings(64, 64 + (uint32_t)block.size()); });
    EXPECT_EQ(error, "");
    EXPECT_EQ(engine.targetFolder, c.folder);
    EXPECT_EQ(engine.runCommand, c.command);
    EXPECT_EQ(engine.startupText ? std::string(engine.startupText) : "", c.startup);
    StopEngine();
  }
}

TEST(Settings, NoBlockLeavesEverythingEmpty) {
  StartEngine("/dev/null");
  LoadArchiveSettings(0, 5000);
  EXPECT_EQ(engine.targetFolder[0], '\0');
  EXPECT_EQ(engine.startupText, nullptr);
  StopEngine();
}

TEST(Settings, BlockOutsideItsLimitsIsHeaderCorrupt) {
  ScratchDir dir;
  WriteFile(dir.Join("sfx"), std::string(3000, 'x'));
  // Columns: settings_offset, zip_start.
  const std::pair<uint32_t, uint32_t> cases[] = {{100, 1101}, {200, 200}, {300, 100}, {2990, 3100}};
  for (auto& c : cases) {
    StartEngine(dir.Join("sfx"));
    EXPECT_EQ(RunCatching([&] { LoadArchiveSettings(c.first, c.second); }), HEADER_CORRUPT_TEXT)
        << c.first << " " << c.second;
    StopEngine();
  }
}

}  // namespace
