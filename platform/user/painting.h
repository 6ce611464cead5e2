// Invalidation and painting: update areas, BeginPaint/EndPaint, window DCs.
// Invalidating marks; the painting happens when WM_PAINT is retrieved and
// dispatched (or at once by UpdateWindow).
#ifndef PACKLY_PLATFORM_USER_PAINTING_H
#define PACKLY_PLATFORM_USER_PAINTING_H

#include "platform/win16.h"

struct PAINTSTRUCT {
  HDC hdc;
  BOOL fErase;  // the window procedure must erase the background itself
  RECT rcPaint;
  BOOL fRestore;
  BOOL fIncUpdate;
  BYTE rgbReserved[16];
};
typedef PAINTSTRUCT* LPPAINTSTRUCT;

// rect in client coordinates, or null for the whole client area. hwnd 0: every window.
void InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase);
void ValidateRect(HWND hwnd, const RECT* rect);
BOOL GetUpdateRect(HWND hwnd, LPRECT rect, BOOL erase);
void UpdateWindow(HWND hwnd);
HDC BeginPaint(HWND hwnd, PAINTSTRUCT* paint);
void EndPaint(HWND hwnd, const PAINTSTRUCT* paint);
HDC GetDC(HWND hwnd);        // client area; hwnd 0: the screen
HDC GetWindowDC(HWND hwnd);  // whole window, non-client area included
int ReleaseDC(HWND hwnd, HDC hdc);

#endif
