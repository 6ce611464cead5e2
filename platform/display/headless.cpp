#include "platform/display/headless.h"

#include <deque>

#include "platform/display/memory_framebuffer.h"

namespace {

// Key codes as Win16 numbers them (the layer's VK_* names live with USER).
constexpr WORD kVkBack = 0x08;
constexpr WORD kVkTab = 0x09;
constexpr WORD kVkReturn = 0x0D;
constexpr WORD kVkEscape = 0x1B;
constexpr WORD kVkSpace = 0x20;

class HeadlessDisplay : public DisplayBackend {
 public:
  bool IsHeadless() const override { return true; }
  Framebuffer& Screen() override { return framebuffer_.Screen(); }
  void Present(const RECT&) override {}
  bool NextInput(InputEvent* event) override {
    if (queue_.empty()) return false;
    *event = queue_.front();
    queue_.pop_front();
    return true;
  }
  void WaitForInput(DWORD timeoutMs) override {
    if (advanceOnWait_ && queue_.empty()) now_ += timeoutMs;
  }
  DWORD Now() const override { return now_; }
  void SetCursorShape(CursorShape shape) override { cursor_ = shape; }
  void SetClipboardText(const std::string& ansiText) override { clipboard_ = ansiText; }
  std::string ClipboardText() override { return clipboard_; }

  void Advance(DWORD ms) { now_ += ms; }
  void Inject(const InputEvent& event) { queue_.push_back(event); }
  size_t Pending() const { return queue_.size(); }
  void SetAdvanceOnWait(bool advance) { advanceOnWait_ = advance; }

 private:
  MemoryFramebuffer framebuffer_;
  std::deque<InputEvent> queue_;
  DWORD now_ = 0;
  bool advanceOnWait_ = false;
  CursorShape cursor_ = CursorShape::Arrow;
  std::string clipboard_;
};

HeadlessDisplay* ActiveHeadless() {
  DisplayBackend* display = ActiveDisplay();
  if (display == nullptr || !display->IsHeadless()) return nullptr;
  return dynamic_cast<HeadlessDisplay*>(display);
}

InputEvent BlankEvent(InputKind kind) {
  InputEvent event{};
  event.kind = kind;
  return event;
}

InputEvent KeyEvent(InputKind kind, WORD virtualKey) {
  InputEvent event = BlankEvent(kind);
  event.virtualKey = virtualKey;
  return event;
}

InputEvent TextEvent(char c) {
  InputEvent event = BlankEvent(InputKind::Text);
  event.ansiChar = c;
  return event;
}

WORD KeyForChar(char c) {
  if (c >= 'a' && c <= 'z') return static_cast<WORD>(c - 'a' + 'A');
  if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ') return static_cast<WORD>(c);
  if (c == '\r' || c == '\n') return kVkReturn;
  if (c == '\t') return kVkTab;
  if (c == '\b') return kVkBack;
  if (c == 0x1B) return kVkEscape;
  return 0;
}

}  // namespace

std::unique_ptr<DisplayBackend> CreateHeadlessDisplay() { return std::make_unique<HeadlessDisplay>(); }

char HeadlessKeyChar(WORD virtualKey) {
  if (virtualKey >= 'A' && virtualKey <= 'Z') return static_cast<char>(virtualKey - 'A' + 'a');
  if (virtualKey >= '0' && virtualKey <= '9') return static_cast<char>(virtualKey);
  switch (virtualKey) {
    case kVkSpace: return ' ';
    case kVkReturn: return '\r';
    case kVkTab: return '\t';
    case kVkBack: return '\b';
    case kVkEscape: return 0x1B;
    default: return 0;
  }
}

bool HeadlessAdvanceClock(DWORD ms) {
  HeadlessDisplay* display = ActiveHeadless();
  if (display == nullptr) return false;
  display->Advance(ms);
  return true;
}

bool HeadlessInjectInput(const InputEvent& event) {
  HeadlessDisplay* display = ActiveHeadless();
  if (display == nullptr) return false;
  display->Inject(event);
  return true;
}

bool HeadlessClick(int16_t x, int16_t y, int button) {
  HeadlessDisplay* display = ActiveHeadless();
  if (display == nullptr) return false;
  for (InputKind kind : {InputKind::MouseMove, InputKind::ButtonDown, InputKind::ButtonUp}) {
    InputEvent event = BlankEvent(kind);
    event.x = x;
    event.y = y;
    if (kind != InputKind::MouseMove) event.button = button;
    display->Inject(event);
  }
  return true;
}

bool HeadlessKeyPress(WORD virtualKey) {
  HeadlessDisplay* display = ActiveHeadless();
  if (display == nullptr) return false;
  display->Inject(KeyEvent(InputKind::KeyDown, virtualKey));
  char c = HeadlessKeyChar(virtualKey);
  if (c != 0) display->Inject(TextEvent(c));
  display->Inject(KeyEvent(InputKind::KeyUp, virtualKey));
  return true;
}

bool HeadlessTypeText(const char* ansiText) {
  HeadlessDisplay* display = ActiveHeadless();
  if (display == nullptr || ansiText == nullptr) return false;
  for (const char* p = ansiText; *p != '\0'; ++p) {
    WORD key = KeyForChar(*p);
    display->Inject(KeyEvent(InputKind::KeyDown, key));
    display->Inject(TextEvent(*p == '\n' ? '\r' : *p));
    display->Inject(KeyEvent(InputKind::KeyUp, key));
  }
  return true;
}

size_t HeadlessPendingInput() {
  HeadlessDisplay* display = ActiveHeadless();
  return display == nullptr ? 0 : display->Pending();
}

void HeadlessSetAdvanceOnWait(bool advance) {
  HeadlessDisplay* display = ActiveHeadless();
  if (display != nullptr) display->SetAdvanceOnWait(advance);
}
