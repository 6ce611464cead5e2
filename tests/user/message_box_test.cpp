#include <gtest/gtest.h>

#include "platform/display/headless.h"
#include "platform/gdi.h"
#include "user_fixture.h"

namespace {

int timerTicks = 0;

LRESULT CALLBACK OwnerProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_TIMER) ++timerTicks;
  return DefWindowProc(hwnd, message, wParam, lParam);
}

class MessageBoxTest : public UserTest {
 protected:
  void SetUp() override {
    UserTest::SetUp();
    timerTicks = 0;
    WNDCLASS wc{};
    wc.lpfnWndProc = OwnerProc;
    wc.hbrBackground = (HBRUSH)(COLOR_WINDOW + 1);
    wc.lpszClassName = "Owner";
    ASSERT_NE(RegisterClass(&wc), 0);
    owner = CreateWindow("Owner", "Owner", WS_POPUP | WS_CAPTION | WS_VISIBLE, 0, 0, 300, 200, 0, 0, 0, nullptr);
  }
  int Show(UINT style, std::vector<std::function<void()>> steps, const char* text = "Question?") {
    SetModalIdleHook(Script(std::move(steps)));
    int result = MessageBox(owner, text, "Packly Self-Extractor", style);
    SetModalIdleHook(nullptr);
    return result;
  }
  HWND owner = 0;
};

// (style, input given to the open box, result expected)
struct AnswerCase {
  const char* name;
  UINT style;
  std::function<void()> input;
  int expected;
};

void Key(WORD vk) { DriverPressKey(vk); }
void ClickButton(int id) {
  MessageBoxInfo info;
  ASSERT_TRUE(CurrentMessageBox(&info));
  DriverClickControl(info.hwnd, id);
}

TEST_F(MessageBoxTest, AnsweredByButtonsAndKeys) {
  const AnswerCase cases[] = {
      {"Enter on OK", MB_OK, [] { Key(VK_RETURN); }, IDOK},
      {"Escape on OK", MB_OK, [] { Key(VK_ESCAPE); }, IDOK},
      {"Escape on OK/Cancel", MB_OKCANCEL, [] { Key(VK_ESCAPE); }, IDCANCEL},
      {"Enter on No by default", MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2, [] { Key(VK_RETURN); }, IDNO},
      {"mnemonic Y", MB_YESNOCANCEL, [] { Key('Y'); }, IDYES},
      {"Alt+N", MB_YESNO, [] { DriverPressKeyWith(VK_MENU, 'N'); }, IDNO},
      {"Tab then Enter", MB_YESNOCANCEL, [] { Key(VK_TAB); Key(VK_RETURN); }, IDNO},
      {"Shift+Tab then Space", MB_OKCANCEL, [] { DriverPressKeyWith(VK_SHIFT, VK_TAB); Key(VK_SPACE); }, IDCANCEL},
      {"click Cancel", MB_YESNOCANCEL | MB_ICONHAND, [] { ClickButton(IDCANCEL); }, IDCANCEL},
      {"answered by the driver", MB_YESNO, [] { AnswerMessageBox(IDYES); }, IDYES},
  };
  for (const AnswerCase& c : cases) EXPECT_EQ(Show(c.style, {c.input}), c.expected) << c.name;
}

TEST_F(MessageBoxTest, EscapeDoesNothingOnYesNo) {
  bool stillOpen = false;
  int result = Show(MB_YESNO, {[] { Key(VK_ESCAPE); }, [&] {
                                 MessageBoxInfo info;
                                 stillOpen = CurrentMessageBox(&info);
                                 Key('N');
                               }});
  EXPECT_TRUE(stillOpen);
  EXPECT_EQ(result, IDNO);
}

TEST_F(MessageBoxTest, DescribesItselfAndDisablesItsOwner) {
  MessageBoxInfo info{};
  bool ownerEnabled = true;
  HWND active = 0, focus = 0;
  int result = Show(MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2, {[&] {
                      CurrentMessageBox(&info);
                      ownerEnabled = IsWindowEnabled(owner);
                      active = GetActiveWindow();
                      focus = GetFocus();
                    }},
                    "Abort unzip operation?");
  EXPECT_EQ(result, IDNO) << "the system Close of a Yes/No box answers its default";
  EXPECT_EQ(info.title, "Packly Self-Extractor");
  EXPECT_EQ(info.text, "Abort unzip operation?");
  EXPECT_EQ(info.owner, owner);
  ASSERT_EQ(info.buttons.size(), 2u);
  EXPECT_EQ(info.buttons[0].id, IDYES);
  EXPECT_EQ(info.buttons[0].text, "&Yes");
  EXPECT_EQ(info.buttons[1].text, "&No");
  EXPECT_EQ(info.defaultId, IDNO);
  EXPECT_EQ(active, info.hwnd);
  EXPECT_EQ(focus, info.buttons[1].hwnd) << "the default button has the focus";
  EXPECT_FALSE(ownerEnabled);
  EXPECT_TRUE(IsWindowEnabled(owner));
  EXPECT_FALSE(IsWindow(info.hwnd));
  MessageBoxInfo none;
  EXPECT_FALSE(CurrentMessageBox(&none));
}

TEST_F(MessageBoxTest, BoxIsCentredAndWrapsLongText) {
  RECT r{};
  std::string text = "Files";
  for (int i = 0; i < 60; ++i) text += " word";
  text += "\nsecond line";
  Show(MB_OK, {[&] {
         MessageBoxInfo info;
         CurrentMessageBox(&info);
         GetWindowRect(info.hwnd, &r);
       }},
       text.c_str());
  EXPECT_LE(std::abs((r.left + r.right) / 2 - 320), 1);
  EXPECT_LE(std::abs((r.top + r.bottom) / 2 - 240), 1);
  EXPECT_LT(r.right - r.left, 640);
  EXPECT_GT(r.bottom - r.top, 80);
}

TEST_F(MessageBoxTest, OtherWindowsKeepTheirTimersAndPaint) {
  SetTimer(owner, 1, 100, nullptr);
  int ticksSeen = 0;
  bool ownerPainted = false;
  Show(MB_OK, {[] { DriverAdvanceClock(150); },
               [&] {
                 ticksSeen = timerTicks;
                 InvalidateRect(owner, nullptr, TRUE);
               },
               [&] { ownerPainted = !GetUpdateRect(owner, nullptr, FALSE); }});
  EXPECT_EQ(ticksSeen, 1);
  EXPECT_TRUE(ownerPainted);
}

TEST_F(MessageBoxTest, NoDisplayNoBox) {
  CloseDisplay();
  EXPECT_EQ(MessageBox(0, "text", "title", MB_OK), 0);
}

TEST_F(MessageBoxTest, WithoutAHookTheDefaultAnswers) {
  EXPECT_EQ(MessageBox(owner, "q", "t", MB_YESNOCANCEL | MB_DEFBUTTON2), IDNO);
  EXPECT_EQ(MessageBox(0, "q", "t", MB_OKCANCEL), IDOK);
}

}  // namespace
