// The application's message queue: sending, posting, retrieving, translating
// and dispatching messages, and how pointers travel in a 32-bit lParam.
//
// Retrieval order (as Windows 3.x): posted messages, then input from the
// display, then WM_PAINT for a window with an invalid area, then WM_TIMER for a
// due timer. Paint and timer messages are made when asked for, never queued.
#ifndef PACKLY_PLATFORM_USER_MESSAGE_QUEUE_H
#define PACKLY_PLATFORM_USER_MESSAGE_QUEUE_H

#include "platform/user/constants.h"
#include "platform/win16.h"

LRESULT SendMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
BOOL PostMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
void PostQuitMessage(int exitCode);
// hwnd filters for that window and its descendants; first..last 0..0 is every
// message. PM_REMOVE takes the message off the queue (paint messages stay
// until the window is validated).
BOOL PeekMessage(MSG* msg, HWND hwnd, UINT first, UINT last, UINT flags);
// Waits for a message; FALSE for WM_QUIT.
BOOL GetMessage(MSG* msg, HWND hwnd, UINT first, UINT last);
BOOL WaitMessage(void);
// WM_KEYDOWN / WM_SYSKEYDOWN of a key that gives a character post WM_CHAR /
// WM_SYSCHAR with the key's lParam (bit 31 clear). TRUE when one was posted.
BOOL TranslateMessage(const MSG* msg);
LRESULT DispatchMessage(const MSG* msg);
DWORD GetMessagePos(void);   // screen point of the last message retrieved
LONG GetMessageTime(void);
DWORD GetTickCount(void);    // the display's clock
DWORD GetCurrentTime(void);
BOOL InSendMessage(void);

// A pointer in lParam: the layer hands out a number for it. It stays valid
// for the next 4,096 pointers handed out, which outlasts any message.
LPARAM PlatformPointerParam(const void* pointer);
void* PlatformParamPointer(LPARAM param);

#endif
