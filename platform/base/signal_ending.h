// The end of the process by SIGINT, SIGTERM, SIGHUP or SIGPIPE, with the last
// pieces of work done first (the files written behind get their gathered
// bytes, the console writes out what it holds), and then the signal's own
// end, so that the parent sees the status it expects.
//
// The handler may run on any thread at any moment, so the last works read
// only what the threads touch inside the gate: a thread enters before it
// touches that state (before it takes its lock) and leaves after. A signal
// that arrives while its own thread is inside is put off until that thread
// leaves; one that arrives elsewhere waits (a second at most) for the others
// to leave, and the gate stays shut behind them. A thread may enter again
// while inside: only its outermost leave counts. A second signal while the
// first is put off ends the process at once. Nothing here allocates or locks.
#ifndef PACKLY_PLATFORM_BASE_SIGNAL_ENDING_H
#define PACKLY_PLATFORM_BASE_SIGNAL_ENDING_H

// The first call installs the ending; a signal the process was started
// ignoring stays ignored. Each call adds a last work (a few at most, each
// once); the last added runs first, as with atexit. A work must be
// async-signal-safe.
void InstallSignalEnding(void (*lastWork)());

void SignalGateEnter();
// A signal put off meanwhile ends the process here.
void SignalGateLeave();
// Leaves and hands back the signal put off meanwhile (0 for none), for a
// thread that must let go of a lock before it ends the process.
int SignalGateLeaveKeeping();
// A signal is put off on this thread: a blocking write should give up.
bool SignalPutOffHere();
[[noreturn]] void EndBySignal(int signal);
// In the child of a fork: nobody is inside, nothing is ending.
void SignalGateResetInChild();

#endif
