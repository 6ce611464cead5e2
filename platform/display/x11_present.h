// Presenting on an X server without waiting for it. SDL's window surface on
// X11 waits for the server after every update (a round trip): a run that
// shows its meter sixty times a second would wait sixty round trips a
// second, a large part of the run on a busy or distant server.
//
// Here a connection of the layer's own keeps, for each host window, a
// pixmap of the host window's size that is that window's background: a
// present puts the changed pixels into the pixmap and clears that part of
// the window, which the server then paints from its background. Each
// present is followed by a fence (a request with a reply); while a fence is
// unanswered the window takes no further present, and its change waits,
// marked, for a later refresh. So at most one present per window is with
// the server, and none is ever waited for. Since the background holds what
// the window shows, the server paints it by itself when the window is
// mapped (it is painted before it is first shown) and wherever it is
// uncovered, also while the program is busy elsewhere.
//
// The pixels go through shared memory when the server can attach it (a
// local server), otherwise in the requests themselves. Only a window of
// depth 24 whose pixels are 32 bits, 0x00RRGGBB in the server's little-endian
// order, as the layer draws them, is presented here; for any other, and when
// libxcb cannot be loaded, the caller keeps SDL's surface.
#ifndef PACKLY_PLATFORM_DISPLAY_X11_PRESENT_H
#define PACKLY_PLATFORM_DISPLAY_X11_PRESENT_H

#include <cstdint>
#include <memory>
#include <vector>

struct xcb_connection_t;
class X11Connection;

// What a present copies: the window's pixels (contentWidth x contentHeight
// host pixels, row after row), placed at (offsetX, offsetY) in a host window
// of windowWidth x windowHeight, and the part of them that changed.
struct X11Frame {
  const uint32_t* pixels;
  int contentWidth, contentHeight;
  int offsetX, offsetY;
  int windowWidth, windowHeight;
  int changedX, changedY, changedWidth, changedHeight;  // in the pixels
  bool whole;  // the whole host window, its margins black
};

// One host window as presented through the layer's connection.
class X11Target {
 public:
  X11Target(X11Connection& connection, uint32_t window, uint8_t depth);
  X11Target(const X11Target&) = delete;
  X11Target& operator=(const X11Target&) = delete;
  ~X11Target();

  // False when a present is still with the server: nothing was sent.
  bool Present(const X11Frame& frame);
  // Waits until the server has taken every present sent: before the window
  // is mapped, so that the map shows them.
  void Finish();
  // What the window's background holds, 0x00RRGGBB; false without one.
  bool ReadBack(std::vector<uint32_t>* pixels, int* width, int* height);

 private:
  bool Busy();
  void Reshape(int width, int height);
  void Upload(const X11Frame& frame);
  void UploadShared(const X11Frame& frame);
  void UploadInRequests(const X11Frame& frame);
  void FreeShared();

  X11Connection& connection_;
  uint32_t window_;
  uint8_t depth_;
  uint32_t pixmap_ = 0;
  uint32_t gc_ = 0;
  int width_ = 0, height_ = 0;  // the pixmap's
  uint32_t segment_ = 0;        // shared memory attached to the server, 0 when none
  uint8_t* shared_ = nullptr;
  size_t sharedSize_ = 0;
  bool sharedRefused_ = false;
  unsigned fence_ = 0;  // the request whose reply ends the present in flight
  bool inFlight_ = false;
  std::vector<uint32_t> rows_;  // the changed rows, when they go in requests
};

// The layer's own connection to the X server SDL shows its windows on.
class X11Connection {
 public:
  // nullptr when libxcb cannot be loaded or the server cannot be reached.
  static std::unique_ptr<X11Connection> Open();
  X11Connection(const X11Connection&) = delete;
  X11Connection& operator=(const X11Connection&) = delete;
  ~X11Connection();

  // A target for SDL's X window, or nullptr when that window's pixels are
  // not the layer's (another depth or format).
  std::unique_ptr<X11Target> Target(uint32_t window);

  xcb_connection_t* Xcb() const { return xcb_; }
  bool SharedMemory() const { return sharedMemory_; }
  // The most bytes of image one request may carry.
  size_t RequestBytes() const { return requestBytes_; }
  // Reads what the server sent without waiting; errors of requests whose
  // window is gone are dropped.
  void Drain();

 private:
  explicit X11Connection(xcb_connection_t* xcb);
  bool PixelsAreOurs(uint32_t window, uint8_t* depth);

  xcb_connection_t* xcb_;
  bool sharedMemory_ = false;
  size_t requestBytes_ = 0;
};

#endif
