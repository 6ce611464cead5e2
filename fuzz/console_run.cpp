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
#include "platform/dos.h"
#include "platform/exact_names.h"
#include "platform/host_path.h"
#include "platform/kernel.h"

namespace {

jmp_buf runEnd;
int endStatus;
std::string consoleText;
std::string outFolder, cwdFolder, containerPath, fuzzerFolder;
SfxHeader pristineTemplate;
DWORD readEnd;                  // where the walk's last read of its own file ended
std::string runCurrent;         // the run's current folder, absolute

// The host path made absolute from the run's current folder: by its text
// where it has no "." or ".." component or empty one, else the long way.
std::string AbsoluteInRun(const std::string& host) {
  bool plain = !host.empty() && host[0] != '.' && host.back() != '/' && host.find("//") == std::string::npos &&
               host.find("/.") == std::string::npos;
  if (!plain) return HostAbsolutePath(host);
  return host[0] == '/' ? host : runCurrent + "/" + host;
}

void MustBeInside(const char* what, LPCSTR dosPath) {
  std::string host;
  if (!HostPathFromDos(dosPath, CodePage::Oem437, &host)) return;  // an unmapped drive: the call fails
  std::string absolute = AbsoluteInRun(host);
  if (absolute != outFolder && absolute.compare(0, outFolder.size() + 1, outFolder + "/") != 0) {
    Finding(std::string(what) + " outside the folder: " + dosPath);
  }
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
  ForgetNames();  // the folder was emptied and entered behind the platform's back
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
  DiscardPending();  // a run that ended at a member left its folders and links noted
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
  cwdFolder = HostAbsolutePath(base + "/cwd");
  containerPath = HostAbsolutePath(base + "/sfx");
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

ConsoleRun RunConsoleWith(const Bytes& container, const std::vector<std::string>& arguments,
                          const std::string& current) {
  WriteBytes(containerPath, container.data(), container.size());
  if (chdir(current.c_str()) != 0) Finding("cannot enter " + current);
  runCurrent = HostAbsolutePath(current);
  ResetProgramState();
  // As the stub's main: the arguments handed out in OEM, kept so that their
  // names are meant again.
  std::vector<std::string> texts{containerPath};
  for (const std::string& argument : arguments) texts.push_back(OemTextFromHost(argument.c_str()));
  std::vector<char*> args;
  for (std::string& text : texts) args.push_back(&text[0]);
  args.push_back(nullptr);
  endStatus = 0;
  // Only a walk that met the end record returns; every other end is the
  // program's end (DosTerminate), taken over by EndRun.
  static bool walkedToTheEnd;
  walkedToTheEnd = false;
  if (setjmp(runEnd) == 0) {
    endStatus = ConsoleMain((int)texts.size(), args.data());
    walkedToTheEnd = true;
  }
  ConsoleRun run{endStatus, consoleText, walkedToTheEnd, engine.filesExtracted, engine.filesSkipped};
  ReleaseProgramState();
  if (chdir(fuzzerFolder.c_str()) != 0) Finding("cannot go back to the fuzzer's folder");
  CheckNothingBeside();
  return run;
}

ConsoleRun RunConsole(const Bytes& container, bool folderArgument) {
  if (folderArgument) return RunConsoleWith(container, {outFolder}, cwdFolder);
  return RunConsoleWith(container, {}, outFolder);
}

const std::string& EmptyCurrentFolder(void) { return cwdFolder; }

void EmptyRunFolder(void) { EmptyFolder(outFolder); }
