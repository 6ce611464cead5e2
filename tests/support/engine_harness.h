// Runs engine code in-process with hooks that record what the engine reports
// and unwind back to the test instead of ending the program.
#ifndef PACKLY_TESTS_ENGINE_HARNESS_H
#define PACKLY_TESTS_ENGINE_HARNESS_H

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/engine.h"

struct EngineRecord {
  std::string error;                 // the text reported, empty when none
  std::vector<std::string> statuses; // output names as each member started
  std::vector<uint16_t> beforeWrite; // counts of full staging buffers
  std::vector<uint16_t> afterWrite;  // counts of every write, remainders too
  int polls = 0;
  std::vector<std::string> skipped;  // "too long NAME", "outside NAME", "in use PATH", "link outside PATH"...
};

extern EngineRecord engineRecord;

// Sets up the engine as the console would, with recording hooks, fresh work
// buffers and `archive` opened as the program's own file.
void StartEngine(const std::string& archivePath, uint32_t zipStart = 0);
void StopEngine(void);

// Runs `step`; returns the reported text, or "" when it finished.
std::string RunCatching(const std::function<void()>& step);

// RunExtraction with errors unwinding to its own point, as the dialog's
// FatalError does; returns its code, the error text in engineRecord.
int RunExtractionRecorded(void);

#endif
