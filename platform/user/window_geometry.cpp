// Window geometry, stacking, visibility and enabling.
#include <algorithm>

#include "platform/kernel.h"
#include "platform/user/input.h"
#include "platform/user/internal.h"
#include "platform/user/message_queue.h"
#include "platform/user/painting.h"
#include "platform/user/rects.h"
#include "platform/user/window_manager.h"

using namespace user;

void GetWindowRect(HWND hwnd, LPRECT rect) {
  Window* w = FindWindowRecord(hwnd);
  // For an unknown window the caller's rectangle is left untouched.
  if (w && rect) *rect = WindowScreenRect(*w);
}

void GetClientRect(HWND hwnd, LPRECT rect) {
  Window* w = FindWindowRecord(hwnd);
  if (!w || !rect) return;
  // Client coordinates start at 0,0, so right and bottom are the width and height.
  RECT c = ClientScreenRect(*w);
  *rect = MakeRect(0, 0, c.right - c.left, c.bottom - c.top);
}

void ClientToScreen(HWND hwnd, POINT* point) {
  Window* w = FindWindowRecord(hwnd);
  if (!w || !point) return;
  RECT c = ClientScreenRect(*w);
  point->x += c.left;
  point->y += c.top;
}

void ScreenToClient(HWND hwnd, POINT* point) {
  Window* w = FindWindowRecord(hwnd);
  if (!w || !point) return;
  RECT c = ClientScreenRect(*w);
  point->x -= c.left;
  point->y -= c.top;
}

// Goes down one level per round until no child contains the point. The handle passed in must
// belong to an existing window, since its record is used unchecked.
static HWND DeepestChildAt(HWND hwnd, int16_t x, int16_t y) {
  for (;;) {
    Window* w = FindWindowRecord(hwnd);
    // A point on the frame belongs to this window, even if a child's rectangle reaches under it.
    if (!Contains(ClientScreenRect(*w), x, y)) return hwnd;
    HWND found = 0;
    // The front of the list is the top of the stacking order, so the first hit is the child that
    // lies uppermost. Hidden and disabled children are passed over, and the point falls to
    // whatever is below or to the parent.
    for (HWND child : w->children) {
      Window* c = FindWindowRecord(child);
      if ((c->style & WS_VISIBLE) && !(c->style & WS_DISABLED) && Contains(WindowScreenRect(*c), x, y)) {
        found = child;
        break;
      }
    }
    if (!found) return hwnd;
    hwnd = found;
  }
}

namespace user {

HWND WindowAtPoint(HWND top, int16_t x, int16_t y) { return DeepestChildAt(top, x, y); }

}  // namespace user

HWND WindowFromPoint(POINT point) {
  for (HWND top : TopLevelWindows()) {
    Window* w = FindWindowRecord(top);
    // A top-level window's rect is already in screen coordinates. Being disabled does not exclude
    // it here, in contrast to the children.
    if ((w->style & WS_VISIBLE) && Contains(w->rect, point.x, point.y)) return DeepestChildAt(top, point.x, point.y);
  }
  return 0;
}

// Looks one level down, with the point and the children's rectangles both relative to the parent's
// client area. Hidden and disabled children count as well. Outside the client area the result is
// 0; inside it but on no child, the parent.
HWND ChildWindowFromPoint(HWND parent, POINT point) {
  Window* p = FindWindowRecord(parent);
  if (!p) return 0;
  RECT client = MakeRect(0, 0, 0, 0);
  GetClientRect(parent, &client);
  if (!Contains(client, point.x, point.y)) return 0;
  for (HWND child : p->children)
    if (Contains(FindWindowRecord(child)->rect, point.x, point.y)) return child;
  return parent;
}

// Reports whether the order really changed, so that SetWindowPos does not repaint for a restacking
// without effect.
static bool MoveInZOrder(Window* w, HWND insertAfter) {
  std::vector<HWND>* list = SiblingsOf(w);
  if (!list) return false;
  std::vector<HWND> before = *list;
  // The window is taken out before the search, so the position found is valid for the insertion.
  // In A B C, moving C after A first leaves A B and then gives A C B.
  list->erase(std::remove(list->begin(), list->end(), w->handle), list->end());
  if (insertAfter == HWND_TOP) {
    list->insert(list->begin(), w->handle);
  } else if (insertAfter == HWND_BOTTOM) {
    list->push_back(w->handle);
  } else {
    auto it = std::find(list->begin(), list->end(), insertAfter);
    // If insertAfter is not among the siblings, the window goes to the top.
    list->insert(it == list->end() ? list->begin() : it + 1, w->handle);
  }
  return before != *list;
}

// Works in a fixed order: record the old state, update the record, invalidate, then send messages.
// The handlers therefore see the new geometry, and the record pointer is not used once they may
// have destroyed the window.
BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int16_t x, int16_t y, int16_t width, int16_t height, UINT flags) {
  Window* w = FindWindowRecord(hwnd);
  if (!w || hwnd == DesktopHandle()) return FALSE;
  bool wasVisible = IsVisibleChain(hwnd);
  RECT oldScreen = WindowScreenRect(*w);
  RECT oldRect = w->rect;
  RECT r = w->rect;
  // A move keeps the size: a window from 10 to 110 moved to x 50 spans 50 to 150. The resize below
  // then starts from the new left and top.
  if (!(flags & SWP_NOMOVE)) r = MakeRect(x, y, x + (r.right - r.left), y + (r.bottom - r.top));
  if (!(flags & SWP_NOSIZE)) r.right = r.left + std::max<int>(0, width), r.bottom = r.top + std::max<int>(0, height);
  w->rect = r;
  bool restacked = !(flags & SWP_NOZORDER) && MoveInZOrder(w, insertAfter);
  if (flags & SWP_SHOWWINDOW) w->style |= WS_VISIBLE;
  if (flags & SWP_HIDEWINDOW) w->style &= ~WS_VISIBLE;
  bool isVisible = IsVisibleChain(hwnd);
  bool moved = r.left != oldRect.left || r.top != oldRect.top;
  bool sized = (r.right - r.left) != (oldRect.right - oldRect.left) || (r.bottom - r.top) != (oldRect.bottom - oldRect.top);
  bool changed = moved || sized || restacked || wasVisible != isVisible || (flags & SWP_FRAMECHANGED);
  if (changed && !(flags & SWP_NOREDRAW)) {
    // Uses the screen rectangle saved before the change, because the area given up can no longer
    // be worked out from the record.
    if (wasVisible) InvalidateVacated(*w, oldScreen);
    if (isVisible) {
      InvalidateFrame(hwnd);
      InvalidateClient(hwnd, nullptr, true);
    }
  }
  // Copied now because it is needed after WM_MOVE and WM_SIZE, when w may be gone.
  bool topLevel = !w->parent;
  if (topLevel) SyncHostWindow(hwnd);
  if (wasVisible && !isVisible) OnWindowHidden(hwnd);
  if (moved) SendMessage(hwnd, WM_MOVE, 0, MAKELONG(r.left, r.top));
  // The WM_MOVE handler may have destroyed the window, so it is looked up again.
  if (sized && IsWindow(hwnd)) {
    RECT client;
    GetClientRect(hwnd, &client);
    SendMessage(hwnd, WM_SIZE, SIZE_RESTORED, MAKELONG(client.right, client.bottom));
  }
  if (topLevel && (flags & SWP_SHOWWINDOW) && !(flags & SWP_NOACTIVATE) && IsWindow(hwnd)) SetActiveWindow(hwnd);
  return TRUE;
}

void MoveWindow(HWND hwnd, int16_t x, int16_t y, int16_t width, int16_t height, BOOL repaint) {
  SetWindowPos(hwnd, 0, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0 : SWP_NOREDRAW));
}

// Without SWP_SHOWWINDOW, SetWindowPos does not activate, so this changes the stacking alone.
BOOL BringWindowToTop(HWND hwnd) { return SetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE); }

void AdjustWindowRectEx(LPRECT rect, DWORD style, BOOL menu, DWORD exStyle) {
  if (!rect) return;
  // A temporary record that carries the styles, so the insets come from the same NonClientInsets
  // that takes real windows.
  Window probe;
  probe.style = style;
  probe.exStyle = exStyle;
  RECT in = NonClientInsets(probe);
  // Grows a client rectangle outwards into a window rectangle: with a left inset of 1, a left of 0
  // becomes -1.
  rect->left -= in.left;
  rect->top -= in.top + (menu ? GetSystemMetrics(SM_CYMENU) : 0);
  rect->right += in.right;
  rect->bottom += in.bottom;
}

void AdjustWindowRect(LPRECT rect, DWORD style, BOOL menu) { AdjustWindowRectEx(rect, style, menu, 0); }

BOOL ShowWindow(HWND hwnd, int command) {
  Window* w = FindWindowRecord(hwnd);
  if (!w) return FALSE;
  bool was = (w->style & WS_VISIBLE) != 0;
  UINT flags = SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER;
  if (command == SW_HIDE) {
    if (!was) return FALSE;
    // Sent while the window is still visible. If the handler destroys it, SetWindowPos finds no
    // record and does nothing.
    SendMessage(hwnd, WM_SHOWWINDOW, FALSE, 0);
    SetWindowPos(hwnd, 0, 0, 0, 0, 0, flags | SWP_NOACTIVATE | SWP_HIDEWINDOW);
    return TRUE;
  }
  // Child windows are shown without being activated.
  bool activate = !w->parent && command != SW_SHOWNA && command != SW_SHOWNOACTIVATE &&
                  command != SW_SHOWMINNOACTIVE;
  if (!was) {
    SendMessage(hwnd, WM_SHOWWINDOW, TRUE, 0);
    if (!IsWindow(hwnd)) return FALSE;
    SetWindowPos(hwnd, 0, 0, 0, 0, 0, flags | SWP_SHOWWINDOW | (activate ? 0 : SWP_NOACTIVATE));
  } else if (activate) {
    SetActiveWindow(hwnd);
  }
  return was;
}

BOOL IsWindowVisible(HWND hwnd) { return IsVisibleChain(hwnd); }

BOOL EnableWindow(HWND hwnd, BOOL enable) {
  Window* w = FindWindowRecord(hwnd);
  if (!w) return FALSE;
  bool wasDisabled = (w->style & WS_DISABLED) != 0;
  // Nothing changes, so no WM_ENABLE is sent. The result is the earlier disabled state, not
  // success.
  if (wasDisabled == !enable) return wasDisabled;
  if (enable)
    w->style &= ~WS_DISABLED;
  else
    w->style |= WS_DISABLED;
  if (!enable) OnWindowDisabled(hwnd);
  SendMessage(hwnd, WM_ENABLE, enable ? TRUE : FALSE, 0);
  return wasDisabled;
}

BOOL IsWindowEnabled(HWND hwnd) {
  Window* w = FindWindowRecord(hwnd);
  return w && !(w->style & WS_DISABLED);
}
