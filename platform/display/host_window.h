// One top-level window of the program as a host window of its own: a
// borderless SDL window the size of the window (times the host scale), at its
// place on the host screen, titled with its caption, above its owner. The
// window draws into pixels of its own; Present shows the changed part: on an
// X server through the layer's own connection without waiting for the server
// (x11_present.h); on Wayland through buffers of the layer's own in shared
// memory, likewise (wayland_present.h); elsewhere through SDL's window
// surface, updating only that part. A window is given all its
// pixels before it is mapped, so that it never shows without them.
//
// The Win16 caption is the window's own (drawn by USER), so the desktop adds
// no decoration; moving, closing and activation come back as input.
#ifndef PACKLY_PLATFORM_DISPLAY_HOST_WINDOW_H
#define PACKLY_PLATFORM_DISPLAY_HOST_WINDOW_H

#include <SDL.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/display.h"
#include "platform/display/host_screen.h"
#include "platform/display/wayland_present.h"
#include "platform/display/x11_present.h"

class HostWindow {
 public:
  HostWindow() = default;
  HostWindow(const HostWindow&) = delete;
  HostWindow& operator=(const HostWindow&) = delete;
  ~HostWindow();

  // Makes the host window agree with the state; false when SDL cannot make
  // it. `x11`: the layer's connection to the X server, or nullptr.
  bool Apply(const TopLevelState& state, const HostScreen& screen, SDL_Window* owner, X11Connection* x11);
  // The desktop moved the host window to (hostX, hostY): where that is on the screen.
  POINT MovedTo(int hostX, int hostY, const HostScreen& screen);
  // The host window reached a place the program asked for, reported late:
  // not a move of the desktop's.
  bool OwnMove(int hostX, int hostY) const;

  SDL_Window* Sdl() const { return window_; }
  Uint32 SdlId() const;
  const TopLevelState& State() const { return state_; }
  Framebuffer& Pixels() { return pixels_; }

  void Mark(const RECT& screenRect);
  void MarkAll();
  bool Dirty() const { return dirty_.right > dirty_.left && dirty_.bottom > dirty_.top; }
  // Shows what changed; false when nothing was shown (the server still has
  // the last present: the change stays marked).
  bool Present(const HostScreen& screen);
  // The desktop says the window was uncovered or shown: an X server paints
  // it from its background by itself.
  void Exposed();

  // A point of the host window (its own pixels) on the screen.
  POINT ToScreen(int localX, int localY, const HostScreen& screen) const;
  // What the host window shows, 0x00RRGGBB; false when it has no surface.
  bool ReadBack(std::vector<uint32_t>* pixels, int* width, int* height);

 private:
  bool Create(const TopLevelState& state, const HostScreen& screen, X11Connection* x11);
  void Show(const HostScreen& screen);
  RECT DirtyInPixels(const HostScreen& screen) const;
  bool PresentX11(const HostScreen& screen);
  bool PresentWayland(const HostScreen& screen);
  void PresentSdl(const HostScreen& screen);
  void Resize(const RECT& rect, int scale);
  // Where the window's pixels start inside the host window, in the
  // desktop's units: centred when the desktop made the host window larger
  // than asked.
  POINT ContentOffset(const HostScreen& screen) const;
  void CopyOut(SDL_Surface* surface, const RECT& local, const HostScreen& screen, POINT offset);

  SDL_Window* window_ = nullptr;
  SDL_Window* owner_ = nullptr;
  std::unique_ptr<X11Target> x11_;  // destroyed before the SDL window
  std::unique_ptr<WaylandTarget> wayland_;  // the same
  TopLevelState state_;
  bool shown_ = false;
  std::vector<uint32_t> store_;
  Framebuffer pixels_{0, 0, nullptr};
  RECT dirty_{0, 0, 0, 0};  // screen coordinates
  bool clearMargins_ = false;  // the next present shows the whole host window
  // The last places asked for, oldest first, and when: a drag asks for many,
  // and the desktop's reports of them come in after.
  struct Asked {
    SDL_Point place;
    Uint32 ticks;
  };
  std::vector<Asked> asked_;
};

#endif
