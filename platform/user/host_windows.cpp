// The top-level windows as the display shows them. Whenever a top-level
// window's place, visibility, caption or owner changes, the display is told;
// a display that gives a window pixels of its own (a host window on the
// desktop) has it drawn there, with nothing of the other windows over it.
//
// A window made visible is shown to the display only once it and its
// children have been painted, so that the desktop never shows it without
// its pixels; until then it waits (Waiting), and each time painting has
// gone on the waiting windows are looked at again.
#include <map>
#include <set>

#include "platform/display.h"
#include "platform/gdi.h"
#include "platform/user/internal.h"
#include "platform/user/rects.h"

namespace user {
namespace {

// What the display was last told, by window.
std::map<HWND, TopLevelState>& Told() {
  static std::map<HWND, TopLevelState> told;
  return told;
}

std::set<HWND>& Waiting() {
  static std::set<HWND> waiting;
  return waiting;
}

TopLevelState StateOf(const Window& w) {
  TopLevelState state;
  state.rect = w.rect;
  state.visible = (w.style & WS_VISIBLE) != 0;
  state.title = GdiShownText(w.text, CodePage::Ansi1252);
  state.owner = w.owner;
  // An owned window without a caption is a menu or the like.
  state.popup = w.owner != 0 && !HasCaption(w);
  return state;
}

bool IsTopLevel(const Window& w) { return w.parent == 0 && w.handle != DesktopHandle(); }

}  // namespace

void SyncHostWindow(HWND hwnd) {
  Window* w = FindWindowRecord(hwnd);
  DisplayBackend* display = ActiveDisplay();
  if (w == nullptr || display == nullptr || !IsTopLevel(*w)) return;
  TopLevelState state = StateOf(*w);
  auto told = Told().find(hwnd);
  bool shown = told != Told().end() && told->second.visible;
  if (state.visible && !shown && NeedsPaint(hwnd)) {
    Waiting().insert(hwnd);
    state.visible = false;
  } else {
    Waiting().erase(hwnd);
  }
  if (told != Told().end() && told->second == state) return;
  Told()[hwnd] = state;
  display->UpdateTopLevel(hwnd, state);
}

void ShowPaintedHostWindows() {
  if (Waiting().empty()) return;
  std::vector<HWND> waiting(Waiting().begin(), Waiting().end());
  for (HWND hwnd : waiting)
    if (!NeedsPaint(hwnd)) SyncHostWindow(hwnd);
}

void ForgetHostWindow(HWND hwnd) {
  Waiting().erase(hwnd);
  if (Told().erase(hwnd) == 0) return;
  if (DisplayBackend* display = ActiveDisplay()) display->ForgetTopLevel(hwnd);
}

void ActivateHostWindow(HWND hwnd) {
  if (DisplayBackend* display = ActiveDisplay()) display->ActivateTopLevel(hwnd);
}

// Owners first, so that each host window can be put above its owner's.
void SyncAllHostWindows() {
  Told().clear();
  Waiting().clear();
  std::vector<HWND> tops = TopLevelWindows();
  for (auto it = tops.rbegin(); it != tops.rend(); ++it) SyncHostWindow(*it);
}

void ResetHostWindows() {
  DisplayBackend* display = ActiveDisplay();
  for (const auto& entry : Told())
    if (display != nullptr) display->ForgetTopLevel(entry.first);
  Told().clear();
  Waiting().clear();
}

bool HasOwnPixels(HWND top) {
  DisplayBackend* display = ActiveDisplay();
  return display != nullptr && top != 0 && display->TopLevelPixels(top) != nullptr;
}

RECT DrawableScreenRect(HWND top) {
  Window* w = FindWindowRecord(top);
  return w != nullptr && HasOwnPixels(top) ? w->rect : ScreenRect();
}

}  // namespace user
