// Timers: WM_TIMER is made for a due timer when nothing else is waiting.
#ifndef PACKLY_PLATFORM_USER_TIMERS_H
#define PACKLY_PLATFORM_USER_TIMERS_H

#include "platform/win16.h"

// Nonzero on success: the id given (or 1 for a window timer with id 0, which
// KillTimer also accepts), or a new id for a timer without window.
UINT SetTimer(HWND hwnd, UINT id, UINT elapseMs, TIMERPROC proc);
BOOL KillTimer(HWND hwnd, UINT id);

#endif
