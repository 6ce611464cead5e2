// Internal: how the parts of USER reach each other.
#ifndef PACKLY_PLATFORM_USER_INTERNAL_H
#define PACKLY_PLATFORM_USER_INTERNAL_H

#include <string>

#include "platform/display.h"
#include "platform/user/window_store.h"
#include "platform/win16.h"

namespace user {

// Display and clock.
DisplayBackend* Display();  // the active display, after noticing a new one
DWORD Now();

// Painting.
void InvalidateClient(HWND hwnd, const RECT* clientRect, bool erase);
void InvalidateFrame(HWND hwnd);
// Where a window was: its parent, or the desktop and the windows under it, repaint.
void InvalidateVacated(const Window& w, const RECT& screen);
// The part of the screen a top-level window left or uncovered: the desktop and
// every top-level window there repaint it.
void InvalidateScreenArea(const RECT& screen);
// After drawing on `screen` for window hwnd, the top-level windows above it repaint.
void RepaintAbove(HWND hwnd, const RECT& screen);
HWND NextWindowToPaint(HWND filter);
// The window or one of its children has something to paint.
bool NeedsPaint(HWND hwnd);

// The top-level windows on the display (host_windows.cpp): told of every
// change of place, visibility, caption and owner, of activation and of
// destruction; a window with pixels of its own is drawn on them alone.
void SyncHostWindow(HWND hwnd);
// Painting has gone on: the windows made visible whose painting is done are shown.
void ShowPaintedHostWindows();
void ForgetHostWindow(HWND hwnd);
void ActivateHostWindow(HWND hwnd);
void SyncAllHostWindows();
void ResetHostWindows();
bool HasOwnPixels(HWND top);
// Where the DCs of a top-level window and its children may draw, in screen
// coordinates: the window itself when it has pixels of its own, else the screen.
RECT DrawableScreenRect(HWND top);

// Input and focus.
void OnWindowGone(HWND hwnd);       // destroyed: focus, activation, capture
void OnWindowHidden(HWND hwnd);
void OnWindowDisabled(HWND hwnd);
void ResetInputState();
bool LookIs3d(HWND hwnd);  // the top-level window draws its controls in 3-D
// The deepest visible, enabled window of top (top itself at least) under a
// screen point, as WindowFromPoint finds it inside one top-level window.
HWND WindowAtPoint(HWND top, int16_t x, int16_t y);

// Queue and timers.
void RemoveMessagesOf(HWND hwnd);
void KillTimersOf(HWND hwnd);
void ResetQueue();
void ResetTimers();
bool TakeDueTimer(HWND filter, bool remove, MSG* msg);
bool CallTimerProc(const MSG& msg);

// Non-client area.
LRESULT NonClientHitTest(HWND hwnd, int16_t x, int16_t y);
void PaintNonClient(HWND hwnd);
bool HasCaption(const Window& w);
RECT CaptionScreenRect(const Window& w);
RECT SysMenuScreenRect(const Window& w);
void TrackSystemMenu(HWND hwnd);
void TrackCaptionDrag(HWND hwnd, LPARAM screenPoint);
void TrackKeyboardMove(HWND hwnd);

// Dialog manager.
bool IsDialogWindow(HWND hwnd);
void DialogFocusChanged(HWND oldFocus, HWND newFocus);
void RegisterDialogClass();
void RegisterControlClasses();
void ResetModalState();
void ResetHeadlessMode();

// Modal loops: the innermost first.
enum class ModalKind { Dialog, MessageBox };
struct ModalFrame {
  HWND hwnd;
  ModalKind kind;
  bool ended;
  int result;
};
ModalFrame* InnermostModal();
// Runs until the frame is ended; the window must exist.
void RunModalLoop(ModalFrame* frame);
void SystemClose(HWND hwnd);

// Text: control text with '&' mnemonics.
char MnemonicOf(const std::string& text);
// A static control's text is OEM (drawn as the console shows it) rather than ANSI.
void SetStaticTextOem(HWND hwnd);

}  // namespace user

#endif
