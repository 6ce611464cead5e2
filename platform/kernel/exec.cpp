#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/host_path.h"
#include "platform/kernel.h"
#include "platform/kernel/desktop_association.h"
#include "platform/kernel/desktop_entry.h"

namespace {

constexpr UINT kFileNotFound = 2;
constexpr UINT kAccessDenied = 5;
constexpr UINT kOutOfMemory = 8;
constexpr UINT kInvalidProgram = 11;

// Blanks separate words; double quotes group blanks into a word and are dropped.
std::vector<std::string> SplitCommandLine(const std::string& line) {
  std::vector<std::string> words;
  std::string word;
  bool inWord = false;
  bool quoted = false;
  for (char c : line) {
    if (c == '"') {
      quoted = !quoted;
      inWord = true;
    } else if ((c == ' ' || c == '\t') && !quoted) {
      if (inWord) words.push_back(word);
      word.clear();
      inWord = false;
    } else {
      word += c;
      inWord = true;
    }
  }
  if (inWord) words.push_back(word);
  return words;
}

enum class Runnable { Yes, NotFound, Denied };

Runnable Check(const std::string& path) {
  struct stat info;
  if (stat(path.c_str(), &info) != 0) return Runnable::NotFound;
  if (!S_ISREG(info.st_mode) || access(path.c_str(), X_OK) != 0) return Runnable::Denied;
  return Runnable::Yes;
}

// A bare name is looked for in the current folder, then along PATH.
UINT FindProgram(const std::string& ansiWord, std::string* program) {
  std::string host;
  if (!HostPathFromDos(ansiWord.c_str(), CodePage::Ansi1252, &host)) return kFileNotFound;
  bool bare = ansiWord.find_first_of("\\/:") == std::string::npos;
  std::vector<std::string> candidates{bare ? "./" + host : host};
  const char* path = std::getenv("PATH");
  if (bare && path != nullptr) {
    std::string dirs = path;
    size_t start = 0;
    while (start <= dirs.size()) {
      size_t end = dirs.find(':', start);
      if (end == std::string::npos) end = dirs.size();
      std::string dir = end > start ? dirs.substr(start, end - start) : ".";
      candidates.push_back(dir + "/" + host);
      start = end + 1;
    }
  }
  bool denied = false;
  for (const std::string& candidate : candidates) {
    Runnable result = Check(candidate);
    if (result == Runnable::Yes) {
      *program = candidate;
      return 0;
    }
    denied = denied || result == Runnable::Denied;
  }
  return denied ? kAccessDenied : kFileNotFound;
}

// The program of a desktop entry's command (UTF-8): a path as it stands, a
// bare name along PATH, as the desktop-entry rules look for it.
UINT FindHostProgram(const std::string& name, std::string* program) {
  std::vector<std::string> candidates;
  const char* path = std::getenv("PATH");
  if (name.find('/') != std::string::npos || path == nullptr) candidates.push_back(name);
  for (size_t start = 0; path != nullptr && name.find('/') == std::string::npos;) {
    std::string dirs = path;
    size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    if (end > start) candidates.push_back(dirs.substr(start, end - start) + "/" + name);
    if (end == dirs.size()) break;
    start = end + 1;
  }
  bool denied = false;
  for (const std::string& candidate : candidates) {
    Runnable result = Check(candidate);
    if (result == Runnable::Yes) {
      *program = candidate;
      return 0;
    }
    denied = denied || result == Runnable::Denied;
  }
  return denied ? kAccessDenied : kFileNotFound;
}

// Host programs cannot read DOS paths, so an argument that is an absolute
// DOS path of an existing file is handed over as the host path.
std::string HostArgument(const std::string& ansi) {
  bool dosAbsolute = (!ansi.empty() && ansi[0] == '\\') ||
                     (ansi.size() > 2 && ansi[1] == ':' && (ansi[2] == '\\' || ansi[2] == '/'));
  std::string host;
  struct stat info;
  if (dosAbsolute && HostPathFromDos(ansi.c_str(), CodePage::Ansi1252, &host) && stat(host.c_str(), &info) == 0) {
    return host;
  }
  return CodePageToUtf8(ansi, CodePage::Ansi1252);
}

UINT ResultForErrno(int error) {
  switch (error) {
    case ENOENT:
    case ENOTDIR:
      return kFileNotFound;
    case ENOEXEC:
      return kInvalidProgram;
    case ENOMEM:
    case EAGAIN:
      return kOutOfMemory;
    default:
      return kAccessDenied;
  }
}

[[noreturn]] void ReportAndExit(int pipeFd, int error) {
  ssize_t ignored = write(pipeFd, &error, sizeof error);
  (void)ignored;
  _exit(127);
}

// Starts the program in a grandchild, so that no zombie is left behind and
// nobody waits for it; the close-on-exec pipe stays silent when exec succeeds
// and carries errno when it fails.
int Spawn(const std::string& program, std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) return errno;
  pid_t child = fork();
  if (child < 0) {
    int error = errno;
    close(report[0]);
    close(report[1]);
    return error;
  }
  if (child == 0) {
    close(report[0]);
    pid_t grandchild = fork();
    if (grandchild < 0) ReportAndExit(report[1], errno);
    if (grandchild > 0) _exit(0);
    setsid();
    for (int sig : {SIGPIPE, SIGXFSZ, SIGCHLD, SIGINT, SIGQUIT, SIGTERM, SIGHUP}) signal(sig, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    execv(program.c_str(), argv.data());
    ReportAndExit(report[1], errno);
  }
  close(report[1]);
  while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
  }
  int error = 0;
  ssize_t n;
  do {
    n = read(report[0], &error, sizeof error);
  } while (n < 0 && errno == EINTR);
  close(report[0]);
  return n == static_cast<ssize_t>(sizeof error) ? error : 0;
}

// A first word that names an installed desktop entry (the desktop's program
// for zip, as GetProfileString gives it) runs that entry's command, the other
// words being its files.
bool DesktopEntryArguments(const std::vector<std::string>& words, std::vector<std::string>* command) {
  std::string file = DesktopEntryFile(CodePageToUtf8(words[0], CodePage::Ansi1252));
  DesktopEntry entry;
  if (file.empty() || !ReadDesktopEntry(file, &entry)) return false;
  std::vector<std::string> files;
  for (size_t i = 1; i < words.size(); ++i) files.push_back(HostArgument(words[i]));
  return DesktopEntryCommand(entry, files, command);
}

}  // namespace

UINT WinExec(LPCSTR commandLine, UINT) {
  static UINT nextInstance = 0x4000;
  if (commandLine == nullptr) return kFileNotFound;
  std::vector<std::string> words = SplitCommandLine(commandLine);
  if (words.empty()) return kFileNotFound;
  std::string program;
  std::vector<std::string> args;
  if (DesktopEntryArguments(words, &args)) {
    UINT found = FindHostProgram(args[0], &program);
    if (found != 0) return found;
  } else {
    UINT found = FindProgram(words[0], &program);
    if (found != 0) return found;
    args.push_back(program);
    for (size_t i = 1; i < words.size(); ++i) args.push_back(HostArgument(words[i]));
  }
  int error = Spawn(program, args);
  if (error != 0) return ResultForErrno(error);
  nextInstance = static_cast<UINT>(nextInstance >= 0xFFF0 ? 0x4000 : nextInstance + 0x10);
  return nextInstance;
}
