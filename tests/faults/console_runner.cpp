// The console front end as a program of its own, for the fault tests: its
// first argument is the self-extractor to take as its own file, the rest are
// the arguments after the program's name. With PACKLY_FAULT_FILE_SIZE_LIMIT
// set, files may grow to that many bytes only, and a write beyond fails as on
// a full disk instead of ending the program. With PACKLY_FAULT_TIME_LIMIT
// set, a run that takes more than that many seconds is ended by SIGALRM.
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>

#include "dos/console.h"

// A run's end leaves its blocks to the system, as the console program does.
extern "C" int __lsan_is_turned_off() { return 1; }

int main(int argc, char** argv) {
  if (argc < 2) return 120;
  if (const char* limit = getenv("PACKLY_FAULT_FILE_SIZE_LIMIT")) {
    signal(SIGXFSZ, SIG_IGN);
    rlim_t bytes = (rlim_t)strtoull(limit, nullptr, 10);
    struct rlimit both = {bytes, bytes};
    setrlimit(RLIMIT_FSIZE, &both);
  }
  if (const char* seconds = getenv("PACKLY_FAULT_TIME_LIMIT")) alarm((unsigned)strtoul(seconds, nullptr, 10));
  return ConsoleMain(argc - 1, argv + 1);
}
