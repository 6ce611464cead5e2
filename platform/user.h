// Windows 3.x USER over the layer's display: windows and their classes, the
// message queue, painting, input, timers, dialogs, controls and message boxes.
//
// Contents (a header, then the files behind it):
//   user/constants.h        messages, styles, keys, hit-test codes, results
//   user/window_manager.h   classes, windows, tree, geometry, text, window data:
//                           window_manager.cpp, window_geometry.cpp,
//                           window_data.cpp, def_window_proc.cpp, nonclient.cpp,
//                           system_menu.cpp
//   user/message_queue.h    Send/Post/Peek/Get/Translate/DispatchMessage:
//                           message_queue.cpp; input_queue.h/.cpp turns the
//                           display's input into messages
//   user/painting.h         InvalidateRect, BeginPaint/EndPaint, GetDC: painting.cpp;
//                           the top-level windows as the display shows them:
//                           host_windows.cpp
//   user/input.h            focus, activation, capture, key state, cursors: focus.cpp
//   user/timers.h           SetTimer/KillTimer: timers.cpp
//   user/dialogs.h          DialogBoxIndirect, the dialog manager, control helpers:
//                           dialog_manager.cpp, dialog_keyboard.cpp, modal_loop.cpp;
//                           the controls control_button.cpp, control_edit.cpp,
//                           control_static.cpp, drawing in control_paint.h/.cpp
//   user/dialog_template.h  the Win16 dialog template parser: dialog_template.cpp
//   user/message_box.h      MessageBox: message_box.cpp
//   user/headless_driver.h  headless process mode and the test driver:
//                           headless_driver.cpp, headless_mode.h/.cpp
// Internal headers: internal.h (how the parts reach each other),
// window_store.h/.cpp (windows and classes by handle), dialog_internal.h
// (a dialog's own record), rects.h (rectangle arithmetic).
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
