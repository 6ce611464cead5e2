// The SDL2 window backend on a private Xvfb server: the window shows the
// framebuffer scaled, and SDL input comes back as InputEvents.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "platform/display.h"
#include "platform/display/window.h"
#include "platform/host_text.h"
#include "tests/display/xvfb_server.h"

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

// The title of the one SDL window this process has open.
std::string WindowTitle() {
  for (Uint32 id = 1; id < 64; ++id) {
    SDL_Window* window = SDL_GetWindowFromID(id);
    if (window != nullptr) return SDL_GetWindowTitle(window);
  }
  return "(no window)";
}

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

TEST_F(WindowTest, WindowShowsTheFramebufferScaled) {
  ASSERT_TRUE(WindowDisplayAvailable());
  SetDisplayTitle("Packly Self-Extractor");
  ASSERT_TRUE(OpenDisplay("window")) << SDL_GetError();
  DisplayBackend* display = ActiveDisplay();
  EXPECT_FALSE(display->IsHeadless());
  EXPECT_EQ(WindowDisplayScale(), 2) << "1280 x 960 fits 1920 x 1200, 1920 x 1440 does not";
  Framebuffer& screen = display->Screen();
  for (int y = 0; y < screen.height; ++y)
    for (int x = 0; x < screen.width; ++x)
      screen.pixels[y * screen.width + x] = x < 320 ? 0xC00000 : (y < 240 ? 0x0000A0 : 0x00FF00);
  display->Present(RECT{0, 0, 640, 480});
  // A later change shows only once it is presented.
  screen.pixels[0] = 0xFFFFFF;
  screen.pixels[479 * 640 + 639] = 0xFFFFFF;
  display->Present(RECT{630, 470, 640, 480});

  std::vector<uint32_t> shown;
  int width = 0, height = 0;
  ASSERT_TRUE(WindowDisplayReadPixels(&shown, &width, &height));
  ASSERT_EQ(width, 1280);
  ASSERT_EQ(height, 960);
  // Each framebuffer pixel covers a 2 x 2 block of the window.
  size_t wrong = 0;
  for (int y = 0; y < height; y += 7)
    for (int x = 0; x < width; x += 7)
      if (y / 2 > 0 || x / 2 > 0) wrong += (shown[y * width + x] & 0xFFFFFF) != screen.pixels[(y / 2) * 640 + x / 2];
  EXPECT_EQ(wrong, 0u);
  EXPECT_EQ(shown[0] & 0xFFFFFF, 0xC00000u) << "not presented";
  EXPECT_EQ(shown[959 * 1280 + 1279] & 0xFFFFFF, 0xFFFFFFu);
  EXPECT_EQ(WindowTitle(), "Packly Self-Extractor");
  SetDisplayTitle("Caf\xE9");
  EXPECT_EQ(WindowTitle(), "Caf\xC3\xA9") << "ANSI title shown in UTF-8";
}

TEST_F(WindowTest, SdlInputBecomesInputEventsInScreenPixels) {
  ASSERT_TRUE(OpenDisplay("window")) << SDL_GetError();
  Drain();
  SDL_Event e;
  SDL_zero(e);
  e.type = SDL_MOUSEBUTTONDOWN;
  e.button.button = SDL_BUTTON_LEFT;
  e.button.state = SDL_PRESSED;
  e.button.clicks = 2;
  e.button.x = 401;
  e.button.y = 203;
  SDL_PushEvent(&e);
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
    if (event.kind != InputKind::MouseMove) events.push_back(event);
  }
  ASSERT_EQ(events.size(), 7u);
  EXPECT_EQ(events[0].kind, InputKind::ButtonDown);
  EXPECT_EQ(events[0].x, 200);
  EXPECT_EQ(events[0].y, 101);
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
}

TEST_F(WindowTest, ClipboardCarriesAnsiTextAsUtf8) {
  ASSERT_TRUE(OpenDisplay("window")) << SDL_GetError();
  ActiveDisplay()->SetClipboardText("C:\\Caf\xE9");
  EXPECT_EQ(ActiveDisplay()->ClipboardText(), "C:\\Caf\xE9");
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

// Text from the desktop reaches the program as the same characters in code
// page 1252, typed or pasted, and goes back out the same way. What 1252 lacks
// is not taken (it might become part of a name): typed, that character is
// dropped; pasted, nothing is.
TEST_F(WindowTest, DesktopTextIsTakenOnlyAsItWasTyped) {
  ASSERT_TRUE(OpenDisplay("window")) << SDL_GetError();
  Drain();
  struct Case {
    const char* utf8;    // the desktop's text
    const char* typed;   // what the program sees when it is typed
    const char* pasted;  // what the program sees when it is pasted
  };
  // utf8                                                   typed                       pasted
  const Case cases[] = {
      {"a", "a", "a"},                                                                        // ASCII
      {"\xC3\xA9", "\xE9", "\xE9"},                                                             // in code page 1252
      {"\xE2\x82\xAC", "\x80", "\x80"},                                                        // in 1252, upper range
      {"\xC5\x82", "", ""},                                                                   // outside 1252
      {"\xE4\xB8\xAD!", "!", ""},                                                              // outside, then ASCII
      {"caf\xC3\xA9 \xE2\x82\xAC \xE2\x80\x9Cok\xE2\x80\x9D", "caf\xE9 \x80 \x93ok\x94", "caf\xE9 \x80 \x93ok\x94"},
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

    ASSERT_EQ(SDL_SetClipboardText(c.utf8), 0) << SDL_GetError();
    EXPECT_EQ(ActiveDisplay()->ClipboardText(), c.pasted) << "pasted, " << c.utf8;

    ActiveDisplay()->SetClipboardText(c.typed);
    char* shown = SDL_GetClipboardText();
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(std::string(shown), CodePageToUtf8(c.typed, CodePage::Ansi1252)) << "copied, " << c.utf8;
    SDL_free(shown);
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

}  // namespace
