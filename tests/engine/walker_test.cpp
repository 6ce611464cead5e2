// The record walk and member extraction, on archives written record by
// record so that each case holds exactly the fault or boundary it is about.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <ctime>
#include <filesystem>
#include <functional>

#include "engine/little_endian.h"
#include "tests/support/engine_harness.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/zip_writer.h"
#include "tests/support/case_names.h"

namespace {

std::string Pattern(size_t size, unsigned seed = 7) {
  std::string data(size, '\0');
  uint32_t x = seed;
  for (size_t i = 0; i < size; i++) {
    x = x * 1103515245u + 12345u;
    data[i] = (char)((i % 97 < 60) ? 'a' + (i % 23) : (x >> 16));
  }
  return data;
}

// Target paths come out with backslashes only, folder part included.
std::string Dos(std::string path) {
  for (char& c : path) c = c == '/' ? '\\' : c;
  return path;
}

struct RunResult {
  int code;
  std::string error;
  std::string tree;
  std::vector<std::string> skipped;  // as the harness records them
};

RunResult Extract(const ScratchDir& dir, const std::string& archive, const std::string& folder = "out") {
  std::string path = dir.Join("archive.zip");
  WriteFile(path, archive);
  StartEngine(path);
  strcpy(engine.targetFolder, (dir.Join(folder)).c_str());
  int code = RunExtractionRecorded();
  RunResult run{code, engineRecord.error, ListTree(dir.Join(folder)), engineRecord.skipped};
  EXPECT_EQ(engine.filesSkipped, run.skipped.size());
  StopEngine();
  return run;
}

// Columns: member sizes, method, expected writes after each flush (full
// buffers and the remainder).
struct SizeCase {
  size_t size;
  uint16_t method;
  std::vector<uint16_t> writes;
};

class MemberSizes : public ::testing::TestWithParam<SizeCase> {};

TEST_P(MemberSizes, WritesExactBytesThroughFullBuffersAndRemainder) {
  const SizeCase& c = GetParam();
  ScratchDir dir;
  std::string data = Pattern(c.size);
  ZipWriter zip;
  zip.Add(c.method == 8 ? DeflatedMember("f.bin", data) : StoredMember("f.bin", data));
  RunResult run = Extract(dir, zip.Finish());
  EXPECT_EQ(run.code, 0) << run.error;
  EXPECT_EQ(ReadFile(dir.Join("out/f.bin")), data);
  EXPECT_EQ(engineRecord.afterWrite, c.writes);
  // Full buffers are counted for progress, the remainder is not.
  size_t full = 0;
  for (uint16_t w : c.writes) full += (w == 2048);
  EXPECT_EQ(engineRecord.beforeWrite.size(), full);
  EXPECT_EQ(engineRecord.polls, (int)c.writes.size());
}

INSTANTIATE_TEST_SUITE_P(Boundaries, MemberSizes,
                         ::testing::Values(SizeCase{0, 0, {}}, SizeCase{1, 0, {1}}, SizeCase{2048, 0, {2048}},
                                           SizeCase{2049, 0, {2048, 1}}, SizeCase{0, 8, {}},
                                           SizeCase{2048, 8, {2048}}, SizeCase{2049, 8, {2048, 1}},
                                           SizeCase{32768, 8, std::vector<uint16_t>(16, 2048)},
                                           SizeCase{32769, 8, [] {
                                             std::vector<uint16_t> v(16, 2048);
                                             v.push_back(1);
                                             return v;
                                           }()}),
                         [](const auto& info) {
                           return CaseName(info.param.method == 8 ? "deflated" : "stored", info.param.size, "bytes");
                         });

TEST(Walker, LargeMembersSurviveWindowWrapsAndBackReferences) {
  ScratchDir dir;
  std::string block = Pattern(20000, 3);
  std::string repeated = block + block + block + Pattern(70001, 5);
  ZipWriter zip;
  zip.Add(DeflatedMember("big.bin", repeated));
  zip.Add(StoredMember("after.txt", "next"));
  RunResult run = Extract(dir, zip.Finish());
  ASSERT_EQ(run.code, 0) << run.error;
  EXPECT_EQ(ReadFile(dir.Join("out/big.bin")), repeated);
  EXPECT_EQ(ReadFile(dir.Join("out/after.txt")), "next");
}

TEST(Walker, DirectoryEntriesMakeTheirFoldersAndTheWalkStaysInStep) {
  ScratchDir dir;
  ZipWriter zip;
  ZipMember folder = StoredMember("empty/", "");
  folder.extra = "XXXX";
  zip.Add(folder);
  zip.Add(StoredMember("back\\", ""));
  zip.Add(StoredMember("a/b/c.txt", "abc"));
  RunResult run = Extract(dir, zip.Finish("a comment"));
  ASSERT_EQ(run.code, 0) << run.error;
  EXPECT_EQ(run.tree, "a/\na/b/\na/b/c.txt\nback/\nempty/\n");
}

// A directory entry is taken to carry neither data nor a descriptor: the
// next record is looked for right after its extra field, where such bytes
// are no record. Members before it stay written, and its own folder made.
TEST(Walker, ADirectoryEntryWithDataOrADescriptorIsAnInvalidHeader) {
  ZipMember withDescriptor = StoredMember("streamed/", "");
  withDescriptor.flags = 0x0008;
  withDescriptor.descriptor = true;
  for (const ZipMember& entry : {withDescriptor, StoredMember("carries data/", "stray bytes")}) {
    SCOPED_TRACE(entry.name);
    ScratchDir dir;
    ZipWriter zip;
    zip.Add(StoredMember("first.txt", "1"));
    zip.Add(entry);
    zip.Add(StoredMember("after.txt", "2"));
    RunResult run = Extract(dir, zip.Finish());
    EXPECT_EQ(run.code, UNWIND_ABORT);
    EXPECT_EQ(run.error, "header");
    EXPECT_EQ(run.tree, entry.name == "streamed/" ? "first.txt\nstreamed/\n" : "carries data/\nfirst.txt\n");
  }
}

TEST(Walker, EndRecordFirstExtractsNothing) {
  ScratchDir dir;
  RunResult run = Extract(dir, ZipWriter().Finish("comment") + "trailing bytes are never read");
  EXPECT_EQ(run.code, 0);
  EXPECT_EQ(run.tree, "");
}

TEST(Walker, DataDescriptorIsSkippedForExtractedAndSkippedMembers) {
  ScratchDir dir;
  ZipWriter zip;
  ZipMember skipped = StoredMember("../outside.txt", "x");
  skipped.flags = 0x0008;
  skipped.descriptor = true;
  ZipMember kept = DeflatedMember("kept.txt", Pattern(5000));
  kept.flags = 0x0008;
  kept.descriptor = true;
  zip.Add(skipped);
  zip.Add(kept);
  zip.Add(StoredMember("last.txt", "end"));
  RunResult run = Extract(dir, zip.Finish());
  ASSERT_EQ(run.code, 0) << run.error;
  EXPECT_EQ(run.tree, "kept.txt\nlast.txt\n");
  EXPECT_FALSE(FileExists(dir.Join("outside.txt")));
}

// Columns: what is wrong with the archive, the text reported, the tree left.
struct FaultCase {
  const char* fault;
  std::function<std::string()> archive;
  std::string error;
  std::string tree;
};

std::string WithoutDescriptorSignature() {
  ZipWriter zip;
  ZipMember m = StoredMember("a.txt", "abc");
  m.flags = 0x0008;
  zip.Add(m);
  std::string bytes = zip.Finish();
  // A 12-byte descriptor: the 16-byte skip lands 4 bytes into the next record.
  std::string descriptor("\xAA\xBB\xCC\xDD\x03\0\0\0\x03\0\0\0", 12);
  size_t end = 30 + 5 + 3;
  return bytes.substr(0, end) + descriptor + bytes.substr(end);
}

std::string SizesOnlyInDescriptor() {
  ZipWriter zip;
  ZipMember m = StoredMember("a.txt", std::string(40, 'z'));
  m.flags = 0x0008;
  m.descriptor = true;
  m.zeroSizesInLocal = true;
  zip.Add(m);
  return zip.Finish();
}

std::string UnsupportedMethod() {
  ZipWriter zip;
  ZipMember m = StoredMember("imploded.bin", "xyz");
  m.method = 6;
  zip.Add(StoredMember("first.txt", "1"));
  zip.Add(m);
  return zip.Finish();
}

std::string BadCrc() {
  ZipWriter zip;
  ZipMember m = StoredMember("bad.txt", "hello");
  m.crcFromPlain = false;
  m.crc = 0x12345678;
  zip.Add(m);
  return zip.Finish();
}

std::string DamagedDeflate() {
  ZipWriter zip;
  ZipMember m = DeflatedMember("broken.bin", Pattern(100000));
  m.data[m.data.size() / 2] ^= 0x55;
  m.data[m.data.size() / 2 + 1] ^= 0x55;
  zip.Add(m);
  return zip.Finish();
}

std::string Truncated() {
  ZipWriter zip;
  zip.Add(StoredMember("whole.txt", "fine"));
  zip.Add(StoredMember("cut.bin", Pattern(9000)));
  std::string bytes = zip.Finish();
  return bytes.substr(0, 30 + 9 + 4 + 30 + 7 + 5000);
}

std::string BadSignature() {
  ZipWriter zip;
  zip.Add(StoredMember("a.txt", "abc"));
  std::string bytes = zip.Finish();
  return bytes.substr(0, 30 + 5 + 3) + "PK\x09\x09" + bytes.substr(30 + 5 + 3);
}

const FaultCase kFaults[] = {
    {"descriptor without signature", WithoutDescriptorSignature, "header", "a.txt\n"},
    {"sizes only in the descriptor", SizesOnlyInDescriptor, "header", "a.txt\n"},
    {"method 6", UnsupportedMethod, "method", "first.txt\nimploded.bin\n"},
    {"stored CRC wrong", BadCrc, "", "bad.txt\n"},
    {"deflate data damaged", DamagedDeflate, "", "broken.bin\n"},
    {"file cut inside a member", Truncated, "", "cut.bin\nwhole.txt\n"},
    {"unknown signature", BadSignature, "header", "a.txt\n"},
};

// The files below `folder` that the process holds open now (the layer may
// hold the folders themselves).
size_t OpenFilesBelow(const std::string& folder) {
  size_t count = 0;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    std::error_code error;
    std::string target = std::filesystem::read_symlink(entry.path(), error).string();
    if (!error && target.compare(0, folder.size() + 1, folder + "/") == 0 &&
        std::filesystem::is_regular_file(entry.path(), error)) {
      count++;
    }
  }
  return count;
}

TEST(Walker, FaultsAbortWithOneMessageAndKeepWhatWasWritten) {
  for (const FaultCase& c : kFaults) {
    SCOPED_TRACE(c.fault);
    ScratchDir dir;
    RunResult run = Extract(dir, c.archive());
    EXPECT_EQ(OpenFilesBelow(dir.Join("out")), 0u) << "the file being written is closed by the unwinding";
    EXPECT_EQ(run.code, UNWIND_ABORT);
    if (!c.error.empty()) {
      EXPECT_EQ(run.error, c.error);
    }
    EXPECT_EQ(run.tree, c.tree);
    EXPECT_EQ(engine.outputFile, 0);
  }
}

TEST(Walker, FaultTextsNameTheFileAndTheNumbers) {
  ScratchDir dir;
  RunResult crc = Extract(dir, BadCrc());
  EXPECT_EQ(crc.error, "crc " + Dos(dir.Join("out/bad.txt")) + " 3610a686 12345678");
  EXPECT_EQ(ReadFile(dir.Join("out/bad.txt")), "hello");
  ScratchDir dir2;
  RunResult cut = Extract(dir2, Truncated());
  EXPECT_EQ(cut.error, "read " + dir2.path() + "/archive.zip");
  EXPECT_EQ(ReadFile(dir2.Join("out/cut.bin")), Pattern(9000).substr(0, 4096));  // full buffers only
}

TEST(Walker, UnsupportedMethodLeavesAnEmptyFile) {
  ScratchDir dir;
  Extract(dir, UnsupportedMethod());
  EXPECT_EQ(ReadFile(dir.Join("out/imploded.bin")), "");
}

TEST(Walker, HostileNamesAreSkippedWithTheirData) {
  const char* hostile[] = {"../x", "a/../../x", "a\\..\\..\\x", "..", "a/..", "..\\x", "a/b/../../../x"};
  ScratchDir dir;
  ZipWriter zip;
  for (const char* name : hostile) zip.Add(DeflatedMember(name, Pattern(3000)));
  zip.Add(StoredMember("..a/b..c", "ok"));
  zip.Add(StoredMember("/abs/name", "abs"));
  zip.Add(StoredMember("C:/drive", "drive"));
  RunResult run = Extract(dir, zip.Finish(), "deep/out");
  ASSERT_EQ(run.code, 0) << run.error;
  EXPECT_EQ(run.tree, "..a/\n..a/b..c\nC:/\nC:/drive\nabs/\nabs/name\n");
  std::vector<std::string> named;
  for (const char* name : hostile) named.push_back(std::string("outside ") + name);
  EXPECT_EQ(run.skipped, named);
  EXPECT_FALSE(FileExists(dir.Join("deep/x")));
  EXPECT_FALSE(FileExists(dir.Join("x")));
}

TEST(Walker, NamesLongerThanTheBufferAreSkippedAndTheWalkStaysInStep) {
  ScratchDir dir;
  ZipWriter zip;
  std::string name261 = std::string(200, 'd') + "/" + std::string(60, 'f');
  std::string name262 = name261 + "g";
  std::string name5000 = std::string(4000, 'q') + "/" + std::string(999, 'q');
  zip.Add(StoredMember(name262, "too long"));
  zip.Add(DeflatedMember(name5000, Pattern(4000)));
  zip.Add(StoredMember("short.txt", "short"));
  std::string path = dir.Join("archive.zip");
  WriteFile(path, zip.Finish());
  // Relative to the current folder, so that a 261-character name fits.
  ZipWriter fits;
  fits.Add(StoredMember(name261, "fits"));
  WriteFile(dir.Join("fits.zip"), fits.Finish());
  std::string cwd = std::filesystem::current_path();
  std::filesystem::current_path(dir.path());
  StartEngine(path);
  EXPECT_EQ(RunExtractionRecorded(), 0) << engineRecord.error;
  // Each is named by as much of it as the buffer holds.
  EXPECT_EQ(engineRecord.skipped, (std::vector<std::string>{"too long " + name261, "too long " + name5000.substr(0, 261)}));
  StopEngine();
  StartEngine(dir.Join("fits.zip"));
  EXPECT_EQ(RunExtractionRecorded(), 0) << engineRecord.error;
  StopEngine();
  std::filesystem::current_path(cwd);
  EXPECT_EQ(ReadFile(dir.Join("short.txt")), "short");
  EXPECT_EQ(ReadFile(dir.Join(name261)), "fits");
  EXPECT_FALSE(FileExists(dir.Join(name262)));
}

// Columns: the padding behind a Deflate stream inside its member's data,
// counted from the end of the 2,048-byte block of the data that holds the
// stream's last byte; the error of the run ("" for none). The feed reads the
// data in such blocks and the walk goes on from where it stopped, so padding
// in that block is passed over with it and padding beyond it is met as the
// next record.
struct PaddingCase {
  int fromBlockEnd;
  const char* error;
};

TEST(Walker, TheWalkGoesOnWhereTheFeedStoppedAfterADeflateStream) {
  std::string plain = Pattern(6000);
  const size_t stream = DeflatedMember("padded.txt", plain).data.size();
  const size_t blockEnd = (stream + 2047) / 2048 * 2048;
  const PaddingCase cases[] = {
      {-(int)(blockEnd - stream), ""}, {-1, ""}, {0, ""}, {1, "header"}, {2048, "header"}, {5000, "header"},
  };
  for (const PaddingCase& c : cases) {
    size_t padding = blockEnd - stream + c.fromBlockEnd;
    SCOPED_TRACE(std::to_string(padding) + " bytes of padding");
    ScratchDir dir;
    ZipWriter zip;
    ZipMember padded = DeflatedMember("padded.txt", plain);
    padded.data += std::string(padding, '\x55');
    zip.Add(padded);
    zip.Add(StoredMember("next.txt", "next"));
    RunResult run = Extract(dir, zip.Finish());
    EXPECT_EQ(run.error, c.error);
    EXPECT_EQ(run.code, c.error[0] ? UNWIND_ABORT : 0);
    EXPECT_EQ(ReadFile(dir.Join("out/padded.txt")), plain);
    EXPECT_EQ(FileExists(dir.Join("out/next.txt")), !c.error[0]);
  }
}

// Columns: the method, the member's size, the size its local header
// declares; whether the run reports a damaged archive, and how much of the
// member is written. No member is written past its declared size: a
// deflated one keeps the whole windows that fit, a stored one the whole
// blocks that fit.
struct DeclaredSizeCase {
  uint16_t method;
  size_t size;
  uint32_t declared;
  bool damaged;
  size_t written;
};

TEST(Walker, NoMemberIsWrittenPastTheSizeItsHeaderDeclares) {
  const DeclaredSizeCase cases[] = {
      {8, 100000, 100000, false, 100000}, {8, 100000, 99999, true, 98304}, {8, 100000, 65536, true, 65536},
      {8, 100000, 10, true, 0},           {8, 100000, 0, true, 0},         {8, 0, 0, false, 0},
      {0, 5000, 5000, false, 5000},       {0, 5000, 4999, true, 4096},     {0, 5000, 0, true, 0},
  };
  for (const DeclaredSizeCase& c : cases) {
    SCOPED_TRACE("method " + std::to_string(c.method) + ", " + std::to_string(c.size) + " bytes declared as " +
                 std::to_string(c.declared));
    ScratchDir dir;
    std::string data = Pattern(c.size);
    ZipMember m = c.method == 8 ? DeflatedMember("m.bin", data) : StoredMember("m.bin", data);
    m.sizeFromPlain = false;
    m.size = c.declared;
    ZipWriter zip;
    zip.Add(m);
    zip.Add(StoredMember("after.txt", "after"));
    RunResult run = Extract(dir, zip.Finish());
    EXPECT_EQ(run.error, c.damaged ? "damaged" : "");
    EXPECT_EQ(ReadFile(dir.Join("out/m.bin")), data.substr(0, c.written));
    EXPECT_EQ(FileExists(dir.Join("out/after.txt")), !c.damaged);
  }
}

TEST(Walker, MemberGetsItsDosDateAndTime) {
  ScratchDir dir;
  ZipWriter zip;
  ZipMember m = StoredMember("dated.txt", "d");
  m.date = (uint16_t)(((2021 - 1980) << 9) | (7 << 5) | 14);
  m.time = (uint16_t)((13 << 11) | (45 << 5) | (58 / 2));
  zip.Add(m);
  Extract(dir, zip.Finish());
  struct stat info;
  ASSERT_EQ(stat((dir.Join("out/dated.txt")).c_str(), &info), 0);
  struct tm local{};
  local.tm_year = 121;
  local.tm_mon = 6;
  local.tm_mday = 14;
  local.tm_hour = 13;
  local.tm_min = 45;
  local.tm_sec = 58;
  local.tm_isdst = -1;
  EXPECT_EQ(info.st_mtime, mktime(&local));
}

TEST(Walker, AFolderThatCannotBeCreatedIsReported) {
  ScratchDir dir;
  WriteFile(dir.Join("blocker"), "a file where a folder should be");
  ZipWriter zip;
  zip.Add(StoredMember("sub/x.txt", "x"));
  RunResult run = Extract(dir, zip.Finish(), "blocker/out");
  EXPECT_EQ(run.code, UNWIND_ABORT);
  EXPECT_EQ(run.error, "folder " + Dos(dir.Join("blocker/out")));
}

TEST(Walker, AnOutputPathThatIsAFolderCannotBeCreated) {
  ScratchDir dir;
  std::filesystem::create_directories(dir.Join("out/taken"));
  ZipWriter zip;
  zip.Add(StoredMember("taken", "x"));
  RunResult run = Extract(dir, zip.Finish());
  EXPECT_EQ(run.code, UNWIND_ABORT);
  EXPECT_EQ(run.error, "create " + Dos(dir.Join("out/taken")));
}

// Columns: the record whose length is patched, where that length field lies
// counted back from the end of the archive, the length; the code of the
// run and its text. A skip may reach the end of the file, never pass it.
struct SkipPastEnd {
  const char* what;
  size_t fieldFromEnd;
  uint16_t length;
  int code;
  const char* error;
};

TEST(Walker, ASkipMayReachTheEndOfTheFileButNotPassIt) {
  const char comment[] = "a comment";
  const uint16_t commentLength = sizeof comment - 1;
  // The end record's comment length lies 2 bytes before the comment; the
  // central record's comment length 32 bytes into it, 46 + 5 + 22 + comment
  // bytes before the end.
  const size_t endComment = commentLength + 2;
  const size_t centralComment = commentLength + 22 + 5 + (46 - 32);
  const SkipPastEnd cases[] = {
      {"the end record's comment, to the end", endComment, commentLength, 0, ""},
      // The walk ends at the end record: its comment is not passed over.
      {"the end record's comment, one past", endComment, commentLength + 1, 0, ""},
      {"the end record's comment, as far as it goes", endComment, 0xFFFF, 0, ""},
      {"a central record's comment, far past", centralComment, 0xFFFF, UNWIND_ABORT, "read "},
  };
  for (const SkipPastEnd& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    ZipWriter zip;
    zip.Add(StoredMember("a.txt", "a"));
    std::string bytes = zip.Finish(comment);
    uint8_t* field = (uint8_t*)&bytes[bytes.size() - c.fieldFromEnd];
    ASSERT_EQ(ReadLe16(field), c.fieldFromEnd == endComment ? commentLength : 0);
    WriteLe16(field, c.length);
    RunResult run = Extract(dir, bytes);
    EXPECT_EQ(run.code, c.code);
    EXPECT_EQ(run.error.substr(0, strlen(c.error)), c.error);
    EXPECT_EQ(run.tree, "a.txt\n");
  }
}

// A member skipped for its name, with a size that would pass the end: it is
// named, and the run ends at the skip with the read error, not later.
TEST(Walker, ASkippedMemberWhoseSizePassesTheEnd) {
  for (uint32_t size : {0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu}) {
    SCOPED_TRACE(size);
    ScratchDir dir;
    ZipWriter zip;
    zip.Add(StoredMember("first.txt", "1"));
    zip.Add(StoredMember("../x", "x"));
    zip.Add(StoredMember("last.txt", "2"));
    std::string bytes = zip.Finish();
    size_t second = 30 + 9 + 1;
    ASSERT_EQ(ReadLe32((const uint8_t*)bytes.data() + second), 0x04034B50u);
    WriteLe32((uint8_t*)&bytes[second + 18], size);
    RunResult run = Extract(dir, bytes);
    EXPECT_EQ(run.code, UNWIND_ABORT);
    EXPECT_EQ(run.error, "read " + dir.Join("archive.zip"));
    EXPECT_EQ(run.skipped, std::vector<std::string>{"outside ../x"});
    EXPECT_EQ(run.tree, "first.txt\n");
  }
}

// Columns: the archive, the code of its run. Once RunExtraction has
// returned, its point is disarmed: a Throw to it stops the program instead of
// landing in the run's dead frame.
struct FinishedRun {
  const char* how;
  std::string archive;
  int code;
};

TEST(RunExtraction, LeavesItsPointDisarmedEitherWay) {
  ZipWriter good, damaged;
  good.Add(StoredMember("a.txt", "a"));
  ZipMember bad = StoredMember("b.txt", "b");
  bad.crc = 1;
  bad.crcFromPlain = false;
  damaged.Add(bad);
  const FinishedRun runs[] = {{"finished", good.Finish(), 0}, {"unwound", damaged.Finish(), UNWIND_ABORT}};
  for (const FinishedRun& run : runs) {
    SCOPED_TRACE(run.how);
    ScratchDir dir;
    EXPECT_EQ(Extract(dir, run.archive).code, run.code);
    EXPECT_DEATH(Throw(&abortPoint, UNWIND_ABORT), "internal error: Throw to an unwinding point that is not armed");
  }
}

}  // namespace
