// The console program run in this process on a self-extractor file, as the
// targets that run one share it: the program's end, its key (always yes) and
// its console output are taken over (dos_seam.h), so that a run comes back.
//
// Checked on every run: the walk never reads a byte of its own file twice
// (each read starts at or behind the end of the one before); every file or
// folder that it creates, or opens for writing, lies inside the folder;
// nothing appears beside it or in the current folder. A run that does not
// end is a finding too, by libFuzzer's -timeout.
#ifndef PACKLY_FUZZ_CONSOLE_RUN_H
#define PACKLY_FUZZ_CONSOLE_RUN_H

#include <cstdint>
#include <string>
#include <vector>

#include "tools/builder/builder.h"

struct ConsoleRun {
  int status;
  std::string text;     // what it wrote to standard output, OEM
  bool walkedToTheEnd;  // the walk met the end record (only then does the program return)
  uint32_t extracted;   // the engine's count of members written in full
  uint32_t skipped;     // and of members named as left out
};

// From LLVMFuzzerInitialize: the platform, the hooks and the run's folders.
void StartConsoleRuns(int* argc, char*** argv);
// The start of the stub (PACKLY_FUZZ_STUB, else this program's own image,
// which carries the same header record and console code) up to a little past
// its header record: the prefix's other bytes are read only by its CRC.
const Bytes& StubStart(size_t* recordOffset);
// Where the run unzips to, as a host path.
const std::string& RunFolder(void);

// Runs the console program on `container`; with `folderArgument` the folder
// is its argument, else it is the current folder. What the run made stays in
// the folder until EmptyRunFolder.
ConsoleRun RunConsole(const Bytes& container, bool folderArgument);
// The same with the program's arguments after its own path given as host
// texts (UTF-8), each handed to it as the stub hands them, and `current`
// (inside RunFolder() or the folder the runs keep empty) as the current
// folder. Every run starts with nothing remembered of names, as a process
// does.
ConsoleRun RunConsoleWith(const Bytes& container, const std::vector<std::string>& arguments,
                          const std::string& current);
// The folder that a run with a folder argument has as its current folder,
// where nothing may appear.
const std::string& EmptyCurrentFolder(void);
void EmptyRunFolder(void);

#endif
