// Window text, extra bytes, window words and longs, class data.
#include "platform/kernel.h"
#include "platform/user/input.h"
#include "platform/user/internal.h"
#include "platform/user/message_queue.h"
#include "platform/user/painting.h"
#include "platform/user/rects.h"
#include "platform/user/window_manager.h"

using namespace user;

// Text travels by message, so a window procedure can keep or supply it in its own way. Null is
// sent as an empty string.
void SetWindowText(HWND hwnd, LPCSTR text) { SendMessage(hwnd, WM_SETTEXT, 0, PlatformPointerParam(text ? text : "")); }

int GetWindowText(HWND hwnd, LPSTR buffer, int size) {
  if (!buffer || size <= 0) return 0;
  // Terminated first, so the caller reads an empty string if the window procedure writes nothing.
  buffer[0] = 0;
  return (int)SendMessage(hwnd, WM_GETTEXT, (WPARAM)size, PlatformPointerParam(buffer));
}

int GetWindowTextLength(HWND hwnd) { return (int)SendMessage(hwnd, WM_GETTEXTLENGTH, 0, 0); }

static bool ExtraRange(const std::vector<BYTE>& bytes, int offset, int width) {
  // The sign is tested before the cast to size_t. With 4 bytes and width 4, offset 0 fits and
  // offset 1 does not.
  return offset >= 0 && (size_t)offset + width <= bytes.size();
}

static DWORD ReadBytes(const std::vector<BYTE>& bytes, int offset, int width) {
  DWORD value = 0;
  // Lowest byte first, the reverse of WriteBytes: the bytes 34 12 (hex) read as 0x1234.
  for (int i = width - 1; i >= 0; --i) value = (value << 8) | bytes[offset + i];
  return value;
}

static void WriteBytes(std::vector<BYTE>& bytes, int offset, int width, DWORD value) {
  for (int i = 0; i < width; ++i) bytes[offset + i] = (BYTE)(value >> (8 * i));
}

// Offsets from 0 up address the window's extra bytes; negative ones name fields of the record. An
// unknown window or offset gives 0, which looks the same as a stored 0.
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
  // Read before the write, since the previous value is the result.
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
  // Other negative offsets fall back to the word fields, so GWW_ID works here too.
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
    // Just stores the bits: no message is sent and nothing is repainted, unlike ShowWindow or
    // EnableWindow.
    w->style = (DWORD)value;
  } else if (offset == GWL_EXSTYLE) {
    w->exStyle = (DWORD)value;
  } else if (offset == GWL_WNDPROC) {
    // A value that yields no procedure leaves the current one in place. The returned old value
    // lets a subclassing caller get back to the earlier procedure.
    if (WNDPROC proc = LongToProc(value)) w->proc = proc;
  }
  return old;
}

WORD GetClassWord(HWND hwnd, int offset) {
  Window* w = FindWindowRecord(hwnd);
  // Class data is limited to the extra bytes; a negative offset fails the range test and gives 0.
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
