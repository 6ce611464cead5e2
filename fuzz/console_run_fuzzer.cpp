// A whole console run of a self-extractor whose archive is the fuzzer's
// input: the first 32 KB of a real stub (PACKLY_FUZZ_STUB; else this
// program's own image, which carries the same header record and console
// code), a settings block when asked for, then the archive; the header record
// is filled in and the prefix CRC recomputed by the builder's own code.
//
// Input: byte 0 chooses the run: bit 0 set, the folder is the first
// argument, else the current folder; bit 1, a settings block with a startup
// message; bit 2, the end-record check at the archive's last "PK\5\6". The
// rest is the archive.
//
// Checked: the run ends with status 0, or with status 1 after a message of
// the program and the empty lines behind it, or after a line naming a member
// it left out; the walk never reads a byte of its own file twice (each read
// starts at or behind the end of the one before); every file or folder that
// it creates, or opens for writing, lies inside the folder; nothing appears
// beside it. A run that does not end is a finding too, by libFuzzer's
// -timeout.
#include <sys/stat.h>
#include <unistd.h>

#include <csetjmp>
#include <cstring>
#include <filesystem>
#include <string>

#include "container/container.h"
#include "dos/console.h"
#include "engine/engine.h"
#include "fuzz/dos_seam.h"
#include "fuzz/fuzz_support.h"
#include "platform/base/host_folders.h"
#include "platform/dos.h"
#include "platform/host_path.h"
#include "platform/kernel.h"
#include "tools/builder/builder.h"

namespace {

jmp_buf runEnd;
int endStatus;
std::string consoleText;
std::string outFolder, cwdFolder, containerPath, fuzzerFolder;
Bytes stubStart, settingsBlock;
size_t recordOffset;
SfxHeader pristineTemplate;
DWORD readEnd;  // where the walk's last read of its own file ended

void MustBeInside(const char* what, LPCSTR dosPath) {
  std::string host;
  if (!HostPathFromDos(dosPath, CodePage::Oem437, &host)) return;  // an unmapped drive: the call fails
  if (!InsideFolder(host, outFolder)) Finding(std::string(what) + " outside the folder: " + dosPath);
}

// Messages that may end a run, by their fixed start.
const char* const kMessageStarts[] = {
    "Can't create output file: ", "Unsupported compression method", "ZIP damaged: file ",
    "Invalid ZIP header.  Possible cause: file transfer error.", "Could not create ",
    "Error writing to ", "Error reading ", "I/O error on file.  Possible cause: file transfer error.",
    "ZIP is damaged or has been changed since it was created", HEADER_CORRUPT_TEXT, INTERNAL_ERROR_3,
    NOT_ENOUGH_MEMORY_TEXT, FOLDER_TOO_LONG_TEXT,
};

const char kSkippedLineStart[] = "Skipped ";

void CheckEnding(void) {
  if (endStatus == 0) return;
  if (endStatus != 1) Finding("exit status " + std::to_string(endStatus));
  size_t n = consoleText.size();
  bool fatal = n >= 2 && consoleText.compare(n - 2, 2, "\n\n") == 0;
  if (!fatal && consoleText.find(kSkippedLineStart) != std::string::npos) return;
  // Two empty lines follow, or one when the text itself ends with a line end
  // (a member name can end with one).
  if (n < 2 || consoleText.compare(n - 2, 2, "\n\n") != 0) Finding("a failure without its empty lines: " + consoleText);
  // Member names may hold line ends, so the message is looked for in the
  // whole text.
  for (const char* start : kMessageStarts) {
    if (consoleText.find(start) != std::string::npos) return;
  }
  Finding("status 1 without a message of the program: " + consoleText);
}

void CheckNothingBeside(void) {
  std::string top;
  int others = 0;
  std::error_code ignored;
  for (auto& entry : std::filesystem::directory_iterator(ScratchFolder(), ignored)) {
    std::string name = entry.path().filename().string();
    top += name + " ";
    others += name != "cwd" && name != "out" && name != "sfx";
  }
  if (others > 0) Finding("a file appeared beside the folder: " + top);
  std::string inCwd = ListTree(cwdFolder);
  if (!inCwd.empty()) Finding("a file appeared in the current folder:\n" + inCwd);
}

Bytes MakeContainer(const uint8_t* zip, size_t size, uint8_t choice) {
  Bytes prefix(stubStart);
  RecordFields fields;
  if (choice & 2) {
    fields.settings_offset = (uint32_t)prefix.size();
    prefix.insert(prefix.end(), settingsBlock.begin(), settingsBlock.end());
  }
  fields.zip_start = (uint32_t)prefix.size();
  if (choice & 4) {
    for (size_t p = size >= 4 ? size - 4 + 1 : 0; p-- > 0;) {
      if (memcmp(zip + p, "PK\x05\x06", 4) == 0) {
        fields.end_record_offset = fields.zip_start + (uint32_t)p;
        break;
      }
    }
  }
  FillHeaderRecord(fields, recordOffset, &prefix);
  prefix.insert(prefix.end(), zip, zip + size);
  return prefix;
}

void ResetProgramState(void) {
  engine = EngineState{};
  memcpy(&headerTemplate, &pristineTemplate, sizeof headerTemplate);
  progressTotal = 0;
  consoleText.clear();
  readEnd = 0;
  HostForgetFolders();  // the folder was emptied and entered behind the platform's back
}

// What the process's end would have released.
void ReleaseProgramState(void) {
  if (engine.outputFile > 0) _lclose(engine.outputFile);
  if (engine.selfFile > 0) _lclose(engine.selfFile);
  if (engine.startupText) LocalFree(engine.startupText);
  ReleaseWorkBuffers();
  engine = EngineState{};
  DisarmCatch(&abortPoint);  // a run the program's end left has no frame any more
}

// The console program's services as this target hooks them (dos_seam.h).
[[noreturn]] void EndRun(BYTE status) {
  endStatus = status;
  longjmp(runEnd, 1);
}

int AnswerYes(void) { return 'y'; }

UINT ReadOnlyForward(HFILE file, void* buffer, UINT count) {
  if (file != engine.selfFile) return _lread(file, buffer, count);
  DWORD at = _llseek(file, 0, FILE_CURRENT);
  if (at < readEnd) {
    Finding("the walk read its own file at " + std::to_string(at) + " after reading up to " + std::to_string(readEnd));
  }
  UINT got = _lread(file, buffer, count);
  if (got != (UINT)HFILE_ERROR) readEnd = at + got;
  return got;
}

WORD KeepConsoleText(HFILE handle, const void* buffer, WORD count, WORD* written) {
  if (handle != DOS_STDOUT) return DosWrite(handle, buffer, count, written);
  consoleText.append((const char*)buffer, count);
  *written = count;
  return 0;
}

WORD OpenInside(LPCSTR path, BYTE mode, HFILE* handle) {
  if ((mode & 3) != DOS_OPEN_READ) MustBeInside("a file opened for writing", path);
  return DosOpen(path, mode, handle);
}

WORD CreateInside(LPCSTR path, WORD attributes, HFILE* handle) {
  MustBeInside("a file created", path);
  return DosCreate(path, attributes, handle);
}

WORD MakeDirInside(LPCSTR path) {
  MustBeInside("a folder made", path);
  return DosMakeDir(path);
}

}  // namespace

extern "C" {

int LLVMFuzzerInitialize(int* argc, char*** argv) {
  PlatformStart(*argc, *argv);
  dosSeam = DosSeam{KeepConsoleText, OpenInside, CreateInside, MakeDirInside, AnswerYes, EndRun, ReadOnlyForward};
  (void)RunningHeader();  // keeps this program's own header record in its image
  const char* stub = getenv("PACKLY_FUZZ_STUB");
  std::string error;
  Bytes image;
  if (!ReadFileBytes(stub && *stub ? stub : "/proc/self/exe", &image, &error)) Finding(error);
  image.resize(image.size() < 32768 ? image.size() : 32768);
  stubStart = image;
  if (!FindHeaderRecord(stubStart, &recordOffset, &error)) Finding(error);
  SettingsTexts texts;
  texts.folder = "C:\\SETTINGS\\FOLDER";
  texts.command = "notepad readme.txt";
  texts.message = "Welcome.\nThis text is shown first.";
  if (!EncodeSettingsBlock(texts, &settingsBlock, &error)) Finding(error);
  memcpy(&pristineTemplate, &headerTemplate, sizeof headerTemplate);
  const std::string& base = ScratchFolder();
  fuzzerFolder = std::filesystem::current_path().string();
  outFolder = base + "/out";
  cwdFolder = base + "/cwd";
  containerPath = base + "/sfx";
  mkdir(outFolder.c_str(), 0755);
  mkdir(cwdFolder.c_str(), 0755);
  return 0;
}

int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 200000) return -1;
  uint8_t choice = data[0];
  Bytes container = MakeContainer(data + 1, size - 1, choice);
  WriteBytes(containerPath, container.data(), container.size());
  EmptyFolder(outFolder);
  static char ownPath[300], folder[300];
  strcpy(ownPath, containerPath.c_str());
  strcpy(folder, outFolder.c_str());
  char* args[] = {ownPath, folder, nullptr};
  int argc = (choice & 1) ? 2 : 1;
  if (chdir((choice & 1) ? cwdFolder.c_str() : outFolder.c_str()) != 0) Finding("cannot enter the folder");
  ResetProgramState();
  endStatus = 0;
  if (setjmp(runEnd) == 0) endStatus = ConsoleMain(argc, args);
  ReleaseProgramState();
  if (chdir(fuzzerFolder.c_str()) != 0) Finding("cannot go back to the fuzzer's folder");
  CheckEnding();
  CheckNothingBeside();
  return 0;
}

}  // extern "C"
