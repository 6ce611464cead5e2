// The builder's steps taken one at a time, in process.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/little_endian.h"
#include "tests/tools/builder_fixtures.h"
#include "tests/tools/inflate_helper.h"
#include "tools/builder/builder.h"

namespace {

TEST(BuilderArguments, ValuesFlagsAndPositionals) {
  BuildOptions o;
  std::string error;
  ASSERT_EQ(ParseArguments({"--stub", "S", "--folder=C:\\A=B", "--run", "R", "--message", "", "--overwrite",
                            "--ctl3d", "--setup-caption", "--no-end-check", "in.zip", "--", "-out"},
                           &o, &error),
            ParseOutcome::kBuild)
      << error;
  EXPECT_EQ(o.stub_path, "S");
  EXPECT_TRUE(o.has_folder);
  EXPECT_EQ(o.folder, "C:\\A=B");
  EXPECT_TRUE(o.has_run);
  EXPECT_EQ(o.run, "R");
  EXPECT_TRUE(o.has_message);
  EXPECT_EQ(o.message, "");
  EXPECT_FALSE(o.has_message_file);
  EXPECT_TRUE(o.no_end_check);
  EXPECT_EQ(o.input, "in.zip");
  EXPECT_EQ(o.output, "-out");
  EXPECT_EQ(OptionFlags(o), 0x13);
}

TEST(BuilderArguments, NothingGivenMeansNoSettings) {
  BuildOptions o;
  std::string error;
  ASSERT_EQ(ParseArguments({"a.zip", "b"}, &o, &error), ParseOutcome::kBuild);
  EXPECT_FALSE(o.has_folder || o.has_run || o.has_message || o.has_message_file);
  EXPECT_EQ(o.stub_path, "");
  EXPECT_EQ(OptionFlags(o), 0);
}

TEST(BuilderArguments, HelpWinsOverEverythingElse) {
  BuildOptions o;
  std::string error;
  EXPECT_EQ(ParseArguments({"--bogus-later-is-not-reached", "--help"}, &o, &error), ParseOutcome::kUsageError);
  EXPECT_EQ(ParseArguments({"a.zip", "--help"}, &o, &error), ParseOutcome::kHelp);
}

TEST(BuilderZip, LayoutOfAPlainArchive) {
  Bytes zip = MakeZip({{"A", "12345"}, {"BB", "678"}});
  ZipLayout layout;
  std::string error;
  ASSERT_TRUE(ReadZipLayout(zip, &layout, &error)) << error;
  EXPECT_EQ(layout.end_record, EndRecordOffset(zip));
  EXPECT_EQ(layout.central_offset, CentralOffset(zip));
  ASSERT_EQ(layout.central_records.size(), 2u);
  EXPECT_EQ(layout.central_records[0], CentralOffset(zip));
  EXPECT_EQ(layout.central_records[1], CentralOffset(zip) + 46 + 1);
  EXPECT_EQ(layout.total_size, 8u);
}

TEST(BuilderZip, TotalSizeIsClampedAt32Bits) {
  Bytes zip = MakeZip({{"A", "x"}, {"B", "y"}});
  size_t central = CentralOffset(zip);
  WriteLe32(&zip[central + 24], 0xF0000000);
  WriteLe32(&zip[central + 46 + 1 + 24], 0x20000000);
  ZipLayout layout;
  std::string error;
  ASSERT_TRUE(ReadZipLayout(zip, &layout, &error)) << error;
  EXPECT_EQ(layout.total_size, 0xFFFFFFFFu);
}

TEST(BuilderZip, RebaseMovesEveryOffsetAndRefusesOverflow) {
  Bytes zip = MakeZip({{"A", "x"}, {"B", "y"}});
  ZipLayout layout;
  std::string error;
  ASSERT_TRUE(ReadZipLayout(zip, &layout, &error)) << error;
  Bytes moved = zip;
  ASSERT_TRUE(RebaseZip(layout, 1000, &moved, &error)) << error;
  EXPECT_EQ(ReadLe32(&moved[layout.central_records[0] + 42]), 1000u);
  EXPECT_EQ(ReadLe32(&moved[layout.central_records[1] + 42]), 1000u + 30 + 1 + 1);
  EXPECT_EQ(ReadLe32(&moved[layout.end_record + 16]), 1000u + layout.central_offset);
  Bytes unchanged = zip;
  EXPECT_FALSE(RebaseZip(layout, 0xFFFFFFFFu - layout.central_offset, &unchanged, &error));
  EXPECT_EQ(unchanged, zip);
}

TEST(BuilderSettings, FourStringsInOrder) {
  SettingsTexts texts{"C:\\\xC3\xA9", "RUN", "Msg"};
  Bytes plain, block;
  std::string error;
  ASSERT_TRUE(SettingsPlainBlock(texts, &plain, &error)) << error;
  const char expected[] = "C:\\\x82\0RUN\0\0Msg";
  EXPECT_EQ(plain, Bytes(expected, expected + sizeof expected));
  ASSERT_TRUE(EncodeSettingsBlock(texts, &block, &error)) << error;
  std::vector<uint8_t> decoded;
  for (size_t piece : {0, 1, 3}) {
    ASSERT_TRUE(InflateRaw(block.data(), block.size(), &decoded, piece));
    EXPECT_EQ(decoded, plain) << piece;
  }
}

TEST(BuilderSettings, LimitsCountCharactersNotUtf8Bytes) {
  // 260 characters of two UTF-8 bytes each are 260 OEM bytes.
  std::string folder;
  for (int i = 0; i < 260; ++i) folder += "\xC3\xA9";
  Bytes plain;
  std::string error;
  EXPECT_TRUE(SettingsPlainBlock({folder, "", ""}, &plain, &error)) << error;
  EXPECT_FALSE(SettingsPlainBlock({folder + "x", "", ""}, &plain, &error));
}

TEST(BuilderHeader, FindsTheFirstPristineRecordAndFillsIt) {
  Bytes stub = MakeFakeStub(600, 100);
  size_t at = 0;
  std::string error;
  ASSERT_TRUE(FindHeaderRecord(stub, &at, &error)) << error;
  EXPECT_EQ(at, 100u);
  RecordFields fields;
  fields.zip_start = 600;
  fields.settings_offset = 0;
  fields.end_record_offset = 0x01020304;
  fields.total_size = 0xA0B0C0D0;
  fields.option_flags = 0x12;
  FillHeaderRecord(fields, at, &stub);
  EXPECT_EQ(ReadLe32(&stub[at + 12]), 600u);
  EXPECT_EQ(ReadLe32(&stub[at + 20]), 0x01020304u);
  EXPECT_EQ(ReadLe32(&stub[at + 24]), 0xA0B0C0D0u);
  EXPECT_EQ(ReadLe16(&stub[at + 28]), 0x12);
  EXPECT_EQ(ReadLe16(&stub[at + 42]), 0xFFFF);
  EXPECT_EQ(ReadLe16(&stub[at + 44]), 0x0001);
  EXPECT_EQ(ReadLe32(&stub[at + 8]), PrefixCrc(stub, at));
  // The filled record is no longer taken for the stub's own.
  EXPECT_FALSE(FindHeaderRecord(stub, &at, &error));
}

TEST(BuilderHeader, RecordAtTheLastAllowedStart) {
  Bytes stub = MakeFakeStub(32806, 32759);
  size_t at = 0;
  std::string error;
  ASSERT_TRUE(FindHeaderRecord(stub, &at, &error)) << error;
  EXPECT_EQ(at, 32759u);
}

}  // namespace
