#include "platform/kernel.h"

// Catch returns the code again, and a Catch result of 0 means "first pass",
// so a code of 0 arrives as 1.
void Throw(LPCATCHBUF catchBuf, int code) { longjmp(catchBuf->frame, code == 0 ? 1 : code); }
