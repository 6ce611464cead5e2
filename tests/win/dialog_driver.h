// Runs the main dialog in-process on the headless display: the engine is set
// up over a plain ZIP (no container), and a script plays the user, one step
// each time a modal loop runs out of work.
#ifndef PACKLY_TESTS_WIN_DIALOG_DRIVER_H
#define PACKLY_TESTS_WIN_DIALOG_DRIVER_H

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "platform/user.h"
#include "platform/user/headless_driver.h"
#include "tests/support/scoped_env.h"
#include "tests/support/scratch_dir.h"
#include "win/windows_front_end.h"

// What the dialog shows at one moment.
struct DialogView {
  std::string title, intro, folder, status, runLabel, command;
  bool runBoxVisible = false, runBoxChecked = false, overwriteChecked = false;
  bool meterVisible = false, statusVisible = false, unzipEnabled = false;
  int defaultId = 0;  // DM_GETDEFID, 0 when none
  LRESULT meterPosition = 0;
};
DialogView ViewOf(HWND dialog);

// A message box as it was answered, with the dialog as it stood then.
struct SeenBox {
  std::string title, text;
  HWND owner;
  UINT style;
  int defaultId;
  int answer;
  std::optional<DialogView> dialog;
};

// A step for a message box returns the button to press, or 0 to leave the
// box open (it did something else, such as moving the clock on).
using BoxStep = std::function<int(const MessageBoxInfo&)>;
using DialogStep = std::function<void(HWND dialog)>;
BoxStep Press(int id);
BoxStep AdvanceClock(DWORD ms);

class DialogTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Writes the archive as the program's own file, setup.exe in the test's
  // folder (or in a folder below it), and opens it as the engine's input.
  void UseArchive(const std::string& zipBytes, uint32_t totalSize = 0, const std::string& folder = "");
  void SetTargetFolder(const std::string& folder);  // as the settings block would
  // DialogBoxIndirect with the template of message 33 and MainDialogProc.
  int RunDialog();

  // Runs when the dialog waits (no box open); when none is left the dialog
  // gets the system Close.
  std::deque<DialogStep> dialogSteps;
  // Answers boxes in order; a box with no step left gets its default button.
  std::deque<BoxStep> boxSteps;

  std::vector<SeenBox> boxes;
  std::optional<DialogView> atInit;              // after WM_INITDIALOG
  std::vector<DialogView> afterUnzip;            // after each Unzip command
  bool closedByScript = false;                   // the script ran out
  HWND dialog = 0;

  ScratchDir dir;
  std::string archivePath;

 private:
  friend BOOL CALLBACK WatchingDialogProc(HWND, UINT, WPARAM, LPARAM);
  friend bool RunIdle(DialogTest* test);
  bool OnIdle();
  std::string savedCwd_;
};

// The window message table, decoded once for the whole test program (the
// program never frees it either).
void LoadMessagesOnce(void);

// A DOS path as the platform gives it back for a host path.
std::string DosForm(std::string hostPath);
// Waits for a file that a started program writes; its content, or "" when it
// does not come.
std::string WaitForFileContent(const std::string& path);
void WriteScript(const std::string& path, const std::string& body);

#endif
