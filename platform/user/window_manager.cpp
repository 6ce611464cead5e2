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

HWND DesktopHandle() {
  static HWND desktop = 0;
  if (desktop && FindWindowRecord(desktop)) return desktop;
  EnsureSystemClasses();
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
  if ((style & WS_CHILD) && !parentWindow) return 0;
  if (x == CW_USEDEFAULT) x = y = 40;
  if (width == CW_USEDEFAULT) width = 400, height = 300;
  Window* w = CreateWindowRecord();
  if (!w) return 0;
  HWND hwnd = w->handle;
  w->windowClass = windowClass;
  w->proc = windowClass->proc;
  w->style = style & ~WS_VISIBLE;
  w->exStyle = exStyle;
  w->instance = instance;
  w->extra.assign(windowClass->wndExtra, 0);
  w->rect = MakeRect(x, y, x + width, y + height);
  if (parentWindow) {
    w->parent = parent;
    w->id = menu;
    w->look3d = parentWindow->look3d;
    parentWindow->children.push_back(hwnd);
  } else {
    w->owner = TopLevelOf(parent);
    TopLevelWindows().insert(TopLevelWindows().begin(), hwnd);
  }
  CREATESTRUCT create{param, instance, menu, parent, height, width, y, x, (LONG)style, windowName,
                      className, exStyle};
  LPARAM createParam = PlatformPointerParam(&create);
  if (!SendMessage(hwnd, WM_NCCREATE, 0, createParam) || SendMessage(hwnd, WM_CREATE, 0, createParam) == -1) {
    DestroyWindow(hwnd);
    return 0;
  }
  if (!FindWindowRecord(hwnd)) return 0;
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

static void InvalidateWhereWindowWas(const Window& w, const RECT& screen) {
  if (w.parent) {
    Window* parent = FindWindowRecord(w.parent);
    if (parent) {
      RECT client = ClientScreenRect(*parent);
      RECT local = Offset(screen, -client.left, -client.top);
      InvalidateClient(w.parent, &local, true);
    }
  } else {
    InvalidateScreenArea(screen);
  }
}

BOOL DestroyWindow(HWND hwnd) {
  Window* w = FindWindowRecord(hwnd);
  if (!w || hwnd == DesktopHandle()) return FALSE;
  if (w->destroying) return TRUE;
  w->destroying = true;
  std::vector<HWND> owned;
  for (HWND top : TopLevelWindows())
    if (Window* t = FindWindowRecord(top); t && t->owner == hwnd) owned.push_back(top);
  for (HWND o : owned) DestroyWindow(o);
  if (IsVisibleChain(hwnd)) InvalidateWhereWindowWas(*w, WindowScreenRect(*w));
  w->style &= ~WS_VISIBLE;
  OnWindowGone(hwnd);
  SendMessage(hwnd, WM_DESTROY, 0, 0);
  if ((w = FindWindowRecord(hwnd)) == nullptr) return TRUE;
  std::vector<HWND> children = w->children;
  for (HWND child : children) DestroyWindow(child);
  SendMessage(hwnd, WM_NCDESTROY, 0, 0);
  KillTimersOf(hwnd);
  RemoveMessagesOf(hwnd);
  if ((w = FindWindowRecord(hwnd)) == nullptr) return TRUE;
  if (Window* parent = FindWindowRecord(w->parent)) {
    auto& list = parent->children;
    list.erase(std::remove(list.begin(), list.end(), hwnd), list.end());
  }
  ForgetWindowRecord(hwnd);
  return TRUE;
}

BOOL IsWindow(HWND hwnd) { return FindWindowRecord(hwnd) != nullptr; }

HWND GetParent(HWND hwnd) {
  Window* w = FindWindowRecord(hwnd);
  if (!w) return 0;
  return w->parent ? w->parent : w->owner;
}

HWND SetParent(HWND child, HWND newParent) {
  Window* w = FindWindowRecord(child);
  Window* p = FindWindowRecord(newParent);
  if (!w || !p || !w->parent) return 0;
  HWND old = w->parent;
  if (Window* o = FindWindowRecord(old)) {
    auto& list = o->children;
    list.erase(std::remove(list.begin(), list.end(), child), list.end());
  }
  w->parent = newParent;
  p->children.insert(p->children.begin(), child);
  InvalidateClient(old, nullptr, true);
  InvalidateClient(child, nullptr, true);
  return old;
}

static std::vector<HWND>* SiblingList(Window* w) {
  if (!w->parent) return &TopLevelWindows();
  Window* p = FindWindowRecord(w->parent);
  return p ? &p->children : nullptr;
}

HWND GetWindow(HWND hwnd, UINT relation) {
  Window* w = FindWindowRecord(hwnd);
  if (!w) return 0;
  if (relation == GW_CHILD) return w->children.empty() ? 0 : w->children.front();
  if (relation == GW_OWNER) return w->owner;
  std::vector<HWND>* list = SiblingList(w);
  if (!list || list->empty()) return 0;
  auto it = std::find(list->begin(), list->end(), hwnd);
  switch (relation) {
    case GW_HWNDFIRST: return list->front();
    case GW_HWNDLAST: return list->back();
    case GW_HWNDNEXT: return (it == list->end() || it + 1 == list->end()) ? 0 : *(it + 1);
    case GW_HWNDPREV: return (it == list->end() || it == list->begin()) ? 0 : *(it - 1);
  }
  return 0;
}

BOOL IsChild(HWND parent, HWND hwnd) {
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

void GetWindowRect(HWND hwnd, LPRECT rect) {
  Window* w = FindWindowRecord(hwnd);
  if (w && rect) *rect = WindowScreenRect(*w);
}

void GetClientRect(HWND hwnd, LPRECT rect) {
  Window* w = FindWindowRecord(hwnd);
  if (!w || !rect) return;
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

static HWND DeepestChildAt(HWND hwnd, int16_t x, int16_t y) {
  for (;;) {
    Window* w = FindWindowRecord(hwnd);
    if (!Contains(ClientScreenRect(*w), x, y)) return hwnd;
    HWND found = 0;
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

HWND WindowFromPoint(POINT point) {
  for (HWND top : TopLevelWindows()) {
    Window* w = FindWindowRecord(top);
    if ((w->style & WS_VISIBLE) && Contains(w->rect, point.x, point.y)) return DeepestChildAt(top, point.x, point.y);
  }
  return 0;
}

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

static bool MoveInZOrder(Window* w, HWND insertAfter) {
  std::vector<HWND>* list = SiblingList(w);
  if (!list) return false;
  std::vector<HWND> before = *list;
  list->erase(std::remove(list->begin(), list->end(), w->handle), list->end());
  if (insertAfter == HWND_TOP) {
    list->insert(list->begin(), w->handle);
  } else if (insertAfter == HWND_BOTTOM) {
    list->push_back(w->handle);
  } else {
    auto it = std::find(list->begin(), list->end(), insertAfter);
    list->insert(it == list->end() ? list->begin() : it + 1, w->handle);
  }
  return before != *list;
}

BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int16_t x, int16_t y, int16_t width, int16_t height, UINT flags) {
  Window* w = FindWindowRecord(hwnd);
  if (!w || hwnd == DesktopHandle()) return FALSE;
  bool wasVisible = IsVisibleChain(hwnd);
  RECT oldScreen = WindowScreenRect(*w);
  RECT oldRect = w->rect;
  RECT r = w->rect;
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
    if (wasVisible) InvalidateWhereWindowWas(*w, oldScreen);
    if (isVisible) {
      InvalidateFrame(hwnd);
      InvalidateClient(hwnd, nullptr, true);
    }
  }
  if (wasVisible && !isVisible) OnWindowHidden(hwnd);
  if (moved) SendMessage(hwnd, WM_MOVE, 0, MAKELONG(r.left, r.top));
  if (sized) {
    RECT client;
    GetClientRect(hwnd, &client);
    SendMessage(hwnd, WM_SIZE, SIZE_RESTORED, MAKELONG(client.right, client.bottom));
  }
  if (!w->parent && (flags & SWP_SHOWWINDOW) && !(flags & SWP_NOACTIVATE) && IsWindow(hwnd)) SetActiveWindow(hwnd);
  return TRUE;
}

void MoveWindow(HWND hwnd, int16_t x, int16_t y, int16_t width, int16_t height, BOOL repaint) {
  SetWindowPos(hwnd, 0, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0 : SWP_NOREDRAW));
}

BOOL BringWindowToTop(HWND hwnd) { return SetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE); }

void AdjustWindowRectEx(LPRECT rect, DWORD style, BOOL menu, DWORD exStyle) {
  if (!rect) return;
  Window probe;
  probe.style = style;
  probe.exStyle = exStyle;
  RECT in = NonClientInsets(probe);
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
    SendMessage(hwnd, WM_SHOWWINDOW, FALSE, 0);
    SetWindowPos(hwnd, 0, 0, 0, 0, 0, flags | SWP_NOACTIVATE | SWP_HIDEWINDOW);
    return TRUE;
  }
  bool activate = !w->parent && command != SW_SHOWNA && command != SW_SHOWNOACTIVATE &&
                  command != SW_SHOWMINNOACTIVE;
  if (!was) {
    SendMessage(hwnd, WM_SHOWWINDOW, TRUE, 0);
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

void SetWindowText(HWND hwnd, LPCSTR text) { SendMessage(hwnd, WM_SETTEXT, 0, PlatformPointerParam(text ? text : "")); }

int GetWindowText(HWND hwnd, LPSTR buffer, int size) {
  if (!buffer || size <= 0) return 0;
  buffer[0] = 0;
  return (int)SendMessage(hwnd, WM_GETTEXT, (WPARAM)size, PlatformPointerParam(buffer));
}

int GetWindowTextLength(HWND hwnd) { return (int)SendMessage(hwnd, WM_GETTEXTLENGTH, 0, 0); }

static bool ExtraRange(const std::vector<BYTE>& bytes, int offset, int width) {
  return offset >= 0 && (size_t)offset + width <= bytes.size();
}

static DWORD ReadBytes(const std::vector<BYTE>& bytes, int offset, int width) {
  DWORD value = 0;
  for (int i = width - 1; i >= 0; --i) value = (value << 8) | bytes[offset + i];
  return value;
}

static void WriteBytes(std::vector<BYTE>& bytes, int offset, int width, DWORD value) {
  for (int i = 0; i < width; ++i) bytes[offset + i] = (BYTE)(value >> (8 * i));
}

WORD GetWindowWord(HWND hwnd, int offset) {
  Window* w = FindWindowRecord(hwnd);
  if (!w) return 0;
  if (offset >= 0) return ExtraRange(w->extra, offset, 2) ? (WORD)ReadBytes(w->extra, offset, 2) : 0;
  switch (offset) {
    case GWW_ID: return w->id;
    case GWW_HINSTANCE: return w->instance;
    case GWW_HWNDPARENT: return GetParent(hwnd);
  }
  return 0;
}

WORD SetWindowWord(HWND hwnd, int offset, WORD value) {
  Window* w = FindWindowRecord(hwnd);
  if (!w) return 0;
  WORD old = GetWindowWord(hwnd, offset);
  if (offset >= 0) {
    if (!ExtraRange(w->extra, offset, 2)) return 0;
    WriteBytes(w->extra, offset, 2, value);
  } else if (offset == GWW_ID) {
    w->id = value;
  } else if (offset == GWW_HINSTANCE) {
    w->instance = value;
  }
  return old;
}

LONG GetWindowLong(HWND hwnd, int offset) {
  Window* w = FindWindowRecord(hwnd);
  if (!w) return 0;
  if (offset >= 0) return ExtraRange(w->extra, offset, 4) ? (LONG)ReadBytes(w->extra, offset, 4) : 0;
  switch (offset) {
    case GWL_STYLE: return (LONG)w->style;
    case GWL_EXSTYLE: return (LONG)w->exStyle;
    case GWL_WNDPROC: return ProcToLong(w->proc);
  }
  return GetWindowWord(hwnd, offset);
}

LONG SetWindowLong(HWND hwnd, int offset, LONG value) {
  Window* w = FindWindowRecord(hwnd);
  if (!w) return 0;
  LONG old = GetWindowLong(hwnd, offset);
  if (offset >= 0) {
    if (!ExtraRange(w->extra, offset, 4)) return 0;
    WriteBytes(w->extra, offset, 4, (DWORD)value);
  } else if (offset == GWL_STYLE) {
    w->style = (DWORD)value;
  } else if (offset == GWL_EXSTYLE) {
    w->exStyle = (DWORD)value;
  } else if (offset == GWL_WNDPROC) {
    if (WNDPROC proc = LongToProc(value)) w->proc = proc;
  }
  return old;
}

WORD GetClassWord(HWND hwnd, int offset) {
  Window* w = FindWindowRecord(hwnd);
  if (!w || !ExtraRange(w->windowClass->classExtra, offset, 2)) return 0;
  return (WORD)ReadBytes(w->windowClass->classExtra, offset, 2);
}

LONG GetClassLong(HWND hwnd, int offset) {
  Window* w = FindWindowRecord(hwnd);
  if (!w || !ExtraRange(w->windowClass->classExtra, offset, 4)) return 0;
  return (LONG)ReadBytes(w->windowClass->classExtra, offset, 4);
}

LRESULT CallWindowProc(WNDPROC proc, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  return proc ? proc(hwnd, message, wParam, lParam) : 0;
}
