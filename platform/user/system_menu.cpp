// The system menu of a captioned window (Move, Close) and moving a window by
// dragging its caption or by the keyboard after Move. Both run a small
// tracking loop of their own. As in Windows, the point that moves the window
// stays on the desktop, so the caption can always be reached again.
#include <algorithm>

#include "platform/gdi.h"
#include "platform/user/control_paint.h"
#include "platform/user/headless_mode.h"
#include "platform/user/input.h"
#include "platform/user/internal.h"
#include "platform/user/message_queue.h"
#include "platform/user/painting.h"
#include "platform/user/rects.h"
#include "platform/user/window_manager.h"

using namespace user;

namespace {

struct MenuItem {
  const char* text;
  WPARAM command;
  bool enabled;
};

// The index here is also the row on screen and the value kept in highlighted, so kItemCount has to
// follow a change in this table. Text after the tab is drawn at the right edge of the row.
const MenuItem kItems[] = {{"&Move", SC_MOVE, true}, {"&Close\tAlt+F4", SC_CLOSE, true}};
constexpr int kItemCount = 2;
constexpr int kItemHeight = 18;
constexpr int kMenuWidth = 140;

struct MenuState : WindowExtension {
  // The highlight starts on row 1, so Enter pressed at once picks Close.
  int highlighted = 1;
};

void PaintMenu(HWND hwnd) {
  PAINTSTRUCT paint;
  HDC hdc = BeginPaint(hwnd, &paint);
  MenuState* state = ExtensionOf<MenuState>(hwnd);
  SelectObject(hdc, GetStockObject(SYSTEM_FONT));
  SetBkMode(hdc, TRANSPARENT);
  for (int i = 0; i < kItemCount; ++i) {
    RECT r = MakeRect(0, i * kItemHeight, kMenuWidth - 2, (i + 1) * kItemHeight);
    bool lit = state && state->highlighted == i;
    FillSys(hdc, r, lit ? COLOR_HIGHLIGHT : COLOR_MENU);
    SetTextColor(hdc, GetSysColor(!kItems[i].enabled ? COLOR_GRAYTEXT : lit ? COLOR_HIGHLIGHTTEXT : COLOR_MENUTEXT));
    std::string text = kItems[i].text;
    // Splits "&Close\tAlt+F4" into "&Close" and "Alt+F4". Without a tab, find returns npos, so the
    // label is the whole text and the key stays empty.
    std::string label = text.substr(0, text.find('\t'));
    std::string key = text.find('\t') == std::string::npos ? "" : text.substr(text.find('\t') + 1);
    RECT left = MakeRect(r.left + 10, r.top, r.right - 6, r.bottom);
    DrawText(hdc, label.c_str(), -1, &left, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
    DrawText(hdc, key.c_str(), -1, &left, DT_RIGHT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  }
  EndPaint(hwnd, &paint);
}

LRESULT CALLBACK MenuProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  Window* w = FindWindowRecord(hwnd);
  // The state is attached at the first creation message, so it exists before the first paint and
  // before TrackMenu reads it. The message still goes on to DefWindowProc.
  if (message == WM_NCCREATE && w && !w->extension) w->extension = std::make_unique<MenuState>();
  if (message == WM_PAINT) {
    PaintMenu(hwnd);
    return 0;
  }
  // Reports the background as done, because PaintMenu fills the rows itself, lit or not.
  if (message == WM_ERASEBKGND) return 1;
  return DefWindowProc(hwnd, message, wParam, lParam);
}

void RegisterMenuClass() {
  static bool done = false;
  if (done) return;
  done = true;
  WindowClass c;
  c.name = "#32768";
  c.proc = MenuProc;
  c.style = CS_DBLCLKS;
  RegisterSystemClass(c);
}

// Returns the row under a screen point, or -1 outside the menu window. The test includes the
// border, so the row is clamped: a client y of 36 gives 36 / 18 = 2, which becomes row 1.
int ItemAt(HWND menu, int16_t screenX, int16_t screenY) {
  RECT r;
  GetWindowRect(menu, &r);
  if (!Contains(r, screenX, screenY)) return -1;
  POINT p{screenX, screenY};
  ScreenToClient(menu, &p);
  return std::min(kItemCount - 1, std::max(0, p.y / kItemHeight));
}

// Waits for the next message of a tracking loop; false when nothing more will come.
bool NextTrackingMessage(MSG* msg) {
  // The count starts anew with each call, so it limits the idle rounds spent on one message, not
  // the length of the whole tracking.
  for (int idle = 0;; ++idle) {
    if (PeekMessage(msg, 0, 0, 0, PM_REMOVE)) return true;
    DisplayBackend* display = Display();
    if (!display) return false;
    // Pending drawing is flushed before waiting, so that the highlight or the moved window shows
    // while no input comes.
    GdiFlush();
    if (IdleHookInstalled()) {
      // A hook that never brings a message would hold the menu open for ever.
      if (!RunIdleHook() || idle > 10000) return false;
    } else if (display->IsHeadless()) {
      // With neither a hook nor a real display to supply input, waiting would not end, so the
      // caller's loop is told to stop.
      return false;
    } else {
      display->WaitForInput(100);
    }
  }
}

// Runs until a choice or a dismissal and returns the chosen command, or 0 for none. The state
// belongs to the menu's window record, which is why the loop checks that the menu still exists
// before using it again: a dispatched message may destroy it or the owner.
WPARAM TrackMenu(HWND owner, HWND menu) {
  MenuState* state = ExtensionOf<MenuState>(menu);
  HWND oldCapture = SetCapture(menu);
  WPARAM chosen = 0;
  bool done = false;
  // The menu may open while the button is still held. A release outside the menu is then ignored
  // if it is the first mouse message; a move, press or release clears the flag, and a later
  // release outside closes the menu.
  bool buttonWasDown = GetKeyState(VK_LBUTTON) < 0;
  while (!done && IsWindow(menu) && IsWindow(owner)) {
    MSG msg;
    if (!NextTrackingMessage(&msg)) break;
    // The message's point is in screen coordinates, so it can be tested against the menu whichever
    // window the message was meant for.
    POINT screen = msg.pt;
    switch (msg.message) {
      case WM_MOUSEMOVE:
      case WM_LBUTTONDOWN:
      case WM_LBUTTONUP: {
        int item = ItemAt(menu, screen.x, screen.y);
        if (item >= 0 && item != state->highlighted) {
          state->highlighted = item;
          InvalidateRect(menu, nullptr, FALSE);
        }
        if (msg.message == WM_LBUTTONDOWN && item < 0) done = true;
        if (msg.message == WM_LBUTTONUP && item >= 0 && kItems[item].enabled) chosen = kItems[item].command, done = true;
        if (msg.message == WM_LBUTTONUP && item < 0 && !buttonWasDown) done = true;
        buttonWasDown = false;
        break;
      }
      case WM_LBUTTONDBLCLK:
        // A double-click on the system-menu box means Close; a double-click elsewhere just
        // dismisses the menu.
        if (Window* w = FindWindowRecord(owner); w && Contains(SysMenuScreenRect(*w), screen.x, screen.y))
          chosen = SC_CLOSE;
        done = true;
        break;
      case WM_KEYDOWN:
      case WM_SYSKEYDOWN:
        if (msg.wParam == VK_ESCAPE || msg.wParam == VK_MENU) done = true;
        if (msg.wParam == VK_UP || msg.wParam == VK_DOWN) {
          // With two rows, up and down are the same step: from row 1, (1 + 1) % 2 gives row 0.
          state->highlighted = (state->highlighted + 1) % kItemCount;
          InvalidateRect(menu, nullptr, FALSE);
        }
        if (msg.wParam == VK_RETURN && kItems[state->highlighted].enabled) chosen = kItems[state->highlighted].command, done = true;
        if (msg.wParam == 'C') chosen = SC_CLOSE, done = true;
        if (msg.wParam == 'M') chosen = SC_MOVE, done = true;
        break;
      // Keyboard leftovers are dropped here so that they do not reach a window procedure while the
      // menu is open.
      case WM_CHAR:
      case WM_SYSCHAR:
      case WM_KEYUP:
      case WM_SYSKEYUP:
        break;
      default:
        // Other messages, such as WM_PAINT and WM_TIMER, are still delivered, so windows keep
        // working during the tracking.
        DispatchMessage(&msg);
    }
  }
  ReleaseCapture();
  if (oldCapture && IsWindow(oldCapture)) SetCapture(oldCapture);
  return chosen;
}

constexpr int kKeyboardStep = 8;

POINT Confined(POINT point, const RECT& area) {
  // The far edges are exclusive, hence the - 1: an area from 0 to 640 allows x from 0 to 639.
  return POINT{(int16_t)std::max<int>(area.left, std::min<int>(area.right - 1, point.x)),
               (int16_t)std::max<int>(area.top, std::min<int>(area.bottom - 1, point.y))};
}

RECT DesktopAreaNow() {
  DisplayBackend* display = Display();
  return display ? display->DesktopArea() : ScreenRect();
}

// Where the pointer is: the display's own word when it has one, since the
// window moving under it makes the points of its events lag behind.
POINT PointerOr(POINT fromMessage) {
  DisplayBackend* display = Display();
  int16_t x = 0, y = 0;
  if (display && display->PointerNow(&x, &y)) return POINT{x, y};
  return fromMessage;
}

// Places the window by the pointer's total distance from the grab point, not by adding up single
// steps, so rounding at the desktop's edge cannot build up. With original.left 100, grab.x 150 and
// point.x 170, the new left is 120.
struct MoveTrack {
  HWND hwnd;
  RECT original;
  POINT grab;
  RECT area;
  void To(POINT point) const {
    point = Confined(point, area);
    SetWindowPos(hwnd, 0, (int16_t)(original.left + point.x - grab.x), (int16_t)(original.top + point.y - grab.y), 0,
                 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  void Back() const {
    SetWindowPos(hwnd, 0, original.left, original.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
};

// The mouse moves the window until its button comes up; the keyboard's
// arrows move it by steps until Enter, or a click; Escape puts it back.
void TrackMove(HWND hwnd, POINT grab, bool byKeyboard) {
  MoveTrack track{hwnd, RECT{}, byKeyboard ? grab : PointerOr(grab), DesktopAreaNow()};
  GetWindowRect(hwnd, &track.original);
  POINT at = track.grab;
  SetCapture(hwnd);
  for (;;) {
    MSG msg;
    if (!NextTrackingMessage(&msg)) break;
    UINT m = msg.message;
    if (!byKeyboard && (m == WM_MOUSEMOVE || m == WM_LBUTTONUP)) {
      at = Confined(PointerOr(msg.pt), track.area);
      track.To(at);
      // The release is handled after the move above, so the window ends where the button came up.
      if (m == WM_LBUTTONUP) break;
    } else if (m == WM_KEYDOWN && msg.wParam == VK_ESCAPE) {
      track.Back();
      break;
    } else if (byKeyboard && (m == WM_LBUTTONDOWN || (m == WM_KEYDOWN && msg.wParam == VK_RETURN))) {
      // Leaving without Back keeps the position reached so far.
      break;
    } else if (byKeyboard && m == WM_KEYDOWN && msg.wParam >= VK_LEFT && msg.wParam <= VK_DOWN) {
      int dx = msg.wParam == VK_LEFT ? -1 : msg.wParam == VK_RIGHT ? 1 : 0;
      int dy = msg.wParam == VK_UP ? -1 : msg.wParam == VK_DOWN ? 1 : 0;
      // The confined point is stored back, so presses against the edge are not saved up and the
      // opposite arrow takes effect at once.
      at = Confined(POINT{(int16_t)(at.x + dx * kKeyboardStep), (int16_t)(at.y + dy * kKeyboardStep)}, track.area);
      track.To(at);
    } else if (m != WM_KEYUP && m != WM_CHAR && m != WM_LBUTTONDOWN && m != WM_KEYDOWN && m != WM_SYSKEYUP) {
      DispatchMessage(&msg);
    }
  }
  ReleaseCapture();
}

}  // namespace

namespace user {

// Opens the system menu under the window's system-menu box and carries out the choice.
void TrackSystemMenu(HWND hwnd) {
  Window* w = FindWindowRecord(TopLevelOf(hwnd));
  if (!w || !(w->style & WS_SYSMENU) || !HasCaption(*w)) return;
  HWND top = w->handle;
  RegisterMenuClass();
  RECT box = SysMenuScreenRect(*w);
  HWND menu = CreateWindowEx(0, "#32768", "", WS_POPUP | WS_BORDER, box.left, box.bottom, kMenuWidth,
                             kItemCount * kItemHeight + 2, top, 0, 0, nullptr);
  if (!menu) return;
  ShowWindow(menu, SW_SHOWNA);
  // Paints the menu now instead of waiting for WM_PAINT to be retrieved in the loop.
  UpdateWindow(menu);
  WPARAM chosen = TrackMenu(top, menu);
  // The menu goes away before the command is sent, so the handler does not run with it still open.
  // The owner is checked again because it may have been destroyed during the tracking.
  DestroyWindow(menu);
  if (chosen && IsWindow(top)) SendMessage(top, WM_SYSCOMMAND, chosen, 0);
}

void TrackCaptionDrag(HWND hwnd, LPARAM screenPoint) {
  HWND top = TopLevelOf(hwnd);
  if (!top) return;
  // The signed casts keep coordinates left of or above the origin: a low word of 0xFFFF becomes
  // -1.
  TrackMove(top, POINT{(int16_t)LOWORD(screenPoint), (int16_t)HIWORD(screenPoint)}, false);
}

// The keyboard move starts from the middle of the caption.
void TrackKeyboardMove(HWND hwnd) {
  Window* w = FindWindowRecord(TopLevelOf(hwnd));
  if (!w || !HasCaption(*w)) return;
  RECT caption = CaptionScreenRect(*w);
  TrackMove(w->handle, POINT{(int16_t)((caption.left + caption.right) / 2), (int16_t)((caption.top + caption.bottom) / 2)},
            true);
}

}  // namespace user
