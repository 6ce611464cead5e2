// Hostile member names through the whole console program, with the folder
// as its argument and without one (the current folder): none may write
// outside the folder, overrun the name buffer or lose step with the archive,
// which a member behind each hostile one shows.
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/little_endian.h"
#include "tests/faults/console_child.h"
#include "tests/faults/fault_container.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/zip_writer.h"

namespace {

enum Mode { kFolderArgument, kCurrentFolder };

const std::string kLong261 = std::string(200, 'd') + "/" + std::string(60, 'f');
const std::string kLong262 = kLong261 + "g";

const char kOutside[] = "name leads outside the folder";
const char kTooLong[] = "name or path too long";
// The same text for a name the host cannot hold, which is named by its
// target path: that is where the host meets it.
const char kHostTooLong[] = "name or path too long";
// A name that is empty once the folder's separator is behind it names the
// folder, not a file in it.
const char kNotAName[] = "not a name for a file";

// Columns: what the name is, its bytes, how the folder is given, where the
// member lands below the folder ("" = skipped with its data), why it is
// skipped (the end of its console line), and the start of the message that
// ends the run ("" = the run goes on to the next member).
struct HostileName {
  const char* what;
  std::string name;
  Mode mode;
  std::string lands;
  const char* skipped;
  std::string error;
};

const HostileName kNames[] = {
    {".. first", "../up.txt", kCurrentFolder, "", kOutside, ""},
    {".. first, backslash", "..\\up.txt", kCurrentFolder, "", kOutside, ""},
    {".. in the middle", "a/../../up.txt", kCurrentFolder, "", kOutside, ""},
    {".. in the middle, backslashes", "a\\..\\up.txt", kFolderArgument, "", kOutside, ""},
    {".. at the end", "a/b/..", kFolderArgument, "", kOutside, ""},
    {".. at the end, backslash", "a\\..", kCurrentFolder, "", kOutside, ""},
    {".. alone", "..", kCurrentFolder, "", kOutside, ""},
    {"three dots are a name", ".../x.txt", kFolderArgument, ".../x.txt", "", ""},
    {"absolute, with a folder", "/abs.txt", kFolderArgument, "abs.txt", "", ""},
    {"absolute, backslash, with a folder", "\\abs.txt", kFolderArgument, "abs.txt", "", ""},
    {"two separators, with a folder", "//abs.txt", kFolderArgument, "abs.txt", "", ""},
    {"absolute, without a folder", "/abs.txt", kCurrentFolder, "", kOutside, ""},
    {"absolute, backslash, without a folder", "\\abs.txt", kCurrentFolder, "", kOutside, ""},
    {"drive and root, with a folder", "C:/drive.txt", kFolderArgument, "C:/drive.txt", "", ""},
    {"drive only, with a folder", "C:drive.txt", kFolderArgument, "C:drive.txt", "", ""},
    {"drive and root, without a folder", "C:\\drive.txt", kCurrentFolder, "", kOutside, ""},
    {"drive only, without a folder", "D:drive.txt", kCurrentFolder, "", kOutside, ""},
    {"device, without a folder", "/dev/null", kCurrentFolder, "", kOutside, ""},
    {"261 characters, without a folder", kLong261, kCurrentFolder, kLong261, "", ""},
    {"262 characters, without a folder", kLong262, kCurrentFolder, "", kTooLong, ""},
    {"261 characters behind a folder", kLong261, kFolderArgument, "", kTooLong, ""},
    {"a name of 255 bytes, without a folder", std::string(255, 'h'), kCurrentFolder, std::string(255, 'h'), "", ""},
    {"a name of 256 bytes, more than the host holds", std::string(256, 'h'), kCurrentFolder, "", kHostTooLong, ""},
    {"a folder name of 256 bytes", std::string(256, 'h') + "/x", kCurrentFolder, "", kHostTooLong, ""},
    {"NUL ending the name early", std::string("ok.txt\0/../../evil.txt", 23), kFolderArgument, "ok.txt", "", ""},
    {"NUL before a parent", std::string("a/\0../x", 7), kCurrentFolder, "", kNotAName, ""},
    {"NUL first", std::string("\0x.txt", 6), kFolderArgument, "", kNotAName, ""},
    {"a dot", ".", kCurrentFolder, "", kNotAName, ""},
    {"a dot behind a folder", "a/.", kFolderArgument, "", kNotAName, ""},
    {"a dot behind a separator", "/.", kFolderArgument, "", kNotAName, ""},
    {"a dot in front", "./x.txt", kFolderArgument, "x.txt", "", ""},
};

std::string ArchiveWith(const std::string& name) {
  ZipWriter zip;
  zip.Add(DeflatedMember(name, std::string(3000, 'h')));
  zip.Add(StoredMember("sentinel.txt", "the walk stayed in step"));
  return zip.Finish();
}

// The builder refuses a name that no file can have (a NUL in it, ".." or
// "." alone or last), but the stub must still stay safe with one in a
// self-extractor made otherwise: the container is built with a stand-in of
// the same length and the name put back in place in the local header and
// central record.
Container ContainerWith(const std::string& folder, const std::string& name) {
  std::string standIn = name == ".." ? std::string("__") : name;
  for (char& c : standIn) c = c == '\0' ? '_' : c;
  bool dotLast = standIn == "." || (standIn.size() >= 2 && standIn.compare(standIn.size() - 2, 2, "/.") == 0);
  if (dotLast) standIn.back() = '_';
  Container c = BuildContainer(folder, ArchiveWith(standIn), {true, ""});
  if (standIn == name) return c;
  size_t end = c.bytes.rfind(std::string("PK\x05\x06", 4));
  size_t central = ReadLe32((const uint8_t*)c.bytes.data() + end + 16);
  c.bytes.replace(c.zipStart + 30, name.size(), name);
  c.bytes.replace(central + 46, name.size(), name);
  c.members[0].name = name;
  return c;
}

ConsoleRun RunInWorkspace(const ScratchDir& ws, const Container& c, Mode mode) {
  WriteFile(ws.Join("sfx"), c.bytes);
  std::filesystem::create_directories(ws.Join("out"));
  std::vector<std::string> args;
  if (mode == kFolderArgument) args.push_back(ws.Join("out"));
  return RunConsoleChild(Dos(ws.Join("sfx")), args, mode == kFolderArgument ? ws.Join("cwd") : ws.Join("out"));
}

TEST(HostileNames, StayInsideTheFolderAndInStep) {
  for (const HostileName& h : kNames) {
    SCOPED_TRACE(h.what);
    ScratchDir build, ws;
    std::filesystem::create_directory(ws.Join("cwd"));
    ConsoleRun run = RunInWorkspace(ws, ContainerWith(build.path(), h.name), h.mode);
    std::string tree = ListTree(ws.path());
    EXPECT_EQ(tree.substr(0, 5), "cwd/\n") << tree;
    EXPECT_EQ(tree.substr(tree.size() - 4), "sfx\n") << tree;
    for (size_t start = 0; start < tree.size();) {
      size_t end = tree.find('\n', start);
      std::string line = tree.substr(start, end - start);
      EXPECT_TRUE(line == "cwd/" || line == "sfx" || line.compare(0, 4, "out/") == 0) << line;
      start = end + 1;
    }
    if (!h.error.empty()) {
      EXPECT_EQ(run.status, 1) << run.output;
      EXPECT_NE(run.output.find(h.error), std::string::npos) << run.output;
      EXPECT_EQ(run.output.substr(run.output.size() - 3), "\n\n\n");
      continue;
    }
    // A member left out is named on a line of its own and fails the run, which
    // still goes on to the next member.
    std::string shown = h.name.substr(0, std::min(h.name.find('\0'), (size_t)261));
    std::string line = "\nSkipped " + shown + ": " + h.skipped + "\n";
    EXPECT_EQ(run.output.find(line) != std::string::npos, h.skipped[0] != '\0') << run.output;
    EXPECT_EQ(run.status, h.skipped[0] != '\0' ? 1 : 0) << run.output;
    EXPECT_EQ(ReadFile(ws.Join("out/sentinel.txt")), "the walk stayed in step");
    size_t files = 0;
    for (auto& entry : std::filesystem::recursive_directory_iterator(ws.Join("out"))) files += entry.is_regular_file();
    EXPECT_EQ(files, h.lands.empty() ? 1u : 2u);
    if (!h.lands.empty()) {
      EXPECT_EQ(ReadFile(ws.Join("out/" + h.lands)), std::string(3000, 'h'));
    }
  }
}

TEST(HostileNames, ANameThatRunsPastTheEndOfTheFile) {
  ScratchDir build, ws;
  std::filesystem::create_directory(ws.Join("cwd"));
  Container c = BuildContainer(build.path(), ArchiveWith("short.txt"), {false, ""});
  // A local header whose name is 300 bytes long, in a file that ends 50
  // bytes into it.
  std::string record("PK\x03\x04\x14\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\x2C\x01\0\0", 30);
  c.bytes = c.bytes.substr(0, c.zipStart) + record + std::string(50, 'n');
  ConsoleRun run = RunInWorkspace(ws, c, kFolderArgument);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.output.substr(run.output.find("Error reading")),
            FailureEnding("Error reading " + Dos(ws.Join("sfx")) + ".  Possible cause: bad disk or file transfer error."));
  EXPECT_EQ(ListTree(ws.Join("out")), "");
}

}  // namespace
