// Shared set-up for the USER tests: a fresh headless display and window system,
// and the main dialog's template built from its table of controls.
#ifndef PACKLY_TESTS_USER_FIXTURE_H
#define PACKLY_TESTS_USER_FIXTURE_H

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/user.h"
#include "platform/user/headless_driver.h"

class UserTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
};

struct TemplateControl {
  const char* className;  // "button", "edit", "static" or a class name of its own
  WORD id;
  int16_t x, y, cx, cy;
  DWORD style;
  const char* text;
};

// The main dialog's controls, in template order.
const std::vector<TemplateControl>& MainDialogControls();
std::vector<BYTE> BuildDialogTemplate(DWORD style, int16_t x, int16_t y, int16_t cx, int16_t cy, WORD pointSize,
                                      const char* face, const char* caption,
                                      const std::vector<TemplateControl>& controls);
std::vector<BYTE> MainDialogTemplate();

// Runs a modal dialog from template bytes; `onIdle` is the idle hook.
int RunDialog(const std::vector<BYTE>& bytes, DLGPROC proc, std::function<bool()> onIdle, HWND owner = 0);

// A script of steps for the idle hook: each call runs the next step; when
// they are used up the hook returns false (the system Close).
std::function<bool()> Script(std::vector<std::function<void()>> steps);

// Messages a test window or dialog received, by message number.
struct Received {
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
};
extern std::vector<Received> received;

#endif
