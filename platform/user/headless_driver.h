// Driving the window system without a user: for in-process tests and for the
// headless process mode (PACKLY_SFX_DISPLAY=headless).
//
// Headless process mode. With the headless display and no idle hook (so always
// in the process mode), whenever a modal loop (a dialog or a message box) has
// nothing queued and no timer due:
//   - a message box is answered with the next word of PACKLY_SFX_ANSWERS
//     (comma-separated: ok, cancel, yes, no); a word the box has no button for,
//     or no word left, chooses its default button; any other word ends the
//     process with a line on standard error and status 2, when the list is
//     first read (StartHeadlessProcessMode, or the first box);
//   - a dialog gets the clock moved on to its next timer (at most 1,000 times
//     without other activity), or, with no timer, the system Close (a dialog
//     that ignores 100 of them is ended with IDCANCEL).
// Another display waits for input or the next timer instead.
// With PACKLY_SFX_DISPLAY=headless each box is written to standard error
// (UTF-8) as one block:
//     [MessageBox] <title>
//     > <text line>              one per line of the text; "> " alone for an empty one
//     [Buttons] <word> ...       ok, cancel, yes, no; the default one starts with '*'
//     [Answer] <word>            the button that closed it
//     <empty line>
// The title, text and buttons are written when the box opens, the answer and
// the empty line when it closes. With PACKLY_SFX_SNAPSHOT_DIR set, the screen is saved there as a
// PNG each time a box opens (after it is painted) and when a dialog ends:
// 001-messagebox.png, 002-dialog-end.png, ... numbered in order; the folder
// is made when it is missing.
//
// In-process tests install an idle hook instead; it replaces the automatic
// answers (but the stderr blocks and snapshots follow the environment as above).
#ifndef PACKLY_PLATFORM_USER_HEADLESS_DRIVER_H
#define PACKLY_PLATFORM_USER_HEADLESS_DRIVER_H

#include <functional>
#include <string>
#include <vector>

#include "platform/win16.h"

// Called when a modal loop has nothing to do. Return true when something was
// arranged (input injected, a box answered, the clock advanced, EndDialog...);
// false gives the innermost modal window the system Close. An empty function
// removes the hook.
void SetModalIdleHook(std::function<bool()> hook);

// The headless process mode's start: checks PACKLY_SFX_ANSWERS and makes the
// snapshot folder, so that a mistake in either ends the process with a line
// on standard error and status 2 before anything runs.
void StartHeadlessProcessMode(void);

struct MessageBoxButtonInfo {
  int id;            // IDOK, IDCANCEL, IDYES, IDNO
  std::string text;  // "OK", "Cancel", "&Yes", "&No"
  HWND hwnd;
};
struct MessageBoxInfo {
  HWND hwnd;
  HWND owner;
  UINT style;
  std::string title;
  std::string text;
  std::vector<MessageBoxButtonInfo> buttons;
  int defaultId;
};
// The innermost open message box; false when none is open.
bool CurrentMessageBox(MessageBoxInfo* info);
// Ends the innermost box with that button's id; false when it has no such button.
bool AnswerMessageBox(int id);
// The innermost window running a modal loop (dialog or box), 0 when none.
HWND CurrentModalWindow(void);
int ModalDepth(void);

// Input injected into the display (false when it takes none, as the window display).
bool DriverClickPoint(int16_t x, int16_t y);
bool DriverClickControl(HWND dialog, int id);  // the centre of the control
bool DriverPressKey(WORD virtualKey);          // down, its character, up
bool DriverKeyDown(WORD virtualKey);
bool DriverKeyUp(WORD virtualKey);
bool DriverPressKeyWith(WORD modifier, WORD virtualKey);  // e.g. VK_SHIFT + VK_TAB
bool DriverTypeText(const char* ansiText);
bool DriverAdvanceClock(DWORD ms);
// Processes queued messages outside any modal loop until the queue is idle.
int DriverPumpMessages(void);
// The delay until the next timer is due, or -1 when there is no timer.
long NextTimerDelay(void);

// Forgets every window, class of the program, timer, message and key state,
// and the headless process mode's answers and snapshot count (tests).
void UserResetForTests(void);

#endif
