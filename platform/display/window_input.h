// SDL events as the layer's InputEvents: mouse points mapped from the host
// window they came through to screen coordinates, keys as virtual keys with
// the characters Windows gives them, and the desktop's moving, activating
// and closing of host windows.
#ifndef PACKLY_PLATFORM_DISPLAY_WINDOW_INPUT_H
#define PACKLY_PLATFORM_DISPLAY_WINDOW_INPUT_H

#include <SDL.h>

#include <deque>

#include "platform/display.h"
#include "platform/display/host_screen.h"
#include "platform/display/host_window.h"

// The backend's host windows by SDL window id.
class HostWindowFinder {
 public:
  virtual ~HostWindowFinder() = default;
  // nullptr when the id is none of them; *topLevel is the window's handle.
  virtual HostWindow* FindBySdlId(Uint32 sdlId, uint32_t* topLevel) = 0;
};

void TranslateSdlEvent(const SDL_Event& event, HostWindowFinder& windows, const HostScreen& screen,
                       std::deque<InputEvent>* queue);

#endif
