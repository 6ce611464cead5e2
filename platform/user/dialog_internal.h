// Internal: what the dialog manager keeps for a dialog window.
#ifndef PACKLY_PLATFORM_USER_DIALOG_INTERNAL_H
#define PACKLY_PLATFORM_USER_DIALOG_INTERNAL_H

#include "platform/user/internal.h"
#include "platform/user/window_store.h"

namespace user {

struct DialogData : WindowExtension {
  DLGPROC proc = nullptr;
  HFONT font = 0;
  int cxChar = 0;  // base units of the dialog's font
  int cyChar = 0;
  WORD defId = 0;
  HWND savedFocus = 0;
  ModalFrame* frame = nullptr;
};

DialogData* DialogOf(HWND hwnd);
// Moves the focus as the dialog manager does: an edit control gets its text selected.
void DialogSetFocus(HWND control);
// Makes a dialog window with `d` attached (owned by it from then on).
HWND PlatformCreateDialogShell(const char* className, DWORD style, DWORD exStyle, int x, int y, int width,
                               int height, const char* caption, HWND owner, DialogData* d, HINSTANCE instance = 0);
// Base units of a font: average width of the 52 letters, and the cell height.
void FontBaseUnits(HFONT font, int* cxChar, int* cyChar);
// The internal "click yourself" message of buttons.
#define UM_BUTTONCLICK 0x03F0
// Sent to the focus window while a loop waits on a real display: an edit
// control blinks its caret.
#define UM_CARETBLINK 0x03F1

}  // namespace user

#endif
