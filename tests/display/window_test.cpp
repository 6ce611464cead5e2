// The SDL2 window backend on a private Xvfb server: each top-level window is
// a host window of its own showing its own pixels, scaled by a whole factor,
// and SDL input comes back as InputEvents in screen coordinates.
#include <SDL.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/display.h"
#include "platform/display/window.h"
#include "platform/host_text.h"
#include "tests/display/server_pixels.h"
#include "tests/display/xvfb_server.h"
#include "tests/support/scoped_env.h"

namespace {

class EnvironmentGuard {
 public:
  explicit EnvironmentGuard(const char* name) : name_(name) {
    const char* value = std::getenv(name);
    had_ = value != nullptr;
    if (had_) value_ = value;
  }
  ~EnvironmentGuard() {
    if (had_) {
      setenv(name_, value_.c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }

 private:
  const char* name_;
  bool had_;
  std::string value_;
};

class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (XvfbServer::Program().empty()) GTEST_SKIP() << "Xvfb is not installed";
    ASSERT_TRUE(server_.Start("1920x1200x24"));
    setenv("DISPLAY", server_.Display().c_str(), 1);
    unsetenv("WAYLAND_DISPLAY");
    unsetenv("SDL_VIDEODRIVER");
  }
  void TearDown() override {
    CloseDisplay();
    server_.Stop();
  }

  static std::vector<InputEvent> Drain() {
    std::vector<InputEvent> events;
    InputEvent event;
    while (ActiveDisplay()->NextInput(&event)) events.push_back(event);
    return events;
  }

  EnvironmentGuard display_{"DISPLAY"}, wayland_{"WAYLAND_DISPLAY"}, driver_{"SDL_VIDEODRIVER"};
  XvfbServer server_;
};

// A top-level window's state as USER gives it.
TopLevelState Shown(RECT rect, const char* title, uint32_t owner = 0) {
  TopLevelState state;
  state.rect = rect;
  state.visible = true;
  state.title = title;
  state.owner = owner;
  return state;
}

SDL_Window* HostOf(uint32_t topLevel) { return SDL_GetWindowFromID(WindowDisplayHostId(topLevel)); }

// Fills a top-level window's own pixels, drawn at the host's scale, with a
// pattern of their host coordinates.
void Paint(uint32_t topLevel, uint32_t salt) {
  Framebuffer* pixels = ActiveDisplay()->TopLevelPixels(topLevel);
  ASSERT_NE(pixels, nullptr);
  int s = pixels->scale, stride = pixels->width * s;
  for (int y = 0; y < pixels->height * s; ++y)
    for (int x = 0; x < stride; ++x)
      pixels->pixels[y * stride + x] =
          (static_cast<uint32_t>(pixels->left * s + x) * 977 + (pixels->top * s + y) * 131 + salt) & 0xFFFFFF;
  ActiveDisplay()->PresentTopLevel(topLevel, RECT{static_cast<int16_t>(pixels->left), static_cast<int16_t>(pixels->top),
                                                  static_cast<int16_t>(pixels->left + pixels->width),
                                                  static_cast<int16_t>(pixels->top + pixels->height)});
}

// The host window shows the window's pixels as they are: they are drawn at
// the host's scale.
size_t WrongPixels(uint32_t topLevel, int scale) {
  Framebuffer* pixels = ActiveDisplay()->TopLevelPixels(topLevel);
  std::vector<uint32_t> shown;
  int width = 0, height = 0;
  if (!WindowDisplayReadPixels(topLevel, &shown, &width, &height)) return ~size_t{0};
  if (pixels->scale != scale || width != pixels->width * scale || height != pixels->height * scale) return ~size_t{0};
  size_t wrong = 0;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) wrong += shown[y * width + x] != pixels->pixels[y * width + x];
  return wrong;
}

// The left button pressed at a point of a top-level window's host window.
void PushLeftButtonDown(uint32_t topLevel, int hostX, int hostY, Uint8 clicks) {
  SDL_Event e;
  SDL_zero(e);
  e.type = SDL_MOUSEBUTTONDOWN;
  e.button.windowID = WindowDisplayHostId(topLevel);
  e.button.button = SDL_BUTTON_LEFT;
  e.button.state = SDL_PRESSED;
  e.button.clicks = clicks;
  e.button.x = hostX;
  e.button.y = hostY;
  SDL_PushEvent(&e);
}

// Lets a due refresh happen; the input meanwhile is dropped.
void Settle() {
  InputEvent event;
  for (int round = 0; round < 3; ++round) {
    SDL_Delay(20);
    while (ActiveDisplay()->NextInput(&event)) {
    }
  }
}

TEST_F(WindowTest, EachTopLevelWindowIsAHostWindowOfItsOwnAtItsPlace) {
  ASSERT_TRUE(WindowDisplayAvailable());
  ASSERT_TRUE(OpenDisplay("window")) << SDL_GetError();
  DisplayBackend* display = ActiveDisplay();
  EXPECT_FALSE(display->IsHeadless());
  EXPECT_EQ(WindowDisplayScale(), 1) << "Xvfb's screen has no DPI of its own: 96 is taken";
  const uint32_t dialog = 0x101, box = 0x102;
  display->UpdateTopLevel(dialog, Shown(RECT{147, 122, 493, 358}, "Packly Self-Extractor [Caf\xC3\xA9.exe]"));
  display->UpdateTopLevel(box, Shown(RECT{200, 200, 440, 280}, "Packly Self-Extractor", dialog));
  ASSERT_NE(HostOf(dialog), nullptr);
  ASSERT_NE(HostOf(box), nullptr);
  EXPECT_NE(HostOf(dialog), HostOf(box));
  EXPECT_EQ(std::string(SDL_GetWindowTitle(HostOf(dialog))), "Packly Self-Extractor [Caf\xC3\xA9.exe]") << "UTF-8";
  // The 640 x 480 screen lies centred on the 1920 x 1200 desktop.
  // Columns: window, host x, y, width, height.
  struct Place {
    uint32_t window;
    int x, y, width, height;
  };
  for (const Place& p : {Place{dialog, 640 + 147, 360 + 122, 346, 236}, Place{box, 640 + 200, 360 + 200, 240, 80}}) {
    int x = 0, y = 0, width = 0, height = 0;
    SDL_GetWindowPosition(HostOf(p.window), &x, &y);
    SDL_GetWindowSize(HostOf(p.window), &width, &height);
    EXPECT_EQ(x, p.x) << p.window;
    EXPECT_EQ(y, p.y) << p.window;
    EXPECT_EQ(width, p.width) << p.window;
    EXPECT_EQ(height, p.height) << p.window;
  }
  Paint(dialog, 1);
  Paint(box, 2);
  Settle();
  EXPECT_EQ(WrongPixels(dialog, 1), 0u) << "the dialog's own pixels, the box's place included";
  EXPECT_EQ(WrongPixels(box, 1), 0u);

  display->UpdateTopLevel(dialog, Shown(RECT{10, 20, 356, 256}, "Setup"));
  int x = 0, y = 0;
  SDL_GetWindowPosition(HostOf(dialog), &x, &y);
  EXPECT_EQ(x, 650);
  EXPECT_EQ(y, 380);
  EXPECT_EQ(std::string(SDL_GetWindowTitle(HostOf(dialog))), "Setup");
  display->ForgetTopLevel(box);
  EXPECT_EQ(WindowDisplayHostId(box), 0u);
  EXPECT_EQ(display->TopLevelPixels(box), nullptr);
}

TEST_F(WindowTest, AWholeFactorScalesTheWindowsAndInputComesBackThroughIt) {
  ScopedEnv scale("PACKLY_SFX_SCALE", "2");
  ASSERT_TRUE(OpenDisplay("window")) << SDL_GetError();
  ASSERT_EQ(WindowDisplayScale(), 2) << "1280 x 960 fits 1920 x 1200";
  const uint32_t dialog = 0x201;
  ActiveDisplay()->UpdateTopLevel(dialog, Shown(RECT{100, 50, 400, 250}, "Scaled"));
  int width = 0, height = 0, x = 0, y = 0;
  SDL_GetWindowSize(HostOf(dialog), &width, &height);
  SDL_GetWindowPosition(HostOf(dialog), &x, &y);
  EXPECT_EQ(width, 600);
  EXPECT_EQ(height, 400);
  EXPECT_EQ(x, (1920 - 1280) / 2 + 200);
  EXPECT_EQ(y, (1200 - 960) / 2 + 100);
  Paint(dialog, 3);
  Settle();
  EXPECT_EQ(WrongPixels(dialog, 2), 0u);
  RECT area = ActiveDisplay()->DesktopArea();
  EXPECT_TRUE(area.left == -160 && area.top == -60 && area.right == 800 && area.bottom == 540)
      << "the desktop in screen coordinates: " << area.left << "," << area.top << "," << area.right << ","
      << area.bottom;
  Drain();

  // Columns: host x, y in the window; the screen point.
  struct Click {
    int hostX, hostY;
    int16_t x, y;
  };
  for (const Click& c : {Click{0, 0, 100, 50}, Click{401, 203, 300, 151}, Click{599, 399, 399, 249}}) {
    PushLeftButtonDown(dialog, c.hostX, c.hostY, 1);
    std::vector<InputEvent> events;
    for (InputEvent event : Drain())
      if (event.kind == InputKind::ButtonDown) events.push_back(event);
    ASSERT_EQ(events.size(), 1u) << c.hostX;
    EXPECT_EQ(events[0].x, c.x) << c.hostX;
    EXPECT_EQ(events[0].y, c.y) << c.hostY;
    EXPECT_EQ(events[0].window, dialog);
  }
}

// A desktop that resizes a host window (a tiling one) gets the window's
// pixels centred in it, and clicks still land where they are seen.
TEST_F(WindowTest, AHostWindowMadeLargerShowsTheWindowCentredAndMapsClicksThere) {
  ASSERT_TRUE(OpenDisplay("window")) << SDL_GetError();
  const uint32_t dialog = 0x301;
  ActiveDisplay()->UpdateTopLevel(dialog, Shown(RECT{0, 0, 100, 60}, "Resized"));
  SDL_SetWindowSize(HostOf(dialog), 300, 260);
  Paint(dialog, 4);
  Settle();
  Drain();
  SDL_Event e;
  SDL_zero(e);
  e.type = SDL_MOUSEMOTION;
  e.motion.windowID = WindowDisplayHostId(dialog);
  e.motion.x = 100 + 10;
  e.motion.y = 100 + 5;
  SDL_PushEvent(&e);
  std::vector<InputEvent> moves;
  for (InputEvent event : Drain())
    if (event.kind == InputKind::MouseMove) moves.push_back(event);
  ASSERT_EQ(moves.size(), 1u);
  EXPECT_EQ(moves[0].x, 10);
  EXPECT_EQ(moves[0].y, 5);
  std::vector<uint32_t> shown;
  int width = 0, height = 0;
  ASSERT_TRUE(WindowDisplayReadPixels(dialog, &shown, &width, &height));
  ASSERT_EQ(width, 300);
  Framebuffer* pixels = ActiveDisplay()->TopLevelPixels(dialog);
  EXPECT_EQ(shown[(100 + 5) * 300 + 100 + 10], pixels->pixels[5 * 100 + 10]);
  EXPECT_EQ(shown[0], 0u) << "outside the window's pixels";
}

// However often a window draws, the desktop is updated at most once per
// refresh period, and what was drawn last is what it shows.
TEST_F(WindowTest, DrawingIsShownAtMostOncePerRefresh) {
  ASSERT_TRUE(OpenDisplay("window")) << SDL_GetError();
  const uint32_t meter = 0x401;
  ActiveDisplay()->UpdateTopLevel(meter, Shown(RECT{0, 0, 200, 20}, "Meter"));
  Settle();
  unsigned before = WindowDisplayRefreshCount();
  Uint32 start = SDL_GetTicks();
  for (int i = 0; i < 2000; ++i) {
    Framebuffer* pixels = ActiveDisplay()->TopLevelPixels(meter);
    pixels->pixels[i % 200] = static_cast<uint32_t>(i);
    ActiveDisplay()->PresentTopLevel(meter, RECT{static_cast<int16_t>(i % 200), 0, static_cast<int16_t>(i % 200 + 1), 1});
  }
  Uint32 elapsed = SDL_GetTicks() - start;
  unsigned during = WindowDisplayRefreshCount() - before;
  EXPECT_LE(during, elapsed / 16 + 1) << "2,000 changes in " << elapsed << " ms";
  Settle();
  EXPECT_EQ(WrongPixels(meter, 1), 0u) << "the last changes are shown once the refresh is due";
}

// The server shows a window with its pixels from the moment it maps it:
// read through a connection of the test's own right after the window is
// shown, with no refresh between.
TEST_F(WindowTest, AWindowIsMappedWithItsPixelsAlreadyInIt) {
  ASSERT_TRUE(OpenDisplay("window")) << SDL_GetError();
  const uint32_t box = 0x701;
  TopLevelState state = Shown(RECT{120, 100, 360, 180}, "Box");
  state.visible = false;
  ActiveDisplay()->UpdateTopLevel(box, state);
  Paint(box, 7);
  state.visible = true;
  ActiveDisplay()->UpdateTopLevel(box, state);
  std::vector<uint32_t> shown;
  int width = 0, height = 0;
  ASSERT_TRUE(ServerPixels(HostOf(box), &shown, &width, &height));
  ASSERT_EQ(width, 240);
  ASSERT_EQ(height, 80);
  const Framebuffer* pixels = ActiveDisplay()->TopLevelPixels(box);
  size_t wrong = 0;
  for (size_t i = 0; i < shown.size(); ++i) wrong += shown[i] != pixels->pixels[i];
  EXPECT_EQ(wrong, 0u) << "of " << shown.size() << " pixels, as the window was mapped";
}

// A server that answers nothing for a while (a busy one, a distant one)
// holds up no drawing: presents are sent without waiting for it, and what
// was drawn last is shown once it answers again.
TEST_F(WindowTest, PresentsNeverWaitForTheServer) {
  ASSERT_TRUE(OpenDisplay("window")) << SDL_GetError();
  const uint32_t meter = 0x801;
  ActiveDisplay()->UpdateTopLevel(meter, Shown(RECT{0, 0, 200, 20}, "Meter"));
  Settle();
  // Should a present wait, the server answers again after five seconds and
  // the time taken tells.
  std::mutex lock;
  std::condition_variable ended;
  bool drawn = false;
  server_.Pause();
  std::thread resume([&] {
    std::unique_lock<std::mutex> hold(lock);
    ended.wait_for(hold, std::chrono::seconds(5), [&] { return drawn; });
    server_.Resume();
  });
  Uint32 start = SDL_GetTicks();
  InputEvent event;
  for (int i = 0; i < 200; ++i) {
    Framebuffer* pixels = ActiveDisplay()->TopLevelPixels(meter);
    pixels->pixels[i] = 0x00FF00u + static_cast<uint32_t>(i);
    ActiveDisplay()->PresentTopLevel(meter, RECT{static_cast<int16_t>(i), 0, static_cast<int16_t>(i + 1), 1});
    while (ActiveDisplay()->NextInput(&event)) {
    }
    SDL_Delay(2);
  }
  Uint32 elapsed = SDL_GetTicks() - start;
  {
    std::lock_guard<std::mutex> hold(lock);
    drawn = true;
  }
  ended.notify_one();
  resume.join();
  EXPECT_LT(elapsed, 3000u) << "200 drawings took " << elapsed << " ms while the server answered nothing";
  Settle();
  EXPECT_EQ(WrongPixels(meter, 1), 0u) << "the last drawing is shown once the server answers";
}

TEST_F(WindowTest, TheDesktopsMovingActivatingAndClosingComeBackAsInput) {
  ASSERT_TRUE(OpenDisplay("window")) << SDL_GetError();
  const uint32_t dialog = 0x501;
  ActiveDisplay()->UpdateTopLevel(dialog, Shown(RECT{100, 100, 300, 200}, "Moved"));
  Settle();
  Drain();
  Uint32 host = WindowDisplayHostId(dialog);
  for (Uint8 kind : {SDL_WINDOWEVENT_MOVED, SDL_WINDOWEVENT_FOCUS_GAINED, SDL_WINDOWEVENT_CLOSE}) {
    SDL_Event e;
    SDL_zero(e);
    e.type = SDL_WINDOWEVENT;
    e.window.windowID = host;
    e.window.event = kind;
    e.window.data1 = 640 + 30;
    e.window.data2 = 360 + 40;
    SDL_PushEvent(&e);
  }
  // The server may add an activation of its own; the three come in order.
  std::vector<InputEvent> events;
  for (InputEvent event : Drain())
    if (event.kind != InputKind::MouseMove && (event.kind != InputKind::Activated || events.size() == 1))
      events.push_back(event);
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[0].kind, InputKind::Moved);
  EXPECT_EQ(events[0].x, 30);
  EXPECT_EQ(events[0].y, 40);
  EXPECT_EQ(events[1].kind, InputKind::Activated);
  EXPECT_EQ(events[2].kind, InputKind::Close);
  for (const InputEvent& event : events) EXPECT_EQ(event.window, dialog);
  Framebuffer* pixels = ActiveDisplay()->TopLevelPixels(dialog);
  EXPECT_EQ(pixels->left, 30) << "the window's pixels moved along";
}

TEST_F(WindowTest, SdlInputBecomesInputEventsInScreenPixels) {
  ASSERT_TRUE(OpenDisplay("window")) << SDL_GetError();
  const uint32_t dialog = 0x601;
  ActiveDisplay()->UpdateTopLevel(dialog, Shown(RECT{100, 50, 400, 250}, "Input"));
  Drain();
  PushLeftButtonDown(dialog, 201, 103, 2);
  SDL_Event e;
  SDL_zero(e);
  e.type = SDL_KEYDOWN;
  e.key.keysym.sym = SDLK_RETURN;
  e.key.state = SDL_PRESSED;
  SDL_PushEvent(&e);
  SDL_zero(e);
  e.type = SDL_KEYDOWN;
  e.key.keysym.sym = SDLK_c;
  e.key.keysym.mod = KMOD_LCTRL;
  e.key.state = SDL_PRESSED;
  SDL_PushEvent(&e);
  SDL_zero(e);
  e.type = SDL_TEXTINPUT;
  SDL_strlcpy(e.text.text, "\xC3\xA9", sizeof e.text.text);
  SDL_PushEvent(&e);
  SDL_zero(e);
  e.type = SDL_QUIT;
  SDL_PushEvent(&e);

  std::vector<InputEvent> events;
  for (InputEvent event : Drain()) {
    if (event.kind != InputKind::MouseMove && event.kind != InputKind::Activated) events.push_back(event);
  }
  ASSERT_EQ(events.size(), 7u);
  EXPECT_EQ(events[0].kind, InputKind::ButtonDown);
  EXPECT_EQ(events[0].x, 301);
  EXPECT_EQ(events[0].y, 153);
  EXPECT_EQ(events[0].button, INPUT_BUTTON_LEFT);
  EXPECT_TRUE(events[0].doubleClick);
  EXPECT_EQ(events[1].kind, InputKind::KeyDown);
  EXPECT_EQ(events[1].virtualKey, 0x0D);
  EXPECT_EQ(events[2].kind, InputKind::Text);
  EXPECT_EQ(events[2].ansiChar, '\r');
  EXPECT_EQ(events[3].kind, InputKind::KeyDown);
  EXPECT_EQ(events[3].virtualKey, 'C');
  EXPECT_EQ(events[4].kind, InputKind::Text);
  EXPECT_EQ(events[4].ansiChar, 0x03) << "Ctrl+C";
  EXPECT_EQ(events[5].kind, InputKind::Text);
  EXPECT_EQ(events[5].ansiChar, '\xE9');
  EXPECT_EQ(events[6].kind, InputKind::Close);
  EXPECT_EQ(events[6].window, 0u) << "a quit names no window";
}

TEST_F(WindowTest, ClipboardCarriesHostText) {
  ASSERT_TRUE(OpenDisplay("window")) << SDL_GetError();
  ActiveDisplay()->SetClipboardText("C:\\Caf\xC3\xA9 \xE6\x97\xA5");
  EXPECT_EQ(ActiveDisplay()->ClipboardText(), "C:\\Caf\xC3\xA9 \xE6\x97\xA5");
  ActiveDisplay()->SetCursorShape(CursorShape::Wait);
  ActiveDisplay()->SetCursorShape(CursorShape::Arrow);
}

TEST_F(WindowTest, InputAndTimeComeFromTheDesktopAlone) {
  ASSERT_TRUE(OpenDisplay("window")) << SDL_GetError();
  Drain();
  EXPECT_FALSE(InjectClick(10, 10));
  EXPECT_FALSE(InjectKeyPress('A'));
  EXPECT_FALSE(InjectTypedText("a"));
  EXPECT_TRUE(Drain().empty());
  EXPECT_FALSE(AdvanceDisplayClock(60000));
  EXPECT_LT(ActiveDisplay()->Now(), 60000u);
}

// Text typed on the desktop reaches the program as the same characters in
// code page 1252. What 1252 lacks is not taken (it might become part of a
// name): typed, that character is dropped. (The clipboard carries host text;
// the edit control judges a paste.)
TEST_F(WindowTest, DesktopTextIsTakenOnlyAsItWasTyped) {
  ASSERT_TRUE(OpenDisplay("window")) << SDL_GetError();
  Drain();
  struct Case {
    const char* utf8;    // the desktop's text
    const char* typed;   // what the program sees when it is typed
  };
  // utf8                                                   typed
  const Case cases[] = {
      {"a", "a"},                                                                        // ASCII
      {"\xC3\xA9", "\xE9"},                                                             // in code page 1252
      {"\xE2\x82\xAC", "\x80"},                                                        // in 1252, upper range
      {"\xC5\x82", ""},                                                                   // outside 1252
      {"\xE4\xB8\xAD!", "!"},                                                              // outside, then ASCII
      {"caf\xC3\xA9 \xE2\x82\xAC \xE2\x80\x9Cok\xE2\x80\x9D", "caf\xE9 \x80 \x93ok\x94"},
  };
  for (const Case& c : cases) {
    SDL_Event e;
    SDL_zero(e);
    e.type = SDL_TEXTINPUT;
    SDL_strlcpy(e.text.text, c.utf8, sizeof e.text.text);
    SDL_PushEvent(&e);
    std::string typed;
    for (InputEvent event : Drain()) {
      if (event.kind == InputKind::Text) typed.push_back(event.ansiChar);
    }
    EXPECT_EQ(typed, c.typed) << "typed, " << c.utf8;
  }
}

TEST_F(WindowTest, DummyVideoDriverIsNoWindow) {
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  EXPECT_FALSE(WindowDisplayAvailable());
  EXPECT_FALSE(OpenDisplay("window"));
}

TEST(WindowWithoutDesktop, NotAvailable) {
  EnvironmentGuard display("DISPLAY"), wayland("WAYLAND_DISPLAY");
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  EXPECT_FALSE(WindowDisplayAvailable());
  EXPECT_FALSE(OpenDisplay("window"));
  EXPECT_EQ(WindowDisplayScale(), 0);
  setenv("DISPLAY", ":251", 1);
  EXPECT_FALSE(WindowDisplayAvailable()) << "no server behind the display named";
  EXPECT_FALSE(OpenDisplay("window"));
}

// Asking for a desktop that is not there leaves no line of the host's
// libraries on standard error, where the console run that follows writes.
TEST(WindowWithoutDesktop, AskingWritesNothing) {
  // Columns: DISPLAY, WAYLAND_DISPLAY, XDG_RUNTIME_DIR (nullptr: unset).
  struct Case {
    const char* x11;
    const char* wayland;
    const char* runtime;
  };
  const Case cases[] = {{":251", nullptr, nullptr}, {":251", "wayland-9", nullptr}, {nullptr, "wayland-9", nullptr},
                        {nullptr, "wayland-9", "/nonexistent"}, {":251", "/nonexistent/wayland-9", nullptr}};
  for (const Case& c : cases) {
    ScopedEnv x11("DISPLAY", c.x11), wayland("WAYLAND_DISPLAY", c.wayland), runtime("XDG_RUNTIME_DIR", c.runtime);
    ScopedEnv driver("SDL_VIDEODRIVER", nullptr);
    char path[] = "/tmp/packly-stderr-XXXXXX";
    int file = mkstemp(path);
    ASSERT_GE(file, 0);
    fflush(stderr);
    int saved = dup(2);
    dup2(file, 2);
    bool available = WindowDisplayAvailable();
    fflush(stderr);
    dup2(saved, 2);
    close(saved);
    off_t written = lseek(file, 0, SEEK_END);
    close(file);
    unlink(path);
    EXPECT_FALSE(available) << (c.x11 ? c.x11 : "-") << " " << (c.wayland ? c.wayland : "-");
    EXPECT_EQ(written, 0) << (c.x11 ? c.x11 : "-") << " " << (c.wayland ? c.wayland : "-");
  }
}

}  // namespace
