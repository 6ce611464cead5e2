// When a message box closes (About, Help, a question during a run, the
// result), the focus is back on the control that had it, as in Windows, so
// the next key acts where the user left off.
#include <sys/stat.h>

#include "tests/support/zip_writer.h"
#include "tests/win/dialog_driver.h"

namespace {

// Columns: the keys that open the box(es) from the dialog's first state (the
// folder field focused); the boxes that open, each answered with its default
// button (Yes to the overwrite question); the control that had the focus when
// the first one opened, which has it again after the last; what Space then
// does (on a push button it opens its box once more, on the check box it
// checks it).
struct FocusCase {
  const char* label;
  std::vector<WORD> keys;  // VK codes; an entry with VK_MENU in its high byte is Alt held
  size_t boxes;
  int focusBefore;
  bool spaceChecks;
};

void PrintTo(const FocusCase& c, std::ostream* os) { *os << c.label; }

constexpr WORD Alt(char key) { return static_cast<WORD>((VK_MENU << 8) | key); }

class FocusReturn : public DialogTest, public ::testing::WithParamInterface<FocusCase> {};

TEST_P(FocusReturn, ComesBackToTheControlThatHadIt) {
  const FocusCase& c = GetParam();
  std::string out = dir.Join("out");
  mkdir(out.c_str(), 0755);
  WriteFile(out + "/readme.txt", "old\n");
  UseArchive([] {
    ZipWriter zip;
    zip.Add(StoredMember("readme.txt", "new\n"));
    return zip.Finish();
  }());
  SetTargetFolder(out);
  int focusAfter = 0;
  std::string folderAfter;
  bool checkedAfter = false;
  dialogSteps.push_back([&](HWND) {
    for (WORD key : c.keys) (key >> 8) == VK_MENU ? DriverPressKeyWith(VK_MENU, key & 0xFF) : DriverPressKey(key);
  });
  dialogSteps.push_back([&](HWND d) {
    focusAfter = GetDlgCtrlID(GetFocus());
    EXPECT_EQ(GetParent(GetFocus()), d);
    DriverPressKey(VK_SPACE);
  });
  dialogSteps.push_back([&](HWND d) {
    char folder[300] = "";
    GetDlgItemText(d, IDC_FOLDER, folder, sizeof folder);
    folderAfter = folder;
    checkedAfter = IsDlgButtonChecked(d, IDC_OVERWRITE) != 0;
  });
  RunDialog();
  EXPECT_EQ(focusAfter, c.focusBefore);
  EXPECT_EQ(folderAfter, out) << "Space went to the folder field";
  EXPECT_EQ(checkedAfter, c.spaceChecks);
  EXPECT_EQ(boxes.size(), c.boxes + (c.spaceChecks ? 0 : 1)) << "Space on the button opens its box again";
}

INSTANTIATE_TEST_SUITE_P(
    Boxes, FocusReturn,
    ::testing::Values(FocusCase{"AboutByItsMnemonic", {VK_TAB, Alt('A')}, 1, IDC_ABOUT, false},
                      FocusCase{"HelpByItsMnemonic", {VK_TAB, Alt('H')}, 1, IDC_HELP, false},
                      FocusCase{"AboutFromItsButton", {VK_TAB, VK_TAB, VK_TAB, VK_TAB, VK_TAB, VK_TAB, VK_SPACE},
                                1, IDC_ABOUT, false},
                      FocusCase{"OverwriteQuestionAndResult", {VK_TAB, VK_RETURN}, 2, IDC_OVERWRITE, true}),
    [](const ::testing::TestParamInfo<FocusCase>& info) { return std::string(info.param.label); });

}  // namespace
