// Presenting on Wayland through shared memory. SDL gives a Wayland window
// pixels only through a GL renderer, and where GL is drawn in software
// (no GPU, a virtual machine, a remote session) each present of a meter
// sixty times a second costs the run a frame drawn by the CPU.
//
// Here the window's wl_surface, made by SDL, is given buffers of the
// layer's own: two in one pool of shared memory, each the host window's
// size in pixels, on an event queue of their own so that SDL's dispatching
// never sees their events. A present copies the window's pixels into a
// buffer the compositor has released (the margins black), attaches it and
// commits; while both buffers are with the compositor the window takes no
// present, and its change waits, marked, for a later refresh. So no present
// ever waits. The surface's buffer scale is SDL's (the output's, for a
// high-DPI window).
#ifndef PACKLY_PLATFORM_DISPLAY_WAYLAND_PRESENT_H
#define PACKLY_PLATFORM_DISPLAY_WAYLAND_PRESENT_H

#include <cstdint>
#include <memory>
#include <vector>

struct wl_display;
struct wl_surface;
struct wl_proxy;
struct wl_event_queue;

// What a present copies: the window's pixels (contentWidth x contentHeight
// host pixels, row after row, 0x00RRGGBB), placed at (offsetX, offsetY) in a
// buffer of bufferWidth x bufferHeight.
struct WaylandFrame {
  const uint32_t* pixels;
  int contentWidth, contentHeight;
  int offsetX, offsetY;
  int bufferWidth, bufferHeight;
};

class WaylandTarget {
 public:
  // Buffers for that surface of SDL's, or nullptr when libwayland-client
  // or the compositor's shared memory cannot be had.
  static std::unique_ptr<WaylandTarget> Open(wl_display* display, wl_surface* surface);
  WaylandTarget(const WaylandTarget&) = delete;
  WaylandTarget& operator=(const WaylandTarget&) = delete;
  ~WaylandTarget();

  // False when no buffer is free (both are with the compositor) or none can
  // be made: nothing was sent.
  bool Present(const WaylandFrame& frame);
  // What the last present showed, 0x00RRGGBB; false before the first.
  bool ReadBack(std::vector<uint32_t>* pixels, int* width, int* height) const;

 private:
  WaylandTarget() = default;
  bool Resize(int width, int height);
  void DropBuffers();

  struct Buffer {
    wl_proxy* proxy = nullptr;
    uint32_t* pixels = nullptr;
    bool busy = false;
  };
  wl_display* display_ = nullptr;
  wl_surface* surface_ = nullptr;
  wl_event_queue* queue_ = nullptr;
  wl_proxy* wrapper_ = nullptr;  // the display, on the queue
  wl_proxy* shm_ = nullptr;
  wl_proxy* pool_ = nullptr;
  void* memory_ = nullptr;
  size_t bytes_ = 0;
  int width_ = 0, height_ = 0;
  Buffer buffers_[2];
  int last_ = -1;  // the buffer of the last present
};

#endif
