// Win16 window classes and windows: registration, creation and destruction,
// the window tree, geometry, visibility, enabling, text and window data.
#ifndef PACKLY_PLATFORM_USER_WINDOW_MANAGER_H
#define PACKLY_PLATFORM_USER_WINDOW_MANAGER_H

#include "platform/user/constants.h"
#include "platform/win16.h"

typedef WORD ATOM;

struct WNDCLASS {
  UINT style;
  WNDPROC lpfnWndProc;
  int16_t cbClsExtra;
  int16_t cbWndExtra;
  HINSTANCE hInstance;
  HICON hIcon;
  HCURSOR hCursor;
  HBRUSH hbrBackground;  // a brush, or a system colour index + 1
  LPCSTR lpszMenuName;
  LPCSTR lpszClassName;
};
typedef WNDCLASS* LPWNDCLASS;

// lParam of WM_NCCREATE and WM_CREATE points (through PlatformParamPointer) to this.
struct CREATESTRUCT {
  void* lpCreateParams;
  HINSTANCE hInstance;
  HMENU hMenu;
  HWND hwndParent;
  int16_t cy;
  int16_t cx;
  int16_t y;
  int16_t x;
  LONG style;
  LPCSTR lpszName;
  LPCSTR lpszClass;
  DWORD dwExStyle;
};

// Class names are compared without regard to case. Registering a name that
// the same instance (or the system) already has fails with 0.
ATOM RegisterClass(const WNDCLASS* windowClass);
BOOL UnregisterClass(LPCSTR className, HINSTANCE instance);
BOOL GetClassInfo(HINSTANCE instance, LPCSTR className, WNDCLASS* windowClass);
int GetClassName(HWND hwnd, LPSTR buffer, int size);

// For WS_CHILD windows `menu` is the control id; for others the parent is the owner.
HWND CreateWindow(LPCSTR className, LPCSTR windowName, DWORD style, int16_t x, int16_t y, int16_t width,
                  int16_t height, HWND parent, HMENU menu, HINSTANCE instance, void* param);
HWND CreateWindowEx(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int16_t x, int16_t y,
                    int16_t width, int16_t height, HWND parent, HMENU menu, HINSTANCE instance, void* param);
BOOL DestroyWindow(HWND hwnd);
BOOL IsWindow(HWND hwnd);
LRESULT DefWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// Tree. GetParent gives the parent of a child window and the owner of any other.
HWND GetParent(HWND hwnd);
HWND SetParent(HWND child, HWND newParent);
HWND GetWindow(HWND hwnd, UINT relation);
BOOL IsChild(HWND parent, HWND hwnd);
HWND GetDesktopWindow(void);
HWND GetTopWindow(HWND parent);
HWND FindWindow(LPCSTR className, LPCSTR windowName);
int GetDlgCtrlID(HWND hwnd);

// Geometry: window rectangles in screen coordinates, client rectangles from 0,0.
void GetWindowRect(HWND hwnd, LPRECT rect);
void GetClientRect(HWND hwnd, LPRECT rect);
void ClientToScreen(HWND hwnd, POINT* point);
void ScreenToClient(HWND hwnd, POINT* point);
HWND WindowFromPoint(POINT point);
HWND ChildWindowFromPoint(HWND parent, POINT point);  // point in the parent's client coordinates
BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int16_t x, int16_t y, int16_t width, int16_t height, UINT flags);
void MoveWindow(HWND hwnd, int16_t x, int16_t y, int16_t width, int16_t height, BOOL repaint);
BOOL BringWindowToTop(HWND hwnd);
void AdjustWindowRect(LPRECT rect, DWORD style, BOOL menu);
void AdjustWindowRectEx(LPRECT rect, DWORD style, BOOL menu, DWORD exStyle);
int GetSystemMetrics(int index);

// Visibility and enabling.
BOOL ShowWindow(HWND hwnd, int command);  // was it visible before
BOOL IsWindowVisible(HWND hwnd);          // it and all its ancestors
BOOL EnableWindow(HWND hwnd, BOOL enable);  // was it disabled before
BOOL IsWindowEnabled(HWND hwnd);

// Text.
void SetWindowText(HWND hwnd, LPCSTR text);
int GetWindowText(HWND hwnd, LPSTR buffer, int size);
int GetWindowTextLength(HWND hwnd);

// Window data: offsets >= 0 address the window's extra bytes; negative ones
// the GWW_ and GWL_ fields. A window procedure travels in a LONG as a number
// handed out by the layer.
WORD GetWindowWord(HWND hwnd, int offset);
WORD SetWindowWord(HWND hwnd, int offset, WORD value);
LONG GetWindowLong(HWND hwnd, int offset);
LONG SetWindowLong(HWND hwnd, int offset, LONG value);
WORD GetClassWord(HWND hwnd, int offset);
LONG GetClassLong(HWND hwnd, int offset);
LRESULT CallWindowProc(WNDPROC proc, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

#endif
