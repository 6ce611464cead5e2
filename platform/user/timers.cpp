/*
 * Keeps one shared list of timers and turns a due entry into a WM_TIMER message when the message
 * queue asks for one. TakeDueTimer builds the message, and CallTimerProc later matches it to its
 * entry to run the procedure. A timer killed in between is therefore no longer found and its
 * procedure is not run.
 */
#include "platform/user/timers.h"

#include <vector>

#include "platform/user/constants.h"
#include "platform/user/headless_driver.h"
#include "platform/user/input.h"
#include "platform/user/internal.h"
#include "platform/user/message_queue.h"

using namespace user;

namespace {

struct Timer {
  HWND hwnd;
  UINT id;
  UINT token;  // what SetTimer returned
  UINT elapse;
  DWORD due;
  TIMERPROC proc;
  LPARAM procParam;
};

struct TimerState {
  std::vector<Timer> timers;
  UINT nextWindowlessId = 1;
};

TimerState& State() {
  static TimerState state;
  return state;
}

// The signed difference survives the clock's wrap: now 5 and due 0xFFFFFFFE differ by 7, so the
// timer is due.
bool Due(const Timer& t, DWORD now) { return (int32_t)(now - t.due) >= 0; }

bool WindowMatches(HWND filter, HWND hwnd) { return filter == 0 || hwnd == filter || IsChild(filter, hwnd); }

Timer* FindTimer(HWND hwnd, UINT id) {
  for (Timer& t : State().timers)
    if (t.hwnd == hwnd && t.id == id) return &t;
  // Ids win over tokens. A timer set with id 0 has token 1, so id 1 finds it when no timer has
  // that id itself.
  for (Timer& t : State().timers)
    if (t.hwnd == hwnd && t.token == id) return &t;
  return nullptr;
}

}  // namespace

UINT SetTimer(HWND hwnd, UINT id, UINT elapseMs, TIMERPROC proc) {
  TimerState& s = State();
  if (hwnd && !IsWindow(hwnd)) return 0;
  if (!hwnd) {
    if (!proc) return 0;
    id = s.nextWindowlessId++;
    // Zero is skipped on wrap because it means failure to the caller.
    if (s.nextWindowlessId == 0) s.nextWindowlessId = 1;
  }
  UINT token = id ? id : 1;
  DWORD due = Now() + (elapseMs ? elapseMs : 1);
  // Not an address, just a mark that CallTimerProc compares with the message.
  LPARAM procParam = proc ? (LPARAM)(0x30000000 + hwnd * 0x10000 + (id & 0xFFFF)) : 0;
  // A match by token alone must not be replaced, or setting id 1 would overwrite the timer with id
  // 0.
  if (Timer* existing = FindTimer(hwnd, id); existing && existing->id == id) {
    *existing = Timer{hwnd, id, token, elapseMs, due, proc, procParam};
  } else {
    s.timers.push_back(Timer{hwnd, id, token, elapseMs, due, proc, procParam});
  }
  return token;
}

BOOL KillTimer(HWND hwnd, UINT id) {
  auto& timers = State().timers;
  Timer* t = FindTimer(hwnd, id);
  if (!t) return FALSE;
  timers.erase(timers.begin() + (t - timers.data()));
  return TRUE;
}

namespace user {

void KillTimersOf(HWND hwnd) {
  auto& timers = State().timers;
  for (auto it = timers.begin(); it != timers.end();) it = it->hwnd == hwnd ? timers.erase(it) : it + 1;
}

void ResetTimers() { State() = TimerState(); }

bool TakeDueTimer(HWND filter, bool remove, MSG* msg) {
  // A run polls thousands of times a second, mostly with no timer set.
  if (State().timers.empty()) return false;
  DWORD now = Now();
  for (Timer& t : State().timers) {
    if (!Due(t, now) || !WindowMatches(filter, t.hwnd)) continue;
    POINT cursor;
    GetCursorPos(&cursor);
    *msg = MSG{t.hwnd, WM_TIMER, (WPARAM)t.id, t.procParam, now, cursor};
    // Counted from now, so intervals missed meanwhile collapse into one message.
    if (remove) t.due = now + (t.elapse ? t.elapse : 1);
    return true;
  }
  return false;
}

bool CallTimerProc(const MSG& msg) {
  for (Timer& t : State().timers) {
    if (t.hwnd == msg.hwnd && t.id == msg.wParam && t.procParam == msg.lParam && t.proc) {
      // The procedure may set or kill timers and so invalidate t; nothing reads t after the call.
      TIMERPROC proc = t.proc;
      proc(msg.hwnd, WM_TIMER, msg.wParam, msg.time);
      return true;
    }
  }
  return false;
}

}  // namespace user

long NextTimerDelay(void) {
  DWORD now = Now();
  // Stays -1 when no timer is set; 0 means one is already due.
  long best = -1;
  for (const Timer& t : State().timers) {
    long delay = Due(t, now) ? 0 : (long)(t.due - now);
    if (best < 0 || delay < best) best = delay;
  }
  return best;
}
