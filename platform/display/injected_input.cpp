// Input composed of InputEvents for the active display, the way the window
// backend would deliver a user's clicks and keys (see headless.h for the key
// and Text conventions).
#include "platform/display.h"

namespace {

// Key codes as Win16 numbers them (the layer's VK_* names live with USER).
constexpr WORD kVkBack = 0x08;
constexpr WORD kVkTab = 0x09;
constexpr WORD kVkReturn = 0x0D;
constexpr WORD kVkEscape = 0x1B;
constexpr WORD kVkSpace = 0x20;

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

char KeyCharOf(WORD virtualKey) {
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

// A backend takes every injected event or none, so a composed input that
// fails fails at its first event, with nothing queued.
bool InjectDisplayInput(const InputEvent& event) {
  DisplayBackend* display = ActiveDisplay();
  return display != nullptr && display->InjectInput(event);
}

bool InjectClick(int16_t x, int16_t y, int button) {
  for (InputKind kind : {InputKind::MouseMove, InputKind::ButtonDown, InputKind::ButtonUp}) {
    InputEvent event = BlankEvent(kind);
    event.x = x;
    event.y = y;
    if (kind != InputKind::MouseMove) event.button = button;
    if (!InjectDisplayInput(event)) return false;
  }
  return true;
}

bool InjectKeyPress(WORD virtualKey) {
  if (!InjectDisplayInput(KeyEvent(InputKind::KeyDown, virtualKey))) return false;
  char c = KeyCharOf(virtualKey);
  if (c != 0) InjectDisplayInput(TextEvent(c));
  return InjectDisplayInput(KeyEvent(InputKind::KeyUp, virtualKey));
}

bool InjectTypedText(const char* ansiText) {
  if (ansiText == nullptr) return false;
  for (const char* p = ansiText; *p != '\0'; ++p) {
    WORD key = KeyForChar(*p);
    if (!InjectDisplayInput(KeyEvent(InputKind::KeyDown, key))) return false;
    InjectDisplayInput(TextEvent(*p == '\n' ? '\r' : *p));
    InjectDisplayInput(KeyEvent(InputKind::KeyUp, key));
  }
  return true;
}

bool AdvanceDisplayClock(DWORD ms) {
  DisplayBackend* display = ActiveDisplay();
  return display != nullptr && display->AdvanceClock(ms);
}
