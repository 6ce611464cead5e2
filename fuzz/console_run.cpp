#include "fuzz/console_run.h"

#include <sys/stat.h>
#include <unistd.h>

#include <csetjmp>
#include <cstring>
#include <vector>

#include "container/container.h"
#include "container/message_data.h"
#include "dos/console.h"
#include "engine/engine.h"
#include "fuzz/dos_seam.h"
#include "fuzz/fuzz_support.h"
#include "platform/base/host_folders.h"
#include "platform/dos.h"
#include "platform/host_path.h"
#include "platform/kernel.h"

namespace {

jmp_buf runEnd;
int endStatus;
std::string consoleText;
std::string outFolder, cwdFolder, containerPath, fuzzerFolder;
SfxHeader pristineTemplate;
DWORD readEnd;                  // where the walk's last read of its own file ended
std::vector<std::string> made;  // what the run created, to be removed after it

// The folder is absolute already, so one path is made absolute per call.
void MustBeInside(const char* what, LPCSTR dosPath) {
  std::string host;
  if (!HostPathFromDos(dosPath, CodePage::Oem437, &host)) return;  // an unmapped drive: the call fails
  std::string absolute = HostAbsolutePath(host);
  bool inside = absolute.compare(0, outFolder.size(), outFolder) == 0 &&
                (absolute.size() == outFolder.size() || absolute[outFolder.size()] == '/');
  if (!inside) Finding(std::string(what) + " outside the folder: " + dosPath);
  if (absolute != outFolder) made.push_back(absolute);
}

void CheckNothingBeside(void) {
  for (const std::string& name : FolderEntries(ScratchFolder())) {
    if (name != "cwd" && name != "out" && name != "sfx") Finding("a file appeared beside the folder: " + name);
  }
  if (!FolderEntries(cwdFolder).empty()) Finding("a file appeared in the current folder:\n" + ListTree(cwdFolder));
}

void ResetProgramState(void) {
  engine = EngineState{};
  memcpy(&headerTemplate, &pristineTemplate, sizeof headerTemplate);
  progressTotal = 0;
  consoleText.clear();
  readEnd = 0;
  HostForgetFolders();  // the folder was emptied and entered behind the platform's back
}

// What the process's end would have released: the decoded console table
// too, which a run that got that far left (a run that did not leaves the one
// before, already released).
void ReleaseProgramState(void) {
  static const char* released = nullptr;
  const char* table = DosMessageText(0) - dosMessageOffsets[0];
  if (table != nullptr && table != released) {
    LocalFree((HLOCAL)table);
    released = table;
  }
  if (engine.outputFile > 0) _lclose(engine.outputFile);
  if (engine.selfFile > 0) _lclose(engine.selfFile);
  if (engine.startupText) LocalFree(engine.startupText);
  ReleaseWorkBuffers();
  engine = EngineState{};
  DisarmCatch(&abortPoint);  // a run the program's end left has no frame any more
}

// The console program's services as the runs hook them (dos_seam.h).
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

WORD MakeLinkInside(LPCSTR path, const char* target, WORD length) {
  MustBeInside("a link made", path);
  if (length == 0 || target[0] == '/') Finding(std::string("a link to outside: ") + path);
  return DosMakeLink(path, target, length);
}

}  // namespace

void StartConsoleRuns(int* argc, char*** argv) {
  PlatformStart(*argc, *argv);
  dosSeam = DosSeam{KeepConsoleText, OpenInside, CreateInside, MakeDirInside,
                    MakeLinkInside, AnswerYes, EndRun, ReadOnlyForward};
  (void)RunningHeader();  // keeps this program's own header record in its image
  memcpy(&pristineTemplate, &headerTemplate, sizeof headerTemplate);
  const std::string& base = ScratchFolder();
  char here[4096];
  if (!getcwd(here, sizeof here)) Finding("no current folder");
  fuzzerFolder = here;
  outFolder = HostAbsolutePath(base + "/out");
  cwdFolder = base + "/cwd";
  containerPath = base + "/sfx";
  mkdir(outFolder.c_str(), 0755);
  mkdir(cwdFolder.c_str(), 0755);
}

const Bytes& StubStart(size_t* recordOffset) {
  static size_t offset;
  static const Bytes start = [] {
    const char* stub = getenv("PACKLY_FUZZ_STUB");
    std::string error;
    Bytes image;
    if (!ReadFileBytes(stub && *stub ? stub : "/proc/self/exe", &image, &error)) Finding(error);
    if (!FindHeaderRecord(image, &offset, &error)) Finding(error);
    size_t keep = (offset + SFX_HEADER_SIZE + 1023) / 1024 * 1024;
    image.resize(image.size() < keep ? image.size() : keep);
    return image;
  }();
  *recordOffset = offset;
  return start;
}

const std::string& RunFolder(void) { return outFolder; }

ConsoleRun RunConsole(const Bytes& container, bool folderArgument) {
  WriteBytes(containerPath, container.data(), container.size());
  static char ownPath[300], folder[300];
  strcpy(ownPath, containerPath.c_str());
  strcpy(folder, outFolder.c_str());
  char* args[] = {ownPath, folder, nullptr};
  if (chdir(folderArgument ? cwdFolder.c_str() : outFolder.c_str()) != 0) Finding("cannot enter the folder");
  ResetProgramState();
  endStatus = 0;
  // Only a walk that met the end record returns; every other end is the
  // program's end (DosTerminate), taken over by EndRun.
  static bool walkedToTheEnd;
  walkedToTheEnd = false;
  if (setjmp(runEnd) == 0) {
    endStatus = ConsoleMain(folderArgument ? 2 : 1, args);
    walkedToTheEnd = true;
  }
  ReleaseProgramState();
  if (chdir(fuzzerFolder.c_str()) != 0) Finding("cannot go back to the fuzzer's folder");
  CheckNothingBeside();
  return ConsoleRun{endStatus, consoleText, walkedToTheEnd};
}

// What the run made, newest first; what else is left (a file made by other
// means) goes the long way.
void EmptyRunFolder(void) {
  for (size_t i = made.size(); i-- > 0;) {
    if (unlink(made[i].c_str()) != 0) rmdir(made[i].c_str());
  }
  made.clear();
  if (!FolderEntries(outFolder).empty()) EmptyFolder(outFolder);
}
