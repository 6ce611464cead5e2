#include <cstdio>
#include <cstdlib>

#include "platform/kernel.h"

namespace {

int modalLoopDepth = 0;

// A Throw that would land in a dead frame or leave a modal loop's frames
// behind would corrupt the program silently; it ends here instead.
[[noreturn]] void InternalError(const char* what) {
  std::fprintf(stderr, "Packly Self-Extractor: internal error: %s\n", what);
  std::fflush(stderr);
  std::abort();
}

}  // namespace

LPCATCHBUF PlatformArmCatch(LPCATCHBUF catchBuf) {
  catchBuf->armed = true;
  catchBuf->modalDepth = modalLoopDepth;
  return catchBuf;
}

void DisarmCatch(LPCATCHBUF catchBuf) { catchBuf->armed = false; }

// Catch returns the code again, and a Catch result of 0 means "first pass",
// so a code of 0 arrives as 1.
void Throw(LPCATCHBUF catchBuf, int code) {
  if (!catchBuf->armed) InternalError("Throw to an unwinding point that is not armed");
  if (catchBuf->modalDepth != modalLoopDepth) {
    char what[100];
    std::snprintf(what, sizeof what, "Throw across a modal loop (modal depth %d at Catch, %d at Throw)",
                  catchBuf->modalDepth, modalLoopDepth);
    InternalError(what);
  }
  longjmp(catchBuf->frame, code == 0 ? 1 : code);
}

void PlatformEnterModalLoop(void) { modalLoopDepth++; }
void PlatformLeaveModalLoop(void) { modalLoopDepth--; }
