// The end of the process by a fatal signal: the last work first, then the
// signal's own end; a signal that comes while its thread is inside the gate
// waits for it to leave; a second one does not wait; an ignored one stays
// ignored. Each case runs in a child of its own, whose end is the result; the
// test is a program of its own, so that nothing else has installed the
// ending before.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/base/signal_ending.h"

namespace {

int reportFd = -1;

void Say(const char* text) {
  ssize_t ignored = write(reportFd, text, strlen(text));
  (void)ignored;
}

void LastWork() { Say("last work;"); }
void OtherWork() { Say("other work;"); }

struct Ending {
  int signal = 0;  // the signal that ended the child, 0 when it exited
  int status = -1;
  std::string said;
};

Ending InChild(void (*body)()) {
  int ends[2];
  if (pipe(ends) != 0) std::abort();
  pid_t child = fork();
  if (child == 0) {
    close(ends[0]);
    reportFd = ends[1];
    body();
    _exit(0);
  }
  close(ends[1]);
  Ending ending;
  char buffer[256];
  ssize_t n;
  while ((n = read(ends[0], buffer, sizeof buffer)) > 0) ending.said.append(buffer, static_cast<size_t>(n));
  close(ends[0]);
  int status = 0;
  waitpid(child, &status, 0);
  if (WIFSIGNALED(status)) ending.signal = WTERMSIG(status);
  if (WIFEXITED(status)) ending.status = WEXITSTATUS(status);
  return ending;
}

// Columns: the case, what the child does, the signal it ends with (0: it
// exits with status 0), what it said.
struct EndingCase {
  const char* what;
  void (*body)();
  int signal;
  const char* said;
};

const EndingCase kCases[] = {
    {"a signal outside the gate: the last work, then the signal's end",
     [] {
       InstallSignalEnding(LastWork);
       raise(SIGTERM);
       Say("went on;");
     },
     SIGTERM, "last work;"},
    {"a signal inside the gate waits until its thread leaves",
     [] {
       InstallSignalEnding(LastWork);
       SignalGateEnter();
       raise(SIGINT);
       Say(SignalPutOffHere() ? "put off;" : "not put off;");
       SignalGateLeave();
       Say("went on;");
     },
     SIGINT, "put off;last work;"},
    {"a second signal inside the gate ends the process at once",
     [] {
       InstallSignalEnding(LastWork);
       SignalGateEnter();
       raise(SIGHUP);
       raise(SIGTERM);
       Say("went on;");
     },
     SIGTERM, ""},
    {"a signal handed back on leaving, for its thread to end the process",
     [] {
       InstallSignalEnding(LastWork);
       SignalGateEnter();
       raise(SIGPIPE);
       if (SignalGateLeaveKeeping() == SIGPIPE) Say("handed back;");
       EndBySignal(SIGPIPE);
     },
     SIGPIPE, "handed back;last work;"},
    {"a signal inside a gate entered twice waits for the outer leave",
     [] {
       InstallSignalEnding(LastWork);
       SignalGateEnter();
       SignalGateEnter();
       raise(SIGTERM);
       SignalGateLeave();
       Say("inner left;");
       SignalGateLeave();
       Say("went on;");
     },
     SIGTERM, "inner left;last work;"},
    {"every last work, the last added first, each once",
     [] {
       InstallSignalEnding(LastWork);
       InstallSignalEnding(OtherWork);
       InstallSignalEnding(LastWork);
       raise(SIGHUP);
     },
     SIGHUP, "other work;last work;"},
    {"a signal the process was started ignoring stays ignored",
     [] {
       signal(SIGHUP, SIG_IGN);
       InstallSignalEnding(LastWork);
       raise(SIGHUP);
       Say("went on;");
     },
     0, "went on;"},
};

TEST(SignalEnding, TheLastWorkThenTheSignalsOwnEnd) {
  for (const EndingCase& c : kCases) {
    Ending ending = InChild(c.body);
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ending.signal, c.signal);
    EXPECT_EQ(ending.status, c.signal == 0 ? 0 : -1);
    EXPECT_EQ(ending.said, c.said);
  }
}

}  // namespace
