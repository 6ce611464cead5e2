/*
 * Spawns the console runner with pipes as its standard input and output, then gathers what it
 * printed and how it ended. Starting and finishing are joined only by the pid and the read end of
 * the output pipe, so a started child must be finished exactly once: finishing closes that
 * descriptor and reaps the process. A pipe, write or spawn that fails aborts the whole test
 * program.
 */
#include "tests/faults/console_child.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

extern char** environ;

namespace {

std::string ReadAll(int fd) {
  std::string text;
  char buffer[4096];
  for (;;) {
    ssize_t got = read(fd, buffer, sizeof buffer);
    if (got <= 0) break;
    text.append(buffer, (size_t)got);
  }
  return text;
}

// A sanitizer's report ends the child with a status of its own, never with
// the console's 1.
std::string WithExitCode(const char* name) {
  // Of two equal options the sanitizers take the later, so exitcode goes last: detect_leaks=0 in
  // the environment becomes ASAN_OPTIONS=detect_leaks=0:exitcode=86.
  const char* current = getenv(name);
  std::string value = current && *current ? std::string(current) + ":" : std::string();
  return std::string(name) + "=" + value + "exitcode=" + std::to_string(SANITIZER_EXIT_STATUS);
}

std::vector<std::string> Environment(const ChildLimits& limits) {
  std::vector<std::string> env;
  for (char** e = environ; *e; e++) {
    // Inherited limits would otherwise reach a child started without any; the two sanitizer
    // variables are dropped because they are rebuilt below.
    if (strncmp(*e, "PACKLY_FAULT_", 13) != 0 && strncmp(*e, "ASAN_OPTIONS=", 13) != 0 &&
        strncmp(*e, "UBSAN_OPTIONS=", 14) != 0) {
      env.push_back(*e);
    }
  }
  env.push_back(WithExitCode("ASAN_OPTIONS"));
  env.push_back(WithExitCode("UBSAN_OPTIONS"));
  if (limits.fileSizeLimit >= 0) env.push_back("PACKLY_FAULT_FILE_SIZE_LIMIT=" + std::to_string(limits.fileSizeLimit));
  if (limits.timeLimit > 0) env.push_back("PACKLY_FAULT_TIME_LIMIT=" + std::to_string(limits.timeLimit));
  return env;
}

// The pointers reach into the given strings, which must stay alive and unchanged until the spawn;
// the null ends the list as exec expects.
std::vector<char*> Pointers(std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  for (std::string& s : strings) pointers.push_back(&s[0]);
  pointers.push_back(nullptr);
  return pointers;
}

}  // namespace

ConsoleChild StartConsoleChild(const std::string& containerPath, const std::vector<std::string>& arguments,
                               const std::string& cwd, const ChildLimits& limits) {
  int output[2], input[2];
  if (pipe(output) != 0 || pipe(input) != 0) abort();
  if (write(input[1], "y", 1) != 1) abort();
  // With no writer left, the child reads "y" and then end of file instead of waiting for more.
  close(input[1]);
  std::vector<std::string> args{FAULTS_CONSOLE_RUNNER, containerPath};
  args.insert(args.end(), arguments.begin(), arguments.end());
  std::vector<std::string> env = Environment(limits);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, input[0], 0);
  posix_spawn_file_actions_adddup2(&actions, output[1], 1);
  posix_spawn_file_actions_addclose(&actions, output[0]);
  posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
  pid_t pid = 0;
  std::vector<char*> argv = Pointers(args), envp = Pointers(env);
  if (posix_spawn(&pid, FAULTS_CONSOLE_RUNNER, &actions, nullptr, argv.data(), envp.data()) != 0) abort();
  posix_spawn_file_actions_destroy(&actions);
  // As long as the parent held this write end, ReadAll would never see end of file.
  close(output[1]);
  close(input[0]);
  return ConsoleChild{pid, output[0]};
}

ConsoleRun FinishConsoleChild(const ConsoleChild& child) {
  ConsoleRun run;
  // Reading comes before waiting: a child that prints more than the pipe holds would block and
  // never exit.
  run.output = ReadAll(child.outputFd);
  close(child.outputFd);
  int status = 0;
  waitpid(child.pid, &status, 0);
  if (WIFEXITED(status)) run.status = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) run.signal = WTERMSIG(status);
  return run;
}

ConsoleRun RunConsoleChild(const std::string& containerPath, const std::vector<std::string>& arguments,
                           const std::string& cwd, const ChildLimits& limits) {
  return FinishConsoleChild(StartConsoleChild(containerPath, arguments, cwd, limits));
}

std::string FailureEnding(const std::string& message) { return message + "\n\n\n"; }

std::string Dos(std::string path) {
  for (char& c : path) c = c == '/' ? '\\' : c;
  return path;
}
