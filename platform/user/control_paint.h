// Internal: drawing helpers shared by the controls.
#ifndef PACKLY_PLATFORM_USER_CONTROL_PAINT_H
#define PACKLY_PLATFORM_USER_CONTROL_PAINT_H

#include "platform/gdi.h"
#include "platform/win16.h"

namespace user {

// Asks the parent for the control's colours (WM_CTLCOLOR) and returns its brush.
HBRUSH ControlBrush(HWND control, HDC hdc, int ctlColorType);
// The font a control was given with WM_SETFONT, or the system font.
HFONT ControlFont(HFONT font);
void FillSys(HDC hdc, const RECT& r, int colorIndex);
void FrameSys(HDC hdc, const RECT& r, int colorIndex);
// One-pixel edge: top and left in one system colour, bottom and right in another.
void EdgeSys(HDC hdc, const RECT& r, int topLeft, int bottomRight);
RECT InsetRect(const RECT& r, int by);

}  // namespace user

#endif
