// What the builder makes of each member, step by step: the name and its
// character set, the time, the mode, the name checks, and the member's data
// read whole.
#include <gtest/gtest.h>
#include <zlib.h>

#include <string>
#include <vector>

#include "engine/little_endian.h"
#include "tests/tools/builder_fixtures.h"
#include "tools/builder/builder.h"
#include "tools/raw_deflate.h"

namespace {

std::string Le16(uint16_t v) { return std::string{(char)(v & 0xFF), (char)(v >> 8)}; }
std::string Le32(uint32_t v) { return Le16((uint16_t)v) + Le16((uint16_t)(v >> 16)); }
std::string Le64(uint64_t v) { return Le32((uint32_t)v) + Le32((uint32_t)(v >> 32)); }
std::string Record(uint16_t id, const std::string& data) { return Le16(id) + Le16((uint16_t)data.size()) + data; }
Bytes Field(const std::string& s) { return Bytes(s.begin(), s.end()); }
uint32_t Crc(const std::string& s) { return (uint32_t)crc32(0, (const Bytef*)s.data(), (uInt)s.size()); }

std::string UnicodePath(const std::string& stored, const std::string& utf8) {
  return Record(0x7075, std::string(1, '\x01') + Le32(Crc(stored)) + utf8);
}

TEST(BuilderMembers, NamesInTheCharacterSetTheStubReads) {
  const std::string cafe = "caf\xC3\xA9.txt", euro = "\xE2\x82\xAC.txt";
  // Columns: version made by, flags, external attributes, stored name,
  // central extra field, uncompressed size, expected name, expected bit 11.
  const struct {
    uint16_t made_by, flags;
    uint32_t external;
    std::string name, extra;
    uint64_t size;
    std::string expected;
    bool utf8;
  } cases[] = {
      {0x0314, 0, 0, cafe, "", 5, cafe, true},                 // Info-ZIP, Perl, Go on Unix
      {0x1314, 0, 0, cafe, "", 5, cafe, true},                 // macOS
      {0x0014, 0, 0, cafe, "", 5, cafe, false},                // made on MS-DOS: code page 437
      {0x0314, 0, 0, "\x82t\x82.txt", "", 5, "\x82t\x82.txt", false},  // no UTF-8: code page 437
      {0x0314, 0, 0, "plain.txt", "", 5, "plain.txt", false},
      {0x0014, 0x0800, 0, cafe, "", 5, cafe, true},            // the flag as given
      {0x0014, 0, 0, "\x80.txt", UnicodePath("\x80.txt", euro), 5, euro, true},
      {0x0014, 0, 0, "\x80.txt", UnicodePath("other", euro), 5, "\x80.txt", false},  // CRC of another name
      {0x0014, 0, 0, "\x80/", UnicodePath("\x80/", "\xE2\x82\xAC"), 0, "\xE2\x82\xAC/", true},  // stays a folder
      {0x0014, 0, 0x10, "OLDDIR", "", 0, "OLDDIR/", false},    // an MS-DOS folder entry
      {0x0014, 0, 0x10, "FILE", "", 5, "FILE", false},         // with data it is a file
      {0x0314, 0, 0040755u << 16, "dir", "", 0, "dir/", false},
  };
  for (const auto& c : cases) {
    ZipEntry entry;
    entry.made_by = c.made_by;
    entry.flags = c.flags;
    entry.external_attributes = c.external;
    entry.name = c.name;
    entry.central_extra = Field(c.extra);
    entry.uncompressed = c.size;
    NormaliseName(&entry);
    EXPECT_EQ(entry.name, c.expected) << c.name;
    EXPECT_EQ((entry.flags & 0x0800) != 0, c.utf8) << c.name;
    EXPECT_TRUE(entry.central_extra.empty()) << c.name;  // a Unicode Path record goes with the name it was for
  }
}

TEST(BuilderMembers, TheTimeUnzipTakes) {
  const uint32_t t = 1600000000, u = 1500000000;
  const uint16_t date_2001 = (21 << 9) | (1 << 5) | 1, date_2040 = (60 << 9) | (1 << 5) | 1;
  const std::string ut = Record(0x5455, "\x01" + Le32(t)), ut_other = Record(0x5455, "\x01" + Le32(u));
  const std::string ux = Record(0x5855, Le32(u) + Le32(u)), pk = Record(0x000D, Le32(0) + Le32(u) + Le32(0));
  const std::string ux3 = Record(0x7875, std::string("\x01\x04", 2) + Le32(0) + "\x04" + Le32(0));
  const std::string ntfs = Record(0x000A, Le32(0) + Le16(1) + Le16(24) + Le64((t + 11644473600ull) * 10000000ull) +
                                              Le64(0) + Le64(0));
  const std::string ntfs_1960 = Record(0x000A, Le32(0) + Le16(1) + Le16(24) + Le64(100) + Le64(0) + Le64(0));
  // Columns: local extra, central extra, DOS date, whether there is a UTC
  // time, the time.
  const struct {
    std::string local, central;
    uint16_t date;
    bool has;
    uint32_t seconds;
  } cases[] = {
      {ut, "", date_2001, true, t},
      {ux, "", date_2001, true, u},                // old Info-ZIP Unix, as macOS writes it
      {pk, "", date_2001, true, u},                // PKWARE Unix
      {ut + ux, "", date_2001, true, t},           // the extended timestamp wins
      {ux + ut, "", date_2001, true, t},
      {ux3 + ux, "", date_2001, false, 0},         // a newer Info-ZIP record met first: unzip ignores the old one
      {ux + ux3, "", date_2001, true, u},
      {Record(0x5455, "\x02" + Le32(t)), "", date_2001, false, 0},  // no modification time in it
      {Record(0x5455, "\x01" + Le32(0x90000000u)), "", date_2001, false, 0},  // before 1970 or after 2038?
      {Record(0x5455, "\x01" + Le32(0x90000000u)), "", date_2040, true, 0x90000000u},
      {"", ut_other, date_2001, true, u},          // the central record's where the local header has none
      {ut, ut_other, date_2001, true, t},
      {ntfs, "", date_2001, true, t},
      {"", ntfs, date_2001, true, t},              // as 7-Zip writes it
      {ntfs, ut_other, date_2001, true, u},        // the NTFS record last
      {ntfs_1960, "", date_2001, false, 0},
      {"", "", date_2001, false, 0},
  };
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
    const auto& c = cases[i];
    ZipEntry entry;
    entry.local_extra = Field(c.local);
    entry.central_extra = Field(c.central);
    entry.mod_date = c.date;
    uint32_t seconds = 0;
    EXPECT_EQ(UtcModificationTime(entry, &seconds), c.has) << "case " << i;
    if (c.has) {
      EXPECT_EQ(seconds, c.seconds) << "case " << i;
    }
  }
}

TEST(BuilderMembers, DosTimesThatNameAMoment) {
  auto date = [](int y, int m, int d) { return (uint16_t)(((y - 1980) << 9) | (m << 5) | d); };
  auto time = [](int h, int m, int s) { return (uint16_t)((h << 11) | (m << 5) | (s / 2)); };
  // Columns: date, time, whether they name a moment.
  const struct {
    uint16_t date, time;
    bool valid;
  } cases[] = {
      {date(1980, 1, 1), time(0, 0, 0), true},     {0, 0, false},  // Go writes date 0
      {date(2000, 2, 29), time(23, 59, 58), true}, {date(2001, 2, 29), 0, false},
      {date(2100, 2, 29), 0, false},               {date(2024, 4, 31), 0, false},
      {date(2024, 13, 1), 0, false},               {date(2024, 1, 1), time(24, 0, 0), false},
      {date(2024, 1, 1), time(1, 60, 0), false},   {date(2024, 1, 1), (uint16_t)(time(1, 1, 0) | 30), false},
  };
  for (const auto& c : cases) EXPECT_EQ(DosTimeIsValid(c.date, c.time), c.valid) << c.date << " " << c.time;
}

TEST(BuilderMembers, NamesTheStubCannotUseOrWillLeaveOut) {
  // Columns: name, a part of the refusal (null: accepted), a part of the
  // warning (null: none).
  const struct {
    std::string name;
    const char* refusal;
    const char* warning;
  } cases[] = {
      {"", "has an empty name", nullptr},
      {std::string("a\0/../../evil", 13), "its name holds a NUL byte", nullptr},
      {".", "names no file", nullptr},
      {"..", "names no file", nullptr},
      {"dir/.", "names no file", nullptr},
      {"./", nullptr, nullptr},  // bsdtar's entry for the folder itself
      {"./a.txt", nullptr, nullptr},
      {"../evil.txt", nullptr, "a \"..\" in its name leads outside the folder"},
      {"a/../../evil.txt", nullptr, "leads outside the folder"},
      {"/etc/passwd", nullptr, "its name is absolute"},
      {"\\windows\\win.ini", nullptr, "its name is absolute"},
      {"C:drive.txt", nullptr, "its name is absolute"},
      {"1:not-a-drive.txt", nullptr, nullptr},
      {std::string(262, 'n'), nullptr, "its name is 262 bytes long, more than 261"},
      {"d/" + std::string(256, 'n'), nullptr, "longer than the host's 255 bytes"},
      {std::string(261, 'n'), nullptr, "longer than the host's 255 bytes"},
      {"d/" + std::string(255, 'n'), nullptr, nullptr},
      // Code page 437 grows on the host: each of these is two bytes there.
      {"d/" + std::string(200, '\x82'), nullptr, "longer than the host's 255 bytes"},
  };
  for (const auto& c : cases) {
    ZipEntry entry;
    entry.name = c.name;
    Warnings warnings;
    std::string error;
    bool accepted = CheckMemberName(entry, &warnings, &error);
    EXPECT_EQ(accepted, c.refusal == nullptr) << c.name << ": " << error;
    if (c.refusal) {
      EXPECT_NE(error.find(c.refusal), std::string::npos) << error;
    }
    ASSERT_EQ(warnings.size(), c.warning ? 1u : 0u) << c.name;
    if (c.warning) {
      EXPECT_NE(warnings[0].find(c.warning), std::string::npos) << warnings[0];
    }
    // Every name warned of but an absolute one is left out whatever the folder.
    bool left_out = c.warning && std::string(c.warning).find("absolute") == std::string::npos;
    if (accepted) {
      EXPECT_EQ(LeftOutByTheStub(entry), left_out) << c.name;
    }
  }
}

TEST(BuilderMembers, MembersThatCannotAllLand) {
  const std::string e_acute_437 = "\x82", e_acute_utf8 = "\xC3\xA9";
  const std::string too_long = "a/" + std::string(300, 'n'), long_part = "a/" + std::string(256, 'n');
  // Columns: the members' names in file order (a name after '|' has flag
  // bit 11), a part of the refusal (null: all land).
  const struct {
    std::vector<std::string> names;
    const char* refusal;
  } cases[] = {
      {{"a", "a/b"}, "member a and member a/b cannot both be unzipped: \"a\" is a file for the first and a folder "
                     "for the second"},
      {{"a/b", "a"}, "member a/b and member a cannot both be unzipped: \"a\" is a folder for the first and a file "
                     "for the second"},
      {{"a/", "a"}, "member a/ and member a cannot both be unzipped: \"a\" is a folder for the first"},
      {{"a", "a/"}, "member a and member a/ cannot both be unzipped: \"a\" is a file for the first"},
      {{"a/b", "a/b/"}, "\"a/b\" is a file for the first and a folder for the second"},
      {{"x", "a", "a"}, "member a and member a cannot both be unzipped: \"a\" is a file for both, and the second "
                        "would replace the first"},
      {{"x/y/z", "x/y"}, "\"x/y\" is a folder for the first"},
      {{"a\\b", "a"}, "member a\\b and member a cannot both be unzipped: \"a\" is a folder"},
      {{"/a", "a/b"}, "member /a and member a/b cannot both be unzipped: \"a\" is a file"},
      {{"x//./y", "x/y"}, "member x//./y and member x/y cannot both be unzipped: \"x/y\" is a file for both"},
      {{"C:/a/b", "C:/a"}, "\"C:/a\" is a folder for the first"},
      {{e_acute_437, "|" + e_acute_utf8}, "\"\xC3\xA9\" is a file for both"},
      {{"a/", "a/", "./a/", "a/b"}, nullptr},  // a folder is made once, whoever names it
      {{"a", "ab/c", "A/b"}, nullptr},
      {{"./", "a"}, nullptr},  // the unzip folder itself
      // Members the stub leaves out land nowhere.
      {{"a", "a/../b"}, nullptr},
      {{"a", too_long}, nullptr},
      {{"a", long_part}, nullptr},
  };
  for (const auto& c : cases) {
    ZipArchive archive;
    for (const std::string& name : c.names) {
      ZipEntry entry;
      entry.name = name;
      if (name[0] == '|') {
        entry.name = name.substr(1);
        entry.flags = 0x0800;
      }
      archive.in_file_order.push_back(archive.entries.size());
      archive.entries.push_back(entry);
    }
    std::string error;
    bool accepted = CheckNameConflicts(archive, &error);
    EXPECT_EQ(accepted, c.refusal == nullptr) << c.names[0] << " ...: " << error;
    if (c.refusal) {
      EXPECT_NE(error.find(c.refusal), std::string::npos) << error;
    }
  }
}

TEST(BuilderMembers, ShownNamesHoldNoTerminalControl) {
  // Columns: name, flags, as shown.
  const struct {
    std::string name;
    uint16_t flags;
    std::string shown;
  } cases[] = {
      {"\x82t\x82", 0, "\xC3\xA9t\xC3\xA9"},
      {"caf\xC3\xA9", 0x0800, "caf\xC3\xA9"},
      {std::string("a\0b", 3), 0, "a b"},
      {"a\nb\x1B[31m", 0x0800, "a\xE2\x97\x99" "b\xE2\x86\x90[31m"},
      {"bad \xFF", 0x0800, "bad \xEF\xBF\xBD"},
  };
  for (const auto& c : cases) EXPECT_EQ(ShownName(c.name, c.flags), c.shown);
}

Bytes Deflated(const std::string& text) {
  Bytes raw(text.begin(), text.end()), packed;
  EXPECT_TRUE(DeflateRaw(raw, &packed));
  return packed;
}

// Every size near a multiple of the decoder's buffer: zlib may hold output
// back after it has taken the last input byte.
TEST(BuilderMembers, InflateGivesAllTheOutputPending) {
  for (size_t size = 262000; size <= 262700; size += 7) {
    std::string text(size, 'a');
    Bytes packed = Deflated(text);
    InputFile in = MemoryInput("data", packed.data(), packed.size());
    InflateResult result;
    std::string error;
    ASSERT_TRUE(InflateRange(in, 0, packed.size(), size, nullptr, 0, &result, &error)) << error;
    EXPECT_TRUE(result.complete) << size;
    EXPECT_EQ(result.produced, size);
    EXPECT_EQ(result.consumed, packed.size());
    EXPECT_EQ(result.crc, Crc(text));
  }
}

TEST(BuilderMembers, MemberDataReadWhole) {
  const std::string text = "the member's text, a little repeated: " + std::string(2000, 'r');
  Bytes packed = Deflated(text), bomb = Deflated(std::string(1 << 20, '\0'));
  Bytes cut(packed.begin(), packed.begin() + (long)packed.size() / 2), junk(packed), invalid(40, 0xFF);
  junk.insert(junk.end(), 9, 'j');
  Bytes stored(text.begin(), text.end());
  const uint32_t crc = Crc(text);
  // Columns: label, method, data, uncompressed size, CRC, a part of the
  // fault (empty: sound), the length of the stream.
  const struct {
    const char* label;
    uint16_t method;
    const Bytes& data;
    uint64_t size;
    uint32_t crc;
    const char* fault;
    size_t stream;
  } cases[] = {
      {"stored", 0, stored, text.size(), crc, "", stored.size()},
      {"stored, CRC wrong", 0, stored, text.size(), crc ^ 1, "bad CRC", stored.size()},
      {"stored, sizes differ", 0, stored, text.size() + 1, crc, "stored with 2038 bytes of data", stored.size()},
      {"deflated", 8, packed, text.size(), crc, "", packed.size()},
      {"deflated, CRC wrong", 8, packed, text.size(), crc ^ 1, "bad CRC", packed.size()},
      {"deflated, declares less", 8, bomb, 10, 0, "unpacks to more than the 10 bytes its header says", 0},
      {"deflated, declares more", 8, packed, text.size() + 1, crc, "unpacks to 2038 bytes, its header says 2039",
       packed.size()},
      {"deflated, cut", 8, cut, text.size(), crc, "its deflated data is damaged or cut", cut.size()},
      {"deflated, no Deflate", 8, invalid, text.size(), crc, "damaged or cut (invalid Deflate data", 0},
      {"deflated, bytes after the stream", 8, junk, text.size(), crc, "", packed.size()},
      {"bzip2", 12, stored, text.size(), crc, "compressed with method 12 (bzip2)", stored.size()},
  };
  for (const auto& c : cases) {
    InputFile in = MemoryInput("data", c.data.data(), c.data.size());
    MemberData data;
    data.compressed = c.data.size();
    data.uncompressed = c.size;
    data.method = c.method;
    data.crc = c.crc;
    std::string fault, error;
    uint64_t stream = 0;
    ASSERT_TRUE(CheckMemberData(in, data, &fault, &stream, &error)) << c.label << ": " << error;
    if (*c.fault == '\0') {
      EXPECT_EQ(fault, "") << c.label;
      EXPECT_EQ(stream, c.stream) << c.label;
    } else {
      EXPECT_NE(fault.find(c.fault), std::string::npos) << c.label << ": " << fault;
    }
  }
}

}  // namespace
