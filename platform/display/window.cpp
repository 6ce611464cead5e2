#include "platform/display/window.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <string>

#include <algorithm>

#include "platform/display/desktop_probe.h"
#include "platform/display/desktop_scale.h"
#include "platform/display/display_internal.h"
#include "platform/display/host_screen.h"
#include "platform/display/host_window.h"
#include "platform/display/memory_framebuffer.h"
#include "platform/display/sdl_library.h"
#include "platform/display/window_input.h"
#include "platform/display/x11_present.h"
#include "platform/host_text.h"

namespace {

bool RealVideoDriver() {
  const char* driver = sdl2.SDL_GetCurrentVideoDriver();
  // KMSDRM would take over the console when the desktop named is not there.
  return driver != nullptr && std::strcmp(driver, "dummy") != 0 && std::strcmp(driver, "offscreen") != 0 &&
         std::strcmp(driver, "kmsdrm") != 0;
}

// Host libraries write to standard error when the desktop named cannot be
// reached; the console that runs instead must not show their lines.
class QuietStandardError {
 public:
  QuietStandardError() {
    std::fflush(stderr);
    saved_ = dup(2);
    int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (saved_ >= 0 && null >= 0) dup2(null, 2);
    if (null >= 0) close(null);
  }
  ~QuietStandardError() {
    std::fflush(stderr);
    if (saved_ < 0) return;
    dup2(saved_, 2);
    close(saved_);
  }

 private:
  int saved_ = -1;
};

bool DriverIs(const char* name) {
  const char* driver = sdl2.SDL_GetCurrentVideoDriver();
  return driver != nullptr && std::strcmp(driver, name) == 0;
}

// SDL would turn SIGINT and SIGTERM into a quit event, which the program
// reads as closing a dialog; a signal must end the process as usual. The
// last host window closing is the Close of that window, not a quit. Only the
// kinds of desktop that answered are tried. Each window's surface is taken
// the way that desktop has one: on X11 the server's own shared images,
// updated by the rectangle (a texture through a 3-D renderer would cost its
// start-up and make SDL create each window anew); Wayland has no such images,
// and there a window has buffers of the layer's own in shared memory (a GL
// texture, SDL's only surface there, is drawn by the CPU where there is no
// GPU).
bool InitVideo(const std::string& drivers) {
  sdl2.SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  sdl2.SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
  sdl2.SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers.c_str());
  QuietStandardError quiet;
  if (sdl2.SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
  if (RealVideoDriver()) {
    sdl2.SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, DriverIs("x11") ? "0" : "1");
    return true;
  }
  sdl2.SDL_QuitSubSystem(SDL_INIT_VIDEO);
  return false;
}

// The scale the desktop asks for, in the order its toolkits take it: ours,
// GTK's, the X resource, the Wayland output (`outputScale`, 0 elsewhere); 0
// leaves it to the DPI.
int WantedScale(int outputScale) {
  if (int scale = ScaleSetting(std::getenv("PACKLY_SFX_SCALE"))) return scale;
  if (int scale = ScaleSetting(std::getenv("GDK_SCALE"))) return scale;
  if (DriverIs("x11")) {
    float dpi = X11ResourceDpi();
    if (dpi > 0) return std::max(1, static_cast<int>(dpi / SCREEN_DPI + 0.5f));
  }
  return outputScale;
}

// On Wayland SDL's sizes are the compositor's units, and a window drawn at
// its output's scale is shown pixel for pixel.
HostScreen MeasureHostScreen() {
  int outputScale = DriverIs("wayland") ? WaylandOutputScale() : 0;
  int density = std::max(1, outputScale);
  SDL_Rect usable{0, 0, SCREEN_WIDTH, SCREEN_HEIGHT};
  sdl2.SDL_GetDisplayUsableBounds(0, &usable);
  float dpi = 0;
  if (sdl2.SDL_GetDisplayDPI(0, nullptr, &dpi, nullptr) != 0) dpi = 0;
  int scale = ChooseHostScale(dpi, usable.w, usable.h, WantedScale(outputScale), density);
  RECT area{static_cast<int16_t>(usable.x), static_cast<int16_t>(usable.y), static_cast<int16_t>(usable.x + usable.w),
            static_cast<int16_t>(usable.y + usable.h)};
  return PlaceHostScreen(area, scale, density);
}

Uint32 RefreshPeriod() {
  SDL_DisplayMode mode;
  if (sdl2.SDL_GetCurrentDisplayMode(0, &mode) != 0 || mode.refresh_rate <= 0) return 16;
  Uint32 period = 1000 / static_cast<Uint32>(mode.refresh_rate);
  return period < 16 ? 16 : period;
}

class WindowDisplay;
WindowDisplay* openWindow = nullptr;
DesktopProbe heldProbe;  // what WindowDisplayAvailable found, kept for OpenDisplay

class WindowDisplay : public DisplayBackend, public HostWindowFinder {
 public:
  ~WindowDisplay() override {
    if (openWindow == this) openWindow = nullptr;
    windows_.clear();
    x11_.reset();
    for (SDL_Cursor* cursor : cursors_) {
      if (cursor != nullptr) sdl2.SDL_FreeCursor(cursor);
    }
    sdl2.SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }

  bool Open(const std::string& drivers) {
    if (!InitVideo(drivers)) return false;
    if (DriverIs("x11")) x11_ = X11Connection::Open();
    screen_ = MeasureHostScreen();
    refreshMs_ = RefreshPeriod();
    cursors_[0] = sdl2.SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_ARROW);
    cursors_[1] = sdl2.SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_WAIT);
    sdl2.SDL_StartTextInput();
    start_ = sdl2.SDL_GetTicks();
    openWindow = this;
    return true;
  }

  bool IsHeadless() const override { return false; }
  // The desktop window's screen is not shown: the host's desktop stands for it.
  Framebuffer& Screen() override { return framebuffer_.Screen(); }
  void Present(const RECT&) override {}

  void UpdateTopLevel(uint32_t id, const TopLevelState& state) override {
    std::unique_ptr<HostWindow>& window = windows_[id];
    if (!window) window = std::make_unique<HostWindow>();
    auto owner = windows_.find(state.owner);
    SDL_Window* ownerWindow = owner != windows_.end() && owner->second ? owner->second->Sdl() : nullptr;
    if (!window->Apply(state, screen_, ownerWindow, x11_.get())) {
      windows_.erase(id);
      return;
    }
    if (state.visible && activateWhenShown_ == id) ActivateTopLevel(id);
  }

  void ForgetTopLevel(uint32_t id) override {
    windows_.erase(id);
    if (activateWhenShown_ == id) activateWhenShown_ = 0;
  }

  // A window is mapped only once it has been painted: activated before,
  // it is activated as it is shown.
  void ActivateTopLevel(uint32_t id) override {
    HostWindow* window = Find(id);
    if (window == nullptr || window->Sdl() == nullptr) return;
    if (!window->State().visible) {
      activateWhenShown_ = id;
      return;
    }
    activateWhenShown_ = 0;
    sdl2.SDL_RaiseWindow(window->Sdl());
    // Without a window manager, raising gives no keyboard: it is asked for.
    sdl2.SDL_SetWindowInputFocus(window->Sdl());
  }

  Framebuffer* TopLevelPixels(uint32_t id) override {
    HostWindow* window = Find(id);
    return window != nullptr ? &window->Pixels() : nullptr;
  }

  void PresentTopLevel(uint32_t id, const RECT& changed) override {
    if (HostWindow* window = Find(id)) window->Mark(changed);
    RefreshIfDue();
  }

  RECT DesktopArea() const override {
    const RECT& u = screen_.usable;
    int units = HostUnits(screen_);
    return RECT{HostToScreen(u.left, screen_.originX, units), HostToScreen(u.top, screen_.originY, units),
                HostToScreen(u.right, screen_.originX, units), HostToScreen(u.bottom, screen_.originY, units)};
  }

  bool PointerNow(int16_t* x, int16_t* y) override {
    int hostX = 0, hostY = 0;
    sdl2.SDL_GetGlobalMouseState(&hostX, &hostY);
    *x = HostToScreen(hostX, screen_.originX, HostUnits(screen_));
    *y = HostToScreen(hostY, screen_.originY, HostUnits(screen_));
    return true;
  }

  HostWindow* FindBySdlId(Uint32 sdlId, uint32_t* topLevel) override {
    for (auto& entry : windows_) {
      if (entry.second && entry.second->SdlId() == sdlId && sdlId != 0) {
        *topLevel = entry.first;
        return entry.second.get();
      }
    }
    return nullptr;
  }

  // The desktop's connection is read at most once a millisecond: a run
  // polls after every block it writes, thousands of times a second, and each
  // read is a call into the kernel. What SDL holds already is taken at once.
  bool NextInput(InputEvent* event) override {
    Uint32 now = sdl2.SDL_GetTicks();
    RefreshIfDue(now);
    if (queue_.empty()) {
      if (now != lastPump_) {
        lastPump_ = now;
        sdl2.SDL_PumpEvents();
      }
      SDL_Event sdlEvent;
      while (queue_.empty() && sdl2.SDL_PeepEvents(&sdlEvent, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0)
        Take(sdlEvent);
    }
    return Pop(event);
  }

  // What waits to be shown is shown once its refresh is due, also while waiting.
  void WaitForInput(DWORD timeoutMs) override {
    RefreshIfDue();
    Uint32 deadline = sdl2.SDL_GetTicks() + timeoutMs;
    SDL_Event sdlEvent;
    while (queue_.empty()) {
      RefreshIfDue();
      Uint32 now = sdl2.SDL_GetTicks();
      if (static_cast<int32_t>(deadline - now) <= 0) return;
      Uint32 wait = deadline - now;
      if (Pending()) {
        Uint32 due = lastRefresh_ + refreshMs_ - now;
        wait = static_cast<int32_t>(due) < 1 ? 1 : (due < wait ? due : wait);
      }
      if (sdl2.SDL_WaitEventTimeout(&sdlEvent, static_cast<int>(wait))) Take(sdlEvent);
    }
  }

  DWORD Now() const override { return sdl2.SDL_GetTicks() - start_; }

  void SetCursorShape(CursorShape shape) override {
    SDL_Cursor* cursor = cursors_[shape == CursorShape::Wait ? 1 : 0];
    if (cursor != nullptr) sdl2.SDL_SetCursor(cursor);
  }

  void SetClipboardText(const std::string& utf8Text) override { sdl2.SDL_SetClipboardText(utf8Text.c_str()); }

  std::string ClipboardText() override {
    char* utf8 = sdl2.SDL_GetClipboardText();
    if (utf8 == nullptr) return std::string();
    std::string text = utf8;
    sdl2.SDL_free(utf8);
    return text;
  }

  // Input and time come from the desktop alone.
  bool InjectInput(const InputEvent&) override { return false; }
  bool AdvanceClock(DWORD) override { return false; }

  int Scale() const { return screen_.scale; }
  unsigned Refreshes() const { return refreshes_; }
  HostWindow* Find(uint32_t id) {
    auto found = windows_.find(id);
    return found == windows_.end() ? nullptr : found->second.get();
  }

 private:
  bool Pending() const {
    for (const auto& entry : windows_)
      if (entry.second && entry.second->Dirty()) return true;
    return false;
  }

  // A window whose last present the server has not yet taken is tried
  // again, at most once a millisecond, until it has.
  void RefreshIfDue() { RefreshIfDue(sdl2.SDL_GetTicks()); }
  void RefreshIfDue(Uint32 now) {
    if (!Pending()) return;
    if (refreshes_ > 0 && now - lastRefresh_ < refreshMs_) return;
    if (refreshes_ > 0 && now == lastTry_) return;
    lastTry_ = now;
    bool shown = false;
    for (auto& entry : windows_) shown = entry.second->Present(screen_) || shown;
    if (!shown) return;
    lastRefresh_ = now;
    ++refreshes_;
  }

  void Take(const SDL_Event& e) {
    // A compositor that shows a window only once it has configured it may
    // drop what came before: shown, it is given the whole window again.
    if (e.type == SDL_WINDOWEVENT &&
        (e.window.event == SDL_WINDOWEVENT_EXPOSED || e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
         e.window.event == SDL_WINDOWEVENT_SHOWN)) {
      uint32_t id = 0;
      HostWindow* window = FindBySdlId(e.window.windowID, &id);
      if (window == nullptr) return;
      if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) window->MarkAll();
      else window->Exposed();
      return;
    }
    TranslateSdlEvent(e, *this, screen_, &queue_);
  }

  bool Pop(InputEvent* event) {
    if (queue_.empty()) return false;
    *event = queue_.front();
    queue_.pop_front();
    return true;
  }

  MemoryFramebuffer framebuffer_;
  HostScreen screen_;
  std::unique_ptr<X11Connection> x11_;
  std::map<uint32_t, std::unique_ptr<HostWindow>> windows_;
  uint32_t activateWhenShown_ = 0;
  SDL_Cursor* cursors_[2] = {nullptr, nullptr};
  std::deque<InputEvent> queue_;
  Uint32 start_ = 0;
  Uint32 refreshMs_ = 16;
  Uint32 lastRefresh_ = 0;
  Uint32 lastPump_ = 0;
  Uint32 lastTry_ = 0;
  unsigned refreshes_ = 0;
};

WindowDisplay* ActiveWindow() {
  DisplayBackend* display = ActiveDisplay();
  if (display == nullptr || display->IsHeadless()) return nullptr;
  return dynamic_cast<WindowDisplay*>(display);
}

}  // namespace

// SDL is loaded only here, once a desktop has answered: a run that ends up
// at the console has loaded none of the window system.
std::unique_ptr<DisplayBackend> CreateWindowDisplay() {
  DesktopProbe probe = heldProbe.drivers.empty() ? ProbeDesktop() : heldProbe;
  heldProbe = DesktopProbe();
  std::unique_ptr<WindowDisplay> display;
  if (!probe.drivers.empty() && LoadSdl2()) {
    display = std::make_unique<WindowDisplay>();
    if (!display->Open(probe.drivers)) display.reset();
  }
  ReleaseDesktopProbe(&probe);
  return display;
}

bool WindowDisplayAvailable() {
  if (openWindow != nullptr) return true;
  WindowDisplayReleaseDesktop();
  heldProbe = ProbeDesktop();
  return !heldProbe.drivers.empty();
}

void WindowDisplayReleaseDesktop() { ReleaseDesktopProbe(&heldProbe); }

int WindowDisplayScale() {
  WindowDisplay* window = ActiveWindow();
  return window == nullptr ? 0 : window->Scale();
}

uint32_t WindowDisplayHostId(uint32_t topLevel) {
  WindowDisplay* window = ActiveWindow();
  HostWindow* host = window != nullptr ? window->Find(topLevel) : nullptr;
  return host != nullptr ? host->SdlId() : 0;
}

bool WindowDisplayReadPixels(uint32_t topLevel, std::vector<uint32_t>* pixels, int* width, int* height) {
  WindowDisplay* window = ActiveWindow();
  HostWindow* host = window != nullptr ? window->Find(topLevel) : nullptr;
  return host != nullptr && host->ReadBack(pixels, width, height);
}

unsigned WindowDisplayRefreshCount() {
  WindowDisplay* window = ActiveWindow();
  return window == nullptr ? 0 : window->Refreshes();
}
