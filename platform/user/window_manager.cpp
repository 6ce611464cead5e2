// Window creation and destruction, the desktop, and the window tree.
#include "platform/user/window_manager.h"

#include <algorithm>

#include "platform/kernel.h"
#include "platform/user/input.h"
#include "platform/user/internal.h"
#include "platform/user/message_queue.h"
#include "platform/user/painting.h"
#include "platform/user/rects.h"

using namespace user;

namespace user {

static LRESULT CALLBACK DesktopProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProc(hwnd, message, wParam, lParam);
}

static void EnsureSystemClasses() {
  static bool done = false;
  // Both ways of making a window, DesktopHandle and CreateWindowEx, come through here, so the
  // classes exist before the first lookup.
  if (done) return;
  done = true;
  WindowClass desktop;
  desktop.name = "#32769";
  desktop.proc = DesktopProc;
  desktop.background = (HBRUSH)(1 + 1);  // COLOR_BACKGROUND + 1
  RegisterSystemClass(desktop);
  RegisterDialogClass();
  RegisterControlClasses();
}

// Creates the desktop on first use, and again if its record has gone.
HWND DesktopHandle() {
  static HWND desktop = 0;
  if (desktop && FindWindowRecord(desktop)) return desktop;
  EnsureSystemClasses();
  // The record is filled in by hand because CreateWindowEx itself calls DesktopHandle. The desktop
  // thus gets no creation messages and is not put into the list of top-level windows.
  Window* w = CreateWindowRecord();
  w->windowClass = FindWindowClass("#32769", 0);
  w->proc = w->windowClass->proc;
  w->style = WS_VISIBLE | WS_CLIPCHILDREN;
  w->rect = ScreenRect();
  desktop = w->handle;
  InvalidateClient(desktop, nullptr, true);
  return desktop;
}

}  // namespace user


HWND CreateWindowEx(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int16_t x, int16_t y,
                    int16_t width, int16_t height, HWND parent, HMENU menu, HINSTANCE instance, void* param) {
  EnsureSystemClasses();
  DesktopHandle();
  auto windowClass = FindWindowClass(className, instance);
  if (!windowClass) return 0;
  Window* parentWindow = (style & WS_CHILD) ? FindWindowRecord(parent) : nullptr;
  // Refused before a record exists, so there is nothing to undo.
  if ((style & WS_CHILD) && !parentWindow) return 0;
  // Windows cascades default windows from the desktop's corner; one fixed
  // place and size is enough for a program that makes a single main window.
  if (x == CW_USEDEFAULT) x = y = 40;
  if (width == CW_USEDEFAULT) width = 400, height = 300;
  Window* w = CreateWindowRecord();
  if (!w) return 0;
  HWND hwnd = w->handle;
  w->windowClass = windowClass;
  w->proc = windowClass->proc;
  // Held back so that ShowWindow at the end sees a hidden window and goes through WM_SHOWWINDOW
  // and the activation.
  w->style = style & ~WS_VISIBLE;
  w->exStyle = exStyle;
  w->instance = instance;
  w->extra.assign(windowClass->wndExtra, 0);
  w->rect = MakeRect(x, y, x + width, y + height);
  if (parentWindow) {
    w->parent = parent;
    // For a child window the menu argument carries the control id.
    w->id = menu;
    w->look3d = parentWindow->look3d;
    // Children are added at the bottom of the stacking order, so of two overlapping siblings the
    // one created first lies on top. A new top-level window goes to the front instead.
    parentWindow->children.push_back(hwnd);
  } else {
    w->owner = TopLevelOf(parent);
    TopLevelWindows().insert(TopLevelWindows().begin(), hwnd);
  }
  // Holds the style as requested, WS_VISIBLE included. It is a local, so a window procedure must
  // copy whatever it wants to keep.
  CREATESTRUCT create{param, instance, menu, parent, height, width, y, x, (LONG)style, windowName,
                      className, exStyle};
  LPARAM createParam = PlatformPointerParam(&create);
  // WM_CREATE is sent only if WM_NCCREATE returned nonzero. A refusal by either destroys the
  // half-made window and the caller gets 0.
  if (!SendMessage(hwnd, WM_NCCREATE, 0, createParam) || SendMessage(hwnd, WM_CREATE, 0, createParam) == -1) {
    DestroyWindow(hwnd);
    return 0;
  }
  // The procedure may have destroyed the window during creation while still reporting success.
  if (!FindWindowRecord(hwnd)) return 0;
  SyncHostWindow(hwnd);
  RECT client;
  GetClientRect(hwnd, &client);
  SendMessage(hwnd, WM_SIZE, SIZE_RESTORED, MAKELONG(client.right, client.bottom));
  SendMessage(hwnd, WM_MOVE, 0, MAKELONG(x, y));
  if ((style & WS_VISIBLE) && FindWindowRecord(hwnd)) ShowWindow(hwnd, SW_SHOW);
  return hwnd;
}

HWND CreateWindow(LPCSTR className, LPCSTR windowName, DWORD style, int16_t x, int16_t y, int16_t width,
                  int16_t height, HWND parent, HMENU menu, HINSTANCE instance, void* param) {
  return CreateWindowEx(0, className, windowName, style, x, y, width, height, parent, menu, instance, param);
}

// Destroys owned windows first, then sends WM_DESTROY, then destroys the children, then sends
// WM_NCDESTROY. A parent's WM_DESTROY handler can thus still reach its children.
BOOL DestroyWindow(HWND hwnd) {
  Window* w = FindWindowRecord(hwnd);
  if (!w || hwnd == DesktopHandle()) return FALSE;
  // Ends the recursion when a handler calls DestroyWindow on the window already going away.
  if (w->destroying) return TRUE;
  w->destroying = true;
  // Collected before destroying, as the list of top-level windows may change while they go.
  std::vector<HWND> owned;
  for (HWND top : TopLevelWindows())
    if (Window* t = FindWindowRecord(top); t && t->owner == hwnd) owned.push_back(top);
  for (HWND o : owned) DestroyWindow(o);
  // Must come before the visible bit is cleared, or the window would count as hidden and its area
  // would not be repainted.
  if (IsVisibleChain(hwnd)) InvalidateVacated(*w, WindowScreenRect(*w));
  w->style &= ~WS_VISIBLE;
  OnWindowGone(hwnd);
  SendMessage(hwnd, WM_DESTROY, 0, 0);
  // A handler may have removed the record, so w is looked up afresh after the messages.
  if ((w = FindWindowRecord(hwnd)) == nullptr) return TRUE;
  // A copy, because each destroyed child erases itself from the original list.
  std::vector<HWND> children = w->children;
  for (HWND child : children) DestroyWindow(child);
  SendMessage(hwnd, WM_NCDESTROY, 0, 0);
  // Done after the last message, so timers and messages created by the handlers are cleared too.
  KillTimersOf(hwnd);
  RemoveMessagesOf(hwnd);
  if ((w = FindWindowRecord(hwnd)) == nullptr) return TRUE;
  if (Window* parent = FindWindowRecord(w->parent)) {
    auto& list = parent->children;
    list.erase(std::remove(list.begin(), list.end(), hwnd), list.end());
  }
  ForgetHostWindow(hwnd);
  ForgetWindowRecord(hwnd);
  return TRUE;
}

BOOL IsWindow(HWND hwnd) { return FindWindowRecord(hwnd) != nullptr; }

HWND GetParent(HWND hwnd) {
  Window* w = FindWindowRecord(hwnd);
  if (!w) return 0;
  // A top-level window has no parent and reports its owner instead.
  return w->parent ? w->parent : w->owner;
}

HWND SetParent(HWND child, HWND newParent) {
  Window* w = FindWindowRecord(child);
  Window* p = FindWindowRecord(newParent);
  // Limited to windows that already have a parent; a top-level window is refused with 0.
  if (!w || !p || !w->parent) return 0;
  HWND old = w->parent;
  if (Window* o = FindWindowRecord(old)) {
    auto& list = o->children;
    list.erase(std::remove(list.begin(), list.end(), child), list.end());
  }
  w->parent = newParent;
  // The child goes to the top among its new siblings. Its rect is unchanged, so it keeps the same
  // offset in the new parent.
  p->children.insert(p->children.begin(), child);
  InvalidateClient(old, nullptr, true);
  InvalidateClient(child, nullptr, true);
  return old;
}

HWND GetWindow(HWND hwnd, UINT relation) {
  Window* w = FindWindowRecord(hwnd);
  if (!w) return 0;
  if (relation == GW_CHILD) return w->children.empty() ? 0 : w->children.front();
  if (relation == GW_OWNER) return w->owner;
  std::vector<HWND>* list = SiblingsOf(w);
  if (!list || list->empty()) return 0;
  auto it = std::find(list->begin(), list->end(), hwnd);
  switch (relation) {
    case GW_HWNDFIRST: return list->front();
    case GW_HWNDLAST: return list->back();
    // Next runs towards the bottom of the stacking order, and both ends give 0 instead of wrapping
    // round.
    case GW_HWNDNEXT: return (it == list->end() || it + 1 == list->end()) ? 0 : *(it + 1);
    case GW_HWNDPREV: return (it == list->end() || it == list->begin()) ? 0 : *(it - 1);
  }
  return 0;
}

BOOL IsChild(HWND parent, HWND hwnd) {
  // Climbs through parents and not owners, so an owned popup is not a child, nor is a window a
  // child of itself.
  for (Window* w = FindWindowRecord(hwnd); w && w->parent; w = FindWindowRecord(w->parent))
    if (w->parent == parent) return TRUE;
  return FALSE;
}

HWND GetDesktopWindow(void) { return DesktopHandle(); }

HWND GetTopWindow(HWND parent) {
  if (!parent || parent == DesktopHandle()) return TopLevelWindows().empty() ? 0 : TopLevelWindows().front();
  return GetWindow(parent, GW_CHILD);
}

HWND FindWindow(LPCSTR className, LPCSTR windowName) {
  // Searches from the top of the stacking order. A null argument matches everything; the class
  // name ignores case, the window text must match exactly.
  for (HWND top : TopLevelWindows()) {
    Window* w = FindWindowRecord(top);
    if (className && lstrcmpi(w->windowClass->name.c_str(), className) != 0) continue;
    if (windowName && w->text != windowName) continue;
    return top;
  }
  return 0;
}

int GetDlgCtrlID(HWND hwnd) {
  Window* w = FindWindowRecord(hwnd);
  return w ? w->id : 0;
}
