// Internal: the windows and classes the layer keeps, looked up by handle.
#ifndef PACKLY_PLATFORM_USER_WINDOW_STORE_H
#define PACKLY_PLATFORM_USER_WINDOW_STORE_H

#include <memory>
#include <string>
#include <vector>

#include "platform/user/window_manager.h"
#include "platform/win16.h"

namespace user {

struct WindowClass {
  std::string name;
  UINT style = 0;
  WNDPROC proc = nullptr;
  int wndExtra = 0;
  std::vector<BYTE> classExtra;
  HINSTANCE instance = 0;
  HICON icon = 0;
  HCURSOR cursor = 0;
  HBRUSH background = 0;
  bool system = false;
};

// What a control or dialog keeps besides the window itself.
struct WindowExtension {
  virtual ~WindowExtension() = default;
};

struct Window {
  HWND handle = 0;
  HWND parent = 0;  // child windows only
  HWND owner = 0;   // top-level windows only
  std::vector<HWND> children;  // z-order, top first
  std::shared_ptr<WindowClass> windowClass;
  WNDPROC proc = nullptr;
  DWORD style = 0;
  DWORD exStyle = 0;
  RECT rect{};  // screen coordinates for top-level windows, else the parent's client coordinates
  std::string text;
  WORD id = 0;
  HINSTANCE instance = 0;
  std::vector<BYTE> extra;
  bool hasUpdate = false;
  RECT update{};  // client coordinates
  bool erase = false;
  bool frameDirty = false;
  bool activeLook = false;
  bool destroying = false;
  bool look3d = false;  // the window draws in the 3-D style
  std::unique_ptr<WindowExtension> extension;
};

Window* FindWindowRecord(HWND hwnd);
Window* CreateWindowRecord();
void ForgetWindowRecord(HWND hwnd);
std::vector<HWND>& TopLevelWindows();  // z-order, top first
HWND DesktopHandle();
std::vector<HWND>* SiblingsOf(Window* w);  // the list a window is in: its parent's children or the top level
std::vector<HWND> AllWindowHandles();

std::shared_ptr<WindowClass> FindWindowClass(const char* name, HINSTANCE instance);
void RegisterSystemClass(const WindowClass& windowClass);
void ForgetProgramClasses();

// Non-client insets of a window from its style: left, top, right, bottom.
RECT NonClientInsets(const Window& window);
RECT WindowScreenRect(const Window& window);
RECT ClientScreenRect(const Window& window);
// The visible part of the client area: cut by every ancestor's client area.
RECT VisibleClientScreenRect(const Window& window);
HWND TopLevelOf(HWND hwnd);
bool IsVisibleChain(HWND hwnd);

LONG ProcToLong(WNDPROC proc);
WNDPROC LongToProc(LONG value);

template <typename T>
T* ExtensionOf(HWND hwnd) {
  Window* w = FindWindowRecord(hwnd);
  return w ? dynamic_cast<T*>(w->extension.get()) : nullptr;
}

}  // namespace user

#endif
