// Windows 3.x USER over the layer's display: windows and their classes, the
// message queue, painting, input, timers, dialogs, controls and message boxes.
//
// Contents:
//   user/constants.h        messages, styles, keys, hit-test codes, results
//   user/window_manager.h   classes, windows, tree, geometry, text, window data
//   user/message_queue.h    Send/Post/Peek/Get/Translate/DispatchMessage
//   user/painting.h         InvalidateRect, BeginPaint/EndPaint, GetDC
//   user/input.h            focus, activation, capture, key state, cursors
//   user/timers.h           SetTimer/KillTimer
//   user/dialogs.h          DialogBoxIndirect, the dialog manager, control helpers
//   user/dialog_template.h  the Win16 dialog template parser
//   user/message_box.h      MessageBox
//   user/headless_driver.h  headless process mode and the test driver
//
// The built-in control classes are "BUTTON", "EDIT" and "STATIC"; the dialog
// class is "#32770". Controls draw in the flat Windows 3.1 look, or in the 3-D
// look when the 3-D control library is active or GetVersion reports 3.95.
#ifndef PACKLY_PLATFORM_USER_H
#define PACKLY_PLATFORM_USER_H

#include "platform/user/constants.h"
#include "platform/user/dialog_template.h"
#include "platform/user/dialogs.h"
#include "platform/user/input.h"
#include "platform/user/message_box.h"
#include "platform/user/message_queue.h"
#include "platform/user/painting.h"
#include "platform/user/timers.h"
#include "platform/user/window_manager.h"

#endif
