// The dialog manager: modal dialogs from templates, their keyboard interface
// and the helpers for their controls.
#ifndef PACKLY_PLATFORM_USER_DIALOGS_H
#define PACKLY_PLATFORM_USER_DIALOGS_H

#include "platform/user/constants.h"
#include "platform/win16.h"

// The template is a locked global block (GlobalLock) holding a Win16 dialog
// template. Returns the EndDialog result, or -1 when the dialog cannot be made
// (bad template, a control class unknown, no display).
int DialogBoxIndirect(HINSTANCE instance, HGLOBAL dialogTemplate, HWND owner, DLGPROC dialogProc);
int DialogBoxIndirectParam(HINSTANCE instance, HGLOBAL dialogTemplate, HWND owner, DLGPROC dialogProc,
                           LPARAM initParam);
// The same from template bytes in memory.
int PlatformDialogBoxFromBytes(HINSTANCE instance, const BYTE* bytes, size_t size, HWND owner,
                               DLGPROC dialogProc, LPARAM initParam);
// Takes effect when the dialog's modal loop next checks.
void EndDialog(HWND dialog, int result);
LRESULT DefDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
BOOL IsDialogMessage(HWND dialog, MSG* msg);

HWND GetDlgItem(HWND dialog, int id);
void SetDlgItemText(HWND dialog, int id, LPCSTR text);
int GetDlgItemText(HWND dialog, int id, LPSTR buffer, int size);
void SetDlgItemInt(HWND dialog, int id, UINT value, BOOL isSigned);
UINT GetDlgItemInt(HWND dialog, int id, BOOL* translated, BOOL isSigned);
LRESULT SendDlgItemMessage(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam);
void CheckDlgButton(HWND dialog, int id, UINT check);
UINT IsDlgButtonChecked(HWND dialog, int id);
HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous);
HWND GetNextDlgGroupItem(HWND dialog, HWND control, BOOL previous);
void MapDialogRect(HWND dialog, LPRECT rect);
DWORD GetDialogBaseUnits(void);  // the system font's: cx low word, cy high word

#endif
