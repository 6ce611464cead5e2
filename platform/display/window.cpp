#include "platform/display/window.h"

#include <SDL.h>

#include <cstdlib>
#include <cstring>
#include <deque>

#include "platform/display/display_internal.h"
#include "platform/display/memory_framebuffer.h"
#include "platform/display/sdl_keys.h"
#include "platform/host_text.h"

namespace {

// The desktop's text is UTF-8; the program's is ANSI. What the user types or
// pastes may become a name, which must reach the host as it was typed: a
// character that code page 1252 lacks is not taken (typed, it is dropped; in
// a paste, nothing is pasted), never turned into a look-alike.
std::string ToUtf8(const std::string& ansi) { return CodePageToUtf8(ansi, CodePage::Ansi1252); }

std::string ToAnsi(const char* utf8) {
  std::string ansi;
  return Utf8ToCodePage(utf8, CodePage::Ansi1252, &ansi, true) ? ansi : std::string();
}

bool HasDesktop() {
  const char* x11 = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  return (x11 != nullptr && *x11 != '\0') || (wayland != nullptr && *wayland != '\0');
}

bool RealVideoDriver() {
  const char* driver = SDL_GetCurrentVideoDriver();
  // KMSDRM would take over the console when the desktop named is not there.
  return driver != nullptr && std::strcmp(driver, "dummy") != 0 && std::strcmp(driver, "offscreen") != 0 &&
         std::strcmp(driver, "kmsdrm") != 0;
}

// SDL would turn SIGINT and SIGTERM into a quit event, which the program
// reads as closing one dialog; a signal must end the process as usual.
void InitVideo() { SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1"); }

int FitScale() {
  SDL_Rect usable;
  if (SDL_GetDisplayUsableBounds(0, &usable) != 0) return 1;
  int scale = 1;
  while (SCREEN_WIDTH * (scale + 1) <= usable.w && SCREEN_HEIGHT * (scale + 1) <= usable.h) ++scale;
  return scale;
}

class WindowDisplay;
WindowDisplay* openWindow = nullptr;
bool videoHeld = false;  // WindowDisplayAvailable's hold on the video subsystem

class WindowDisplay : public DisplayBackend {
 public:
  ~WindowDisplay() override {
    if (openWindow == this) openWindow = nullptr;
    for (SDL_Cursor* cursor : cursors_) {
      if (cursor != nullptr) SDL_FreeCursor(cursor);
    }
    if (texture_ != nullptr) SDL_DestroyTexture(texture_);
    if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
    if (window_ != nullptr) SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }

  bool Open() {
    InitVideo();
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
    if (!RealVideoDriver()) return false;
    scale_ = FitScale();
    std::string title = ToUtf8(DisplayTitle());
    window_ = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                               SCREEN_WIDTH * scale_, SCREEN_HEIGHT * scale_, SDL_WINDOW_SHOWN);
    if (window_ == nullptr) return false;
    renderer_ = SDL_CreateRenderer(window_, -1, 0);
    if (renderer_ == nullptr) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    if (renderer_ == nullptr) return false;
    texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, SCREEN_WIDTH,
                                 SCREEN_HEIGHT);
    if (texture_ == nullptr) return false;
    cursors_[0] = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_ARROW);
    cursors_[1] = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_WAIT);
    SDL_StartTextInput();
    start_ = SDL_GetTicks();
    openWindow = this;
    Present(RECT{0, 0, SCREEN_WIDTH, SCREEN_HEIGHT});
    return true;
  }

  bool IsHeadless() const override { return false; }
  Framebuffer& Screen() override { return framebuffer_.Screen(); }

  void Present(const RECT& changed) override {
    Framebuffer& screen = framebuffer_.Screen();
    SDL_Rect area{changed.left, changed.top, changed.right - changed.left, changed.bottom - changed.top};
    SDL_Rect all{0, 0, screen.width, screen.height};
    if (!SDL_IntersectRect(&area, &all, &area)) return;
    const uint32_t* first = screen.pixels + static_cast<size_t>(area.y) * screen.width + area.x;
    SDL_UpdateTexture(texture_, &area, first, screen.width * 4);
    SDL_RenderClear(renderer_);
    SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
    SDL_RenderPresent(renderer_);
  }

  bool NextInput(InputEvent* event) override {
    SDL_Event sdlEvent;
    while (queue_.empty() && SDL_PollEvent(&sdlEvent)) Translate(sdlEvent);
    return Pop(event);
  }

  void WaitForInput(DWORD timeoutMs) override {
    if (!queue_.empty()) return;
    SDL_Event sdlEvent;
    Uint32 deadline = SDL_GetTicks() + timeoutMs;
    while (queue_.empty()) {
      Uint32 now = SDL_GetTicks();
      if (static_cast<int32_t>(deadline - now) <= 0) return;
      if (!SDL_WaitEventTimeout(&sdlEvent, static_cast<int>(deadline - now))) return;
      Translate(sdlEvent);
    }
  }

  DWORD Now() const override { return SDL_GetTicks() - start_; }

  void SetCursorShape(CursorShape shape) override {
    SDL_Cursor* cursor = cursors_[shape == CursorShape::Wait ? 1 : 0];
    if (cursor != nullptr) SDL_SetCursor(cursor);
  }

  void SetClipboardText(const std::string& ansiText) override {
    SDL_SetClipboardText(ToUtf8(ansiText).c_str());
  }

  std::string ClipboardText() override {
    char* utf8 = SDL_GetClipboardText();
    if (utf8 == nullptr) return std::string();
    std::string ansi = ToAnsi(utf8);
    SDL_free(utf8);
    return ansi;
  }

  // Input and time come from the desktop alone.
  bool InjectInput(const InputEvent&) override { return false; }
  bool AdvanceClock(DWORD) override { return false; }

  void Retitle() { SDL_SetWindowTitle(window_, ToUtf8(DisplayTitle()).c_str()); }
  int Scale() const { return scale_; }

  bool ReadPixels(std::vector<uint32_t>* pixels, int* width, int* height) {
    SDL_GetRendererOutputSize(renderer_, width, height);
    pixels->assign(static_cast<size_t>(*width) * *height, 0);
    // The back buffer is undefined after a present, so draw the last presented frame again.
    SDL_RenderClear(renderer_);
    SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
    return SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_RGB888, pixels->data(), *width * 4) == 0;
  }

 private:
  bool Pop(InputEvent* event) {
    if (queue_.empty()) return false;
    *event = queue_.front();
    queue_.pop_front();
    return true;
  }

  void Push(const InputEvent& event) { queue_.push_back(event); }

  InputEvent Mouse(InputKind kind, int x, int y) const {
    InputEvent event{};
    event.kind = kind;
    event.x = static_cast<int16_t>(x / scale_);
    event.y = static_cast<int16_t>(y / scale_);
    return event;
  }

  void Translate(const SDL_Event& e) {
    switch (e.type) {
      case SDL_QUIT: Push(InputEvent{InputKind::Close, 0, 0, 0, false, 0, false, 0}); break;
      case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_EXPOSED) Present(RECT{0, 0, SCREEN_WIDTH, SCREEN_HEIGHT});
        break;
      case SDL_MOUSEMOTION: Push(Mouse(InputKind::MouseMove, e.motion.x, e.motion.y)); break;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP: TranslateButton(e.button); break;
      case SDL_KEYDOWN:
      case SDL_KEYUP: TranslateKey(e.key); break;
      case SDL_TEXTINPUT: TranslateText(e.text.text); break;
      default: break;
    }
  }

  void TranslateButton(const SDL_MouseButtonEvent& b) {
    int button = SdlButtonToInput(b.button);
    if (button == 0) return;
    InputEvent event = Mouse(b.type == SDL_MOUSEBUTTONDOWN ? InputKind::ButtonDown : InputKind::ButtonUp, b.x, b.y);
    event.button = button;
    event.doubleClick = b.type == SDL_MOUSEBUTTONDOWN && b.clicks >= 2 && b.clicks % 2 == 0;
    Push(event);
  }

  void TranslateKey(const SDL_KeyboardEvent& k) {
    WORD vk = SdlKeyToVirtualKey(k.keysym.sym);
    if (vk == 0) return;
    InputEvent event{};
    event.kind = k.type == SDL_KEYDOWN ? InputKind::KeyDown : InputKind::KeyUp;
    event.virtualKey = vk;
    event.repeat = k.repeat != 0;
    Push(event);
    // SDL gives no text for these keys; Windows gives them characters.
    char control = SdlControlChar(vk);
    bool ctrl = (k.keysym.mod & KMOD_CTRL) != 0, alt = (k.keysym.mod & KMOD_ALT) != 0;
    if (ctrl && !alt && vk >= 'A' && vk <= 'Z') control = static_cast<char>(vk - 'A' + 1);
    else if (ctrl || alt) control = 0;
    if (k.type == SDL_KEYDOWN && control != 0) {
      InputEvent text{};
      text.kind = InputKind::Text;
      text.ansiChar = control;
      Push(text);
    }
  }

  void TranslateText(const char* utf8) {
    std::string typed;
    for (const std::string& character : Utf8Characters(utf8)) typed += ToAnsi(character.c_str());
    for (char c : typed) {
      InputEvent event{};
      event.kind = InputKind::Text;
      event.ansiChar = c;
      Push(event);
    }
  }

  MemoryFramebuffer framebuffer_;
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  SDL_Cursor* cursors_[2] = {nullptr, nullptr};
  std::deque<InputEvent> queue_;
  Uint32 start_ = 0;
  int scale_ = 1;
};

WindowDisplay* ActiveWindow() {
  DisplayBackend* display = ActiveDisplay();
  if (display == nullptr || display->IsHeadless()) return nullptr;
  return dynamic_cast<WindowDisplay*>(display);
}

}  // namespace

std::unique_ptr<DisplayBackend> CreateWindowDisplay() {
  if (!HasDesktop()) return nullptr;
  auto display = std::make_unique<WindowDisplay>();
  if (!display->Open()) return nullptr;
  return display;
}

bool WindowDisplayAvailable() {
  if (openWindow != nullptr) return true;
  WindowDisplayReleaseVideo();
  if (!HasDesktop()) return false;
  InitVideo();
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
  if (!RealVideoDriver()) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return false;
  }
  // Keep the connection: an X server with no client left resets itself
  // (Xvfb does), and a window opened during the reset would fail.
  videoHeld = true;
  return true;
}

void WindowDisplayReleaseVideo() {
  if (!videoHeld) return;
  videoHeld = false;
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

void WindowDisplayRetitle() {
  if (openWindow != nullptr) openWindow->Retitle();
}

int WindowDisplayScale() {
  WindowDisplay* window = ActiveWindow();
  return window == nullptr ? 0 : window->Scale();
}

bool WindowDisplayReadPixels(std::vector<uint32_t>* pixels, int* width, int* height) {
  WindowDisplay* window = ActiveWindow();
  return window != nullptr && window->ReadPixels(pixels, width, height);
}
