#include "platform/base/signal_ending.h"

#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <atomic>

namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};
constexpr int kMostWaits = 1000;  // of 1 ms each, for the others to leave

static_assert(std::atomic<int>::is_always_lock_free, "the handler needs lock-free atomics");

std::atomic<int> inside{0};         // threads inside the gate, on all threads
std::atomic<bool> shut{false};      // the process is ending: nobody enters any more
std::atomic<int> endingSignal{0};   // the signal that ends the process, once

// Added before the ending is installed or from the program's own thread, and
// read by the handler only after the count that publishes them.
constexpr int kMostWorks = 4;
void (*lastWorks[kMostWorks])() = {};
std::atomic<int> workCount{0};

// This thread's own view, read by a handler that interrupts it.
thread_local std::atomic<int> depthHere{0};  // gates entered and not yet left
thread_local std::atomic<int> putOff{0};

void Pause1ms() {
  struct timespec pause = {0, 1000 * 1000};
  nanosleep(&pause, nullptr);
}

[[noreturn]] void DieOf(int signal) {
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  sigaction(signal, &fallback, nullptr);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal);
  pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
  raise(signal);
  _exit(128 + signal);
}

void OnSignal(int signal) {
  if (depthHere.load() > 0) {
    if (putOff.load() != 0) DieOf(signal);
    putOff.store(signal);
    return;
  }
  EndBySignal(signal);
}

void AddLastWork(void (*work)()) {
  int count = workCount.load();
  for (int i = 0; i < count; ++i) {
    if (lastWorks[i] == work) return;
  }
  if (count == kMostWorks) return;
  lastWorks[count] = work;
  workCount.store(count + 1);
}

void RunLastWorks() {
  for (int i = workCount.load(); i > 0; --i) lastWorks[i - 1]();
}

}  // namespace

void InstallSignalEnding(void (*work)()) {
  static bool installed = false;
  if (work != nullptr) AddLastWork(work);
  if (installed) return;
  installed = true;
  struct sigaction handler {};
  handler.sa_handler = OnSignal;
  sigemptyset(&handler.sa_mask);
  for (int signal : kSignals) sigaddset(&handler.sa_mask, signal);
  for (int signal : kSignals) {
    struct sigaction current {};
    if (sigaction(signal, nullptr, &current) == 0 && current.sa_handler == SIG_DFL) {
      sigaction(signal, &handler, nullptr);
    }
  }
}

// Marked here before counted, and uncounted before unmarked: a handler on
// this thread in between puts its signal off rather than wait for itself.
// Behind a shut gate the thread waits for the ending thread to end the
// process, counted out once.
void SignalGateEnter() {
  if (depthHere.fetch_add(1) > 0) return;
  inside.fetch_add(1);
  if (!shut.load()) return;
  inside.fetch_sub(1);
  for (;;) pause();
}

int SignalGateLeaveKeeping() {
  if (depthHere.load() > 1) {
    depthHere.fetch_sub(1);
    return 0;
  }
  inside.fetch_sub(1);
  depthHere.store(0);
  int signal = putOff.exchange(0);
  return signal;
}

void SignalGateLeave() {
  int signal = SignalGateLeaveKeeping();
  if (signal != 0) EndBySignal(signal);
}

bool SignalPutOffHere() { return putOff.load() != 0; }

void EndBySignal(int signal) {
  int none = 0;
  if (endingSignal.compare_exchange_strong(none, signal)) {
    shut.store(true);
    for (int i = 0; i < kMostWaits && inside.load() != 0; ++i) Pause1ms();
    if (inside.load() == 0) RunLastWorks();
  }
  DieOf(signal);
}

void SignalGateResetInChild() {
  inside.store(0);
  shut.store(false);
  endingSignal.store(0);
  depthHere.store(0);
  putOff.store(0);
}
