// Disks and folders that fail the run: a disk that fills in the middle of a
// member, a folder that cannot be made, an output path taken by a folder, and
// a member named like a device, which stays a file inside the folder.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>

#include "tests/faults/console_child.h"
#include "tests/faults/fault_container.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/zip_writer.h"

namespace {

std::string Bytes(size_t size) {
  std::string s(size, '\0');
  for (size_t i = 0; i < size; i++) s[i] = (char)(i * 131 + i / 7);
  return s;
}

std::string TwoMembersWith(size_t bigSize) {
  ZipWriter zip;
  zip.Add(StoredMember("first.txt", "written before the disk filled\n"));
  zip.Add(DeflatedMember("sub/big.bin", Bytes(bigSize)));
  zip.Add(StoredMember("after.txt", "never reached"));
  return zip.Finish();
}

std::string TwoMembers(void) { return TwoMembersWith(40000); }

// A member longer than one write to the disk, which fills after the first.
std::string TwoMembersOneLong(void) { return TwoMembersWith(3000000); }

std::function<void(const ScratchDir&)> KeepsThePrefixOf(size_t bigSize, size_t limit) {
  return [bigSize, limit](const ScratchDir& ws) {
    EXPECT_EQ(ReadFile(ws.Join("out/first.txt")), "written before the disk filled\n");
    std::string partial = ReadFile(ws.Join("out/sub/big.bin"));
    EXPECT_GT(partial.size(), 0u);
    EXPECT_LE(partial.size(), limit);
    EXPECT_EQ(partial, Bytes(bigSize).substr(0, partial.size()));
    EXPECT_FALSE(FileExists(ws.Join("out/after.txt")));
  };
}

std::string DiskFullMessage(const ScratchDir& ws) {
  return "Error writing to " + Dos(ws.Join("out/sub/big.bin")) + ".  Possible cause: disk full.";
}

// Columns: the fault, what the workspace holds before the run, the archive,
// the folder argument (relative to the workspace), the file-size limit, the
// message that ends the run ("" = the run succeeds), and a check of the
// workspace afterwards.
struct FilesystemFault {
  const char* fault;
  std::function<void(const ScratchDir&)> prepare;
  std::function<std::string()> archive;
  std::string folder;
  long fileSizeLimit;
  std::function<std::string(const ScratchDir&)> message;
  std::function<void(const ScratchDir&)> check;
};

const FilesystemFault kFaults[] = {
    {"the disk fills in the middle of a member", [](const ScratchDir&) {}, TwoMembers, "out", 10000, DiskFullMessage,
     KeepsThePrefixOf(40000, 10000)},
    {"the disk fills in the middle of a long member", [](const ScratchDir&) {}, TwoMembersOneLong, "out", 1000000,
     DiskFullMessage, KeepsThePrefixOf(3000000, 1000000)},
    {"a folder cannot be made", [](const ScratchDir& ws) { WriteFile(ws.Join("blocker"), "a file"); }, TwoMembers,
     "blocker/out", -1,
     [](const ScratchDir& ws) { return "Could not create " + Dos(ws.Join("blocker/out")) + " - aborting unzip operation"; },
     [](const ScratchDir& ws) { EXPECT_EQ(ReadFile(ws.Join("blocker")), "a file"); }},
    {"the output path is a folder",
     [](const ScratchDir& ws) { std::filesystem::create_directories(ws.Join("out/sub/big.bin/inside")); }, TwoMembers,
     "out", -1, [](const ScratchDir& ws) { return "Can't create output file: " + Dos(ws.Join("out/sub/big.bin")); },
     [](const ScratchDir& ws) {
       EXPECT_EQ(ReadFile(ws.Join("out/first.txt")), "written before the disk filled\n");
       EXPECT_TRUE(IsDirectory(ws.Join("out/sub/big.bin/inside")));
     }},
    {"members named like devices",
     [](const ScratchDir&) {},
     [] {
       ZipWriter zip;
       zip.Add(StoredMember("/dev/null", "not for the device"));
       zip.Add(StoredMember("\\dev\\zero", "nor this"));
       zip.Add(StoredMember("C:/dev/full", "nor this one"));
       return zip.Finish();
     },
     "out", -1, [](const ScratchDir&) { return std::string(); },
     [](const ScratchDir& ws) {
       EXPECT_EQ(ReadFile(ws.Join("out/dev/null")), "not for the device");
       EXPECT_EQ(ReadFile(ws.Join("out/dev/zero")), "nor this");
       EXPECT_EQ(ReadFile(ws.Join("out/C:/dev/full")), "nor this one");
       struct stat info;
       ASSERT_EQ(stat("/dev/null", &info), 0);
       EXPECT_TRUE(S_ISCHR(info.st_mode));
     }},
};

TEST(FilesystemFaults, EndWithOneMessageAndKeepWhatWasWritten) {
  for (const FilesystemFault& f : kFaults) {
    SCOPED_TRACE(f.fault);
    ScratchDir build, ws;
    Container c = BuildContainer(build.path(), f.archive(), {true, ""});
    WriteFile(ws.Join("sfx"), c.bytes);
    f.prepare(ws);
    std::filesystem::create_directory(ws.Join("cwd"));
    std::string before = ListTree(ws.path());
    ConsoleRun run = RunConsoleChild(Dos(ws.Join("sfx")), {ws.Join(f.folder)}, ws.Join("cwd"), {f.fileSizeLimit});
    std::string message = f.message(ws);
    EXPECT_EQ(run.signal, 0);
    EXPECT_EQ(run.status, message.empty() ? 0 : 1) << run.output;
    if (!message.empty()) {
      ASSERT_GE(run.output.size(), message.size());
      EXPECT_EQ(run.output.substr(run.output.size() - message.size() - 3), FailureEnding(message));
    }
    // Nothing beside what was there and the folder's own tree.
    std::string after = ListTree(ws.path());
    for (size_t start = 0; start < before.size();) {
      size_t end = before.find('\n', start);
      EXPECT_NE(after.find(before.substr(start, end - start + 1)), std::string::npos);
      start = end + 1;
    }
    for (size_t start = 0; start < after.size();) {
      size_t end = after.find('\n', start);
      std::string line = after.substr(start, end - start);
      bool inFolder = line.compare(0, f.folder.size(), f.folder) == 0 || before.find(line + "\n") != std::string::npos;
      EXPECT_TRUE(inFolder) << line;
      start = end + 1;
    }
    f.check(ws);
  }
}

}  // namespace
