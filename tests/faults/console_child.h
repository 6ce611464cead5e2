// Runs the console front end's ConsoleMain in a child process, as the stub
// would run it: its own file is the given container, the answer "y" waits on
// standard input, and the child's end (status, signal) and console output are
// what the test sees.
#ifndef PACKLY_TESTS_FAULTS_CONSOLE_CHILD_H
#define PACKLY_TESTS_FAULTS_CONSOLE_CHILD_H

#include <string>
#include <vector>

// The status a sanitizer's report ends a child with.
#define SANITIZER_EXIT_STATUS 86

struct ConsoleRun {
  int status = -1;  // exit status, -1 when a signal ended the child
  int signal = 0;
  std::string output;
};

struct ChildLimits {
  long fileSizeLimit = -1;  // RLIMIT_FSIZE in bytes, with SIGXFSZ ignored; -1 none
  int timeLimit = 0;        // seconds before SIGALRM ends the child; 0 none
};

// `arguments` follow argument zero (the container's path); `cwd` is the
// child's current folder.
ConsoleRun RunConsoleChild(const std::string& containerPath, const std::vector<std::string>& arguments,
                           const std::string& cwd, const ChildLimits& limits = {});

// The same in two halves, so that several children can run at once.
struct ConsoleChild {
  int pid;
  int outputFd;
};
ConsoleChild StartConsoleChild(const std::string& containerPath, const std::vector<std::string>& arguments,
                               const std::string& cwd, const ChildLimits& limits = {});
ConsoleRun FinishConsoleChild(const ConsoleChild& child);

// The console's text for a failure: the message, a line end, two empty lines.
std::string FailureEnding(const std::string& message);
// A host path as the console writes it (slashes as backslashes).
std::string Dos(std::string path);

#endif
