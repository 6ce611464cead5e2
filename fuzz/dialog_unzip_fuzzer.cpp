// The dialog's Unzip on the headless display, in this process: the archive
// is the program's own file (setup.exe in a scratch folder, which the
// program's module calls name, as they name the self-extractor in a real
// run), the dialog is run from its template, Unzip is clicked once or twice
// (the second run meets the files of the first), and every message box is
// answered from the input.
//
// Input: byte 0 chooses: bit 0, the target is the folder that holds
// setup.exe (where the in-use check meets a member of its name), else a
// folder below it; bit 1, the system is Windows 3.10 (the in-use check is
// made), bit 2, Windows 3.95; bit 3, "Overwrite Files Without Prompting" is
// clicked first; bit 4, Unzip is clicked twice. Byte 1 is the count of the
// answers that follow, each choosing a box's button by its value modulo
// their number (a box past them gets its default). The rest is the archive,
// mutated mostly as members (zip_mutator.h).
//
// Checked: the dialog ends; nothing is made outside the folder that holds
// setup.exe, and in it only regular files, folders and links that stay
// inside it; under Windows 3.10 and 3.95 the program's own file is never
// written, whatever the answers.
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "container/container.h"
#include "engine/crc32.h"
#include "engine/engine.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/zip_mutator.h"
#include "platform/base/host_folders.h"
#include "platform/ctl3d.h"
#include "platform/display.h"
#include "platform/display/headless.h"
#include "platform/kernel.h"
#include "platform/user.h"
#include "platform/user/headless_driver.h"
#include "win/windows_front_end.h"

// The link maps the module calls onto these (CMakeLists.txt).
extern "C" HMODULE __real__Z15GetModuleHandlePKc(LPCSTR name);
extern "C" int __real__Z17GetModuleFileNametPci(HINSTANCE instance, LPSTR buffer, int size);

namespace {

std::string runFolder, programPath, programDosPath;
std::string programBytes;
const HMODULE kProgram = (HMODULE)0x5E7;  // the module that setup.exe is

struct Script {
  const uint8_t* answers = nullptr;
  size_t answersLeft = 0;
  std::deque<int> clicks;  // controls clicked while no box is open
  int idleCalls = 0;
  HWND dialog = 0;
} script;

std::string DosForm(std::string path) {
  for (char& c : path) c = c == '/' ? '\\' : c;
  return path;
}

bool OnIdle() {
  // A dialog that keeps asking for the same is ended by its system Close.
  if (++script.idleCalls > 500) return false;
  MessageBoxInfo box;
  if (CurrentMessageBox(&box)) {
    int answer = box.defaultId;
    if (script.answersLeft > 0 && !box.buttons.empty()) {
      answer = box.buttons[*script.answers % box.buttons.size()].id;
      script.answers++;
      script.answersLeft--;
    }
    if (!AnswerMessageBox(answer)) Finding("a box without the button it offered: " + box.text);
    return true;
  }
  if (script.clicks.empty() || !script.dialog) return false;
  int id = script.clicks.front();
  script.clicks.pop_front();
  DriverClickControl(script.dialog, id);
  return true;
}

BOOL CALLBACK WatchingDialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) script.dialog = window;
  return MainDialogProc(window, message, wParam, lParam);
}

void StartRun(void) {
  HostForgetFolders();
  UserResetForTests();
  PlatformCtl3dReset();
  ctl3dRegistered = FALSE;
  meterTimer = 0;
  engine = EngineState{};
  frontEnd = WindowFrontEnd{};
  BuildCrcTable();
  if (!AllocateWorkBuffers()) Finding("no work buffers");
  InstallWindowHooks();
  RegisterMeterClass(PlatformInstance());
  SetModalIdleHook(OnIdle);
}

void EndRun(void) {
  SetModalIdleHook(nullptr);
  if (engine.selfFile > 0) _lclose(engine.selfFile);
  if (engine.outputFile > 0) _lclose(engine.outputFile);
  engine.selfFile = engine.outputFile = 0;
  ReleaseWorkBuffers();
  UserResetForTests();
  PlatformCtl3dReset();
}

int RunDialog(void) {
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 1024);
  memcpy(GlobalLock(block), MessageText(DIALOG_TEMPLATE_ENTRY), DIALOG_TEMPLATE_SIZE);
  GlobalUnlock(block);
  int result = DialogBoxIndirect(PlatformInstance(), block, 0, WatchingDialogProc);
  GlobalFree(block);
  return result;
}

// The path a link's text names from its folder, ".." and "." read as text.
std::string TextualTarget(const std::string& folder, const std::string& target) {
  std::vector<std::string> parts;
  std::string whole = folder + "/" + target;
  size_t start = 0;
  while (start <= whole.size()) {
    size_t end = whole.find('/', start);
    if (end == std::string::npos) end = whole.size();
    std::string part = whole.substr(start, end - start);
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    start = end + 1;
  }
  std::string path;
  for (const std::string& part : parts) path += "/" + part;
  return path;
}

// A link's target is relative and what it names lies inside `root`: as the
// host resolves it, or, when it names nothing yet, as its text reads.
void CheckLinkStaysInside(const std::string& path, const std::string& folder, const std::string& root) {
  char target[4096];
  ssize_t length = readlink(path.c_str(), target, sizeof target);
  if (length <= 0 || target[0] == '/') Finding("a link that is absolute or empty: " + path);
  char resolved[PATH_MAX];
  std::string named = realpath(path.c_str(), resolved) ? std::string(resolved)
                                                       : TextualTarget(folder, std::string(target, (size_t)length));
  if (!InsideFolder(named, root)) Finding("a link to outside the folder: " + path + " -> " + named);
}

// Only regular files, folders and links that stay inside below `folder`
// (names may hold any byte, a line end too, so they are walked, not listed).
void CheckOnlyFilesAndFolders(const std::string& folder, const std::string& root) {
  for (const std::string& name : FolderEntries(folder)) {
    std::string path = folder + "/" + name;
    struct stat info;
    if (lstat(path.c_str(), &info) != 0) Finding("cannot look at " + path);
    if (S_ISDIR(info.st_mode)) {
      CheckOnlyFilesAndFolders(path, root);
    } else if (S_ISLNK(info.st_mode)) {
      CheckLinkStaysInside(path, folder, root);
    } else if (!S_ISREG(info.st_mode)) {
      Finding("something other than a file, folder or link was made: " + path);
    }
  }
}

void CheckWhatWasMade(void) {
  for (const std::string& name : FolderEntries(ScratchFolder())) {
    if (name != "run") Finding("a file appeared beside the folder: " + name);
  }
  char real[PATH_MAX];
  if (!realpath(runFolder.c_str(), real)) Finding("cannot resolve " + runFolder);
  CheckOnlyFilesAndFolders(real, real);
}

void EmptyRunFolder(void) {
  for (const std::string& name : FolderEntries(runFolder)) {
    if (name == "setup.exe") continue;
    std::string path = runFolder + "/" + name;
    if (unlink(path.c_str()) != 0) {
      EmptyFolder(path);
      rmdir(path.c_str());
    }
  }
}

}  // namespace

// setup.exe is the running program, as the stub is its self-extractor.
extern "C" HMODULE __wrap__Z15GetModuleHandlePKc(LPCSTR name) {
  if (name && lstrcmpi(name, programDosPath.c_str()) == 0) return kProgram;
  return __real__Z15GetModuleHandlePKc(name);
}

extern "C" int __wrap__Z17GetModuleFileNametPci(HINSTANCE instance, LPSTR buffer, int size) {
  if ((HMODULE)instance != kProgram && instance != PlatformInstance()) {
    return __real__Z17GetModuleFileNametPci(instance, buffer, size);
  }
  lstrcpyn(buffer, programDosPath.c_str(), size);
  return lstrlen(buffer);
}

extern "C" {

size_t LLVMFuzzerMutate(uint8_t* data, size_t size, size_t maxSize);

int LLVMFuzzerInitialize(int* argc, char*** argv) {
  setenv("PACKLY_SFX_FONT", "builtin", 1);
  PlatformStart(*argc, *argv);
  InstallDisplay(CreateHeadlessDisplay());
  runFolder = ScratchFolder() + "/run";
  mkdir(runFolder.c_str(), 0755);
  programPath = runFolder + "/setup.exe";
  programDosPath = DosForm(programPath);
  // The decoder works in the window buffer.
  AllocateWorkBuffers();
  LoadMessageTable();
  ReleaseWorkBuffers();
  return 0;
}

// The first two bytes, the choice and the answers' count, change now and
// then; the answers and the archive after them as the mutator sees fit.
size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t maxSize, unsigned int seed) {
  if (size < 2 || maxSize < 4) return LLVMFuzzerMutate(data, size, maxSize);
  if (seed % 8 == 0) data[0] ^= (uint8_t)(1u << (seed / 8 % 5));
  size_t head = 2 + (size_t)data[1];
  if (head > size) head = size;
  if (seed % 8 == 1) return LLVMFuzzerMutate(data, size, maxSize);
  return head + MutateArchive(data + head, size - head, maxSize - head, seed);
}

int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2 || size > 100000) return -1;
  uint8_t choice = data[0];
  size_t answers = data[1];
  if (2 + answers > size) return -1;
  programBytes.assign((const char*)data + 2 + answers, size - 2 - answers);
  unlink(programPath.c_str());  // a link member may have taken its name under Windows 3.0
  WriteBytes(programPath, programBytes.data(), programBytes.size());
  StartRun();
  frontEnd.onWindows310 = (choice & 2) != 0;
  frontEnd.onWindows395 = (choice & 4) != 0;
  lstrcpyn(engine.modulePath, programDosPath.c_str(), PATH_BUFFER_SIZE);
  std::string target = (choice & 1) ? runFolder : runFolder + "/out";
  lstrcpyn(engine.targetFolder, DosForm(target).c_str(), PATH_BUFFER_SIZE);
  engine.selfFile = _lopen(programPath.c_str(), OF_READ);
  if (engine.selfFile <= 0) Finding("cannot open setup.exe");
  script = Script{};
  script.answers = data + 2;
  script.answersLeft = answers;
  if (choice & 8) script.clicks.push_back(IDC_OVERWRITE);
  script.clicks.push_back(IDOK);
  if (choice & 16) script.clicks.push_back(IDOK);
  RunDialog();
  EndRun();
  CheckWhatWasMade();
  if ((choice & 6) != 0 && ReadFile(programPath) != programBytes) {
    Finding("the program's own file was written under Windows 3.10 or 3.95");
  }
  EmptyRunFolder();
  return 0;
}

}  // extern "C"
