// The builder against the stub: whatever archive the builder accepts, the
// self-extractor it makes verifies without a problem, and the console
// program run on it (console_run.h) unzips exactly what --list says.
//
// Input: the archive, mutated mostly as members (zip_mutator.h).
//
// Checked: a refusal has a reason; --verify of what was built finds no
// problem at all (the builder reads each member whole, so bad CRCs and
// damaged or oversized data are refused at build time, never built); the run
// walks to the end record and ends with status 0, or 1 only for members it
// names as left out; every file --list shows that was not left out is
// unzipped with the size it shows, where its name (without empty or "."
// components) says when the name is plain printable ASCII; and no file is
// unzipped that --list does not show: when every name is plain, each file
// is one that --list shows, else there are no more files than it shows.
// The builder refuses members that cannot all land, so no two listed files
// share a place.
#include <sys/stat.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "fuzz/console_run.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/zip_mutator.h"
#include "tools/builder/builder.h"

namespace {

// The stub holds the first 261 bytes of a longer name, and names it by them.
const size_t kStubNameLimit = 261;

struct ListedMember {
  std::string name;  // as --list shows it, a link's " -> target" included
  uint64_t size;
};

struct Listed {
  std::vector<ListedMember> files;  // in the listing's order, folders left out
  bool plain = true;                // every name is plain printable ASCII
};

bool PlainName(const std::string& name) {
  for (unsigned char c : name) {
    if (c < 0x20 || c > 0x7E || c == '\\') return false;
  }
  return true;
}

// A member line: "%9u  YYYY-MM-DD HH:MM   name", as unzip -l; the size may
// have blanks in front, the name too.
bool ReadMemberLine(const std::string& line, ListedMember* member) {
  size_t at = line.find_first_not_of(' ');
  size_t digits = line.find_first_not_of("0123456789", at);
  const size_t kBetween = 2 + 10 + 1 + 5 + 3;  // the date and time with their blanks
  if (at == std::string::npos || digits == at || digits == std::string::npos || line.size() < digits + kBetween ||
      line.compare(digits, 2, "  ") != 0 || line.compare(digits + kBetween - 3, 3, "   ") != 0)
    return false;
  member->size = std::stoull(line.substr(at, digits - at));
  member->name = line.substr(digits + kBetween);
  return true;
}

Listed ReadListing(const std::string& listing) {
  Listed listed;
  int rulers = 0;
  for (size_t start = 0, end; start < listing.size(); start = end + 1) {
    end = listing.find('\n', start);
    if (end == std::string::npos) end = listing.size();
    std::string line = listing.substr(start, end - start);
    if (line.rfind("---------", 0) == 0) {
      rulers++;
      continue;
    }
    ListedMember member;
    if (rulers != 1 || !ReadMemberLine(line, &member)) continue;
    if (member.name.empty() || member.name.back() == '/') continue;
    listed.plain = listed.plain && PlainName(member.name);
    listed.files.push_back(member);
  }
  return listed;
}

// Where a name lands below the folder: empty and "." components are
// dropped, leading separators with them, as for every name the console
// unzips into a folder it was given. A drive letter in front is kept as a
// folder of that name today, though the console's line names the member
// without it; either is taken.
std::string Landing(const std::string& name) {
  std::string landed;
  size_t start = 0;
  while (start <= name.size()) {
    size_t end = name.find('/', start);
    if (end == std::string::npos) end = name.size();
    std::string part = name.substr(start, end - start);
    if (!part.empty() && part != ".") landed += (landed.empty() ? "" : "/") + part;
    start = end + 1;
  }
  return landed;
}

// The names a listed member may have: what is shown, and for a link
// (" -> target" after the name) the name before any " -> " in it.
std::vector<std::string> Names(const std::string& shown) {
  std::vector<std::string> names{shown};
  for (size_t at = shown.find(" -> "); at != std::string::npos; at = shown.find(" -> ", at + 1))
    names.push_back(shown.substr(0, at));
  return names;
}

// The stub names a member it leaves out on a line of its own (a name may
// hold "Skipped "), by its name, or by the name's first bytes when it is
// longer than the stub holds.
bool LeftOut(const std::string& text, const std::string& shown) {
  for (const std::string& name : Names(shown)) {
    for (const std::string& named : {name, name.substr(0, kStubNameLimit)}) {
      if (text.find("\nSkipped " + named + ": ") != std::string::npos) return true;
    }
  }
  return false;
}

// The places a listed member may have landed.
std::vector<std::string> Places(const std::string& shown) {
  std::vector<std::string> places;
  for (const std::string& name : Names(shown)) {
    places.push_back(Landing(name));
    if (name.size() >= 2 && name[1] == ':') places.push_back(Landing(name.substr(2)));
  }
  return places;
}

// A link member is made as a link, no regular file, and counts as unzipped
// where it stands.
bool LandedAsLink(const std::string& place) {
  struct stat info;
  return lstat((RunFolder() + "/" + place).c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}

void CheckRun(const Listed& listed, const ConsoleRun& run) {
  bool skipped = run.text.find("\nSkipped ") != std::string::npos;
  if (!run.walkedToTheEnd) Finding("the stub did not unzip what the builder made: " + run.text);
  if (run.status != 0 && (run.status != 1 || !skipped)) {
    Finding("the stub ended with status " + std::to_string(run.status) + ": " + run.text);
  }
  std::map<std::string, uint64_t> files = RegularFiles(RunFolder());
  if (files.size() > listed.files.size()) {
    Finding(std::to_string(files.size()) + " files unzipped where --list shows " +
            std::to_string(listed.files.size()));
  }
  std::map<std::string, uint64_t> unaccounted = files;
  for (const ListedMember& member : listed.files) {
    if (!PlainName(member.name) || LeftOut(run.text, member.name)) continue;
    bool found = false;
    for (const std::string& place : Places(member.name)) {
      auto file = files.find(place);
      if (file != files.end() && file->second == member.size) {
        found = true;
        unaccounted.erase(place);
      }
      found = found || LandedAsLink(place);
    }
    if (!found) {
      Finding("--list shows " + member.name + " (" + std::to_string(member.size) +
              " bytes), which was not unzipped so:\n" + run.text);
    }
  }
  if (listed.plain && !unaccounted.empty()) {
    Finding(unaccounted.begin()->first + " was unzipped, which --list does not show:\n" + run.text);
  }
}

}  // namespace

extern "C" {

size_t LLVMFuzzerMutate(uint8_t* data, size_t size, size_t maxSize);

int LLVMFuzzerInitialize(int* argc, char*** argv) {
  StartConsoleRuns(argc, argv);
  return 0;
}

size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t maxSize, unsigned int seed) {
  return MutateArchive(data, size, maxSize, seed);
}

int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 200000) return -1;
  InputFile zip = MemoryInput("in.zip", data, size);
  size_t recordOffset;
  Bytes sfx;
  BuildOptions options;
  std::string error;
  if (!BuildInMemory(StubStart(&recordOffset), Bytes(), zip, options, &sfx, &error)) {
    if (error.empty()) Finding("a build refused without a reason");
    return 0;
  }
  InputFile built = MemoryInput("setup", sfx.data(), sfx.size());
  for (const std::string& problem : VerifySelfExtractor(built)) Finding("--verify of what the builder made: " + problem);
  std::string listing;
  if (!ListSelfExtractor(built, &listing, &error)) Finding("--list of what the builder made: " + error);
  CheckRun(ReadListing(listing), RunConsole(sfx, true));
  EmptyRunFolder();
  return 0;
}

}  // extern "C"
