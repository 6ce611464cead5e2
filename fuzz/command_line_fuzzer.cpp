// The window front end's command line, checked against a model written from
// the rule: the first '-' or '/', the switch word upper-cased in place by
// clearing bit 5 up to the first blank, a match of its first four bytes with
// message 1 ("AUTO", from the real decoded table), then the folder, quoted or
// the whole rest of the line, kept to what the folder buffer holds.
//
// Input: the command line (a NUL in it ends it, as it would the real one).
#include <cstring>
#include <string>
#include <vector>

#include "container/container.h"
#include "engine/engine.h"
#include "fuzz/fuzz_support.h"
#include "tests/support/engine_harness.h"
#include "win/windows_front_end.h"

namespace {

struct Outcome {
  std::string line;  // the command line afterwards
  bool automatic;
  std::string folder;
};

Outcome Model(std::string line, const std::string& initialFolder) {
  Outcome o{line, false, initialFolder};
  size_t mark = line.find_first_of("-/");
  if (mark == std::string::npos) return o;
  size_t word = mark + 1;
  if (line.size() - word < 4) return o;
  for (size_t i = word; i < line.size() && line[i] != ' '; i++) line[i] = (char)(line[i] & ~0x20);
  o.line = line;
  if (line.compare(word, 4, "AUTO") != 0) return o;
  o.automatic = true;
  size_t rest = word + 4;
  while (rest < line.size() && line[rest] == ' ') rest++;
  if (rest == line.size()) return o;
  bool quoted = line[rest] == '"';
  if (quoted) rest++;
  std::string folder = line.substr(rest, PATH_BUFFER_SIZE - 1);
  if (quoted && folder.find('"') != std::string::npos) folder.resize(folder.find('"'));
  o.folder = folder;
  return o;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  StartEngine("/dev/null");
  std::string error = RunCatching([] { LoadMessageTable(); });
  if (!error.empty() || strcmp(MessageText(MSG_AUTO), "AUTO") != 0) Finding("message 1 is not AUTO: " + error);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string line((const char*)data, size);
  line = line.substr(0, line.find('\0'));
  const std::string initialFolder = "C:\\FROM\\SETTINGS";
  Outcome expected = Model(line, initialFolder);
  // Exactly as long as the line, so that any read or write past it is caught.
  std::vector<char> writable(line.begin(), line.end());
  writable.push_back('\0');
  strcpy(engine.targetFolder, initialFolder.c_str());
  frontEnd.automaticMode = 0;
  ParseCommandLine(writable.data());
  if (std::string(writable.data(), line.size()) != expected.line) Finding("the line was changed otherwise");
  if ((frontEnd.automaticMode == 1) != expected.automatic) Finding("automatic mode differs");
  if (memchr(engine.targetFolder, '\0', PATH_BUFFER_SIZE) == nullptr) Finding("the folder has no NUL");
  if (engine.targetFolder != expected.folder) Finding("folder differs: " + std::string(engine.targetFolder));
  return 0;
}
