// Internal: the display's input events become messages when retrieved.
#ifndef PACKLY_PLATFORM_USER_INPUT_QUEUE_H
#define PACKLY_PLATFORM_USER_INPUT_QUEUE_H

#include "platform/win16.h"

namespace user {

bool TakeInputMessage(HWND filter, UINT first, UINT last, bool remove, MSG* msg);
bool InputPending();
bool AsyncKeyDown(WORD virtualKey);  // including input not yet read as messages
void ResetInputQueue();

// Key state: the physical state follows input events as they are read; the
// logical state (GetKeyState) follows the messages as they are retrieved.
void SetPhysicalKey(WORD virtualKey, bool down);
bool PhysicalKeyDown(WORD virtualKey);
void ApplyLogicalKey(WORD virtualKey, bool down);
void SetCursorPoint(int16_t x, int16_t y);

}  // namespace user

#endif
