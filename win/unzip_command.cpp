// The Unzip command: read the folder and the options, run the extraction
// with the meter and the status line, report the result, and run the
// command of the archive when done.
#include "engine/engine.h"
#include "container/container.h"
#include "platform/keyboard.h"
#include "platform/wsprintf.h"
#include "win/windows_front_end.h"

UINT meterTimer;

static void MakeCloseTheDefault(HWND dialog) {
  SendMessage(dialog, DM_SETDEFID, IDCANCEL, 0);
  SendDlgItemMessage(dialog, IDOK, BM_SETSTYLE, BS_PUSHBUTTON, 1);
  SendDlgItemMessage(dialog, IDCANCEL, BM_SETSTYLE, BS_DEFPUSHBUTTON, 1);
}

static void ShowMeterInPlaceOfStatus(HWND dialog, HWND meter) {
  HWND status = GetDlgItem(dialog, IDC_STATUS);
  if (status) ShowWindow(status, SW_HIDE);
  frontEnd.meterVisible = 1;
  ShowWindow(meter, SW_SHOW);
}

static void ResetMeter(HWND dialog) {
  frontEnd.meterVisible = 0;
  HWND meter = GetDlgItem(dialog, IDC_METER);
  if (!meter) return;
  SendMessage(meter, MTR_SETPOS, 0, 0);
  SendMessage(meter, MTR_SETRANGE, 100, 0);
  meterTimer = SetTimer(dialog, 0, 500, nullptr);
  if (meterTimer == 0) ShowMeterInPlaceOfStatus(dialog, meter);
}

static void RestoreStatusLine(HWND dialog) {
  HWND meter = GetDlgItem(dialog, IDC_METER);
  SendDlgItemMessage(dialog, IDC_METER, MTR_SETPOS, 100, 0);
  InvalidateRect(dialog, nullptr, FALSE);
  if (meter && frontEnd.meterVisible) {
    ShowWindow(meter, SW_HIDE);
    ShowWindow(GetDlgItem(dialog, IDC_STATUS), SW_SHOW);
  }
  InvalidateRect(dialog, nullptr, FALSE);
  SetDlgItemText(dialog, IDC_STATUS, "");
}

static void RunWhenDone(HWND dialog) {
  if (!SendDlgItemMessage(dialog, IDC_RUN_WHEN_DONE, BM_GETCHECK, 0, 0)) return;
  if (ChangeToFolder(engine.targetFolder) != 0) {
    MessageBox(dialog, MessageText(MSG_CHANGE_FOLDER_ERROR), PRODUCT_TITLE, MB_OK);
    return;
  }
  RunCommand(engine.runCommand);
  EndDialog(dialog, 1);
}

static void ReportResult(HWND dialog) {
  char text[300];
  wsprintf(text, MessageText(MSG_RESULT), engine.filesExtracted);
  SetDlgItemText(dialog, IDC_STATUS, text);
  if (!frontEnd.automaticMode) MessageBox(dialog, text, PRODUCT_TITLE, MB_OK);
}

void UnzipCommand(HWND dialog) {
  MakeCloseTheDefault(dialog);
  EnableWindow(GetDlgItem(dialog, IDOK), FALSE);
  frontEnd.overwriteAll = (uint8_t)(SendDlgItemMessage(dialog, IDC_OVERWRITE, BM_GETCHECK, 0, 0) != 0);
  GetDlgItemText(dialog, IDC_FOLDER, engine.targetFolder, MEMBER_NAME_MAX);
  AnsiToOem(engine.targetFolder, engine.targetFolder);
  if (engine.targetFolder[0] == '\0') {
    MessageBox(dialog, MessageText(MSG_NO_FOLDER), PRODUCT_TITLE, MB_OK | MB_ICONHAND);
  } else {
    SetDlgItemText(dialog, IDC_STATUS, "");
    ResetMeter(dialog);
    frontEnd.bytesDone = 0;
    frontEnd.bytesReported = 0;
    engine.filesExtracted = 0;
    int code = RunExtraction();
    RestoreStatusLine(dialog);
    if (code != 0) {
      SetDlgItemText(dialog, IDC_STATUS, MessageText(MSG_UNZIP_ABORTED));
      EndDialog(dialog, 1);
    } else {
      ReportResult(dialog);
      RunWhenDone(dialog);
      if (frontEnd.automaticMode) PostMessage(dialog, WM_COMMAND, IDCANCEL, 0);
    }
  }
  EnableWindow(GetDlgItem(dialog, IDOK), TRUE);
}

void MeterTimerTick(HWND dialog) {
  if (meterTimer != 0) {
    KillTimer(dialog, meterTimer);
    meterTimer = 0;
  }
  // A run that has done a third or more in its first half second will soon
  // be over: the meter would only flash, so the status line goes on naming
  // the members.
  HWND meter = GetDlgItem(dialog, IDC_METER);
  if (meter && frontEnd.bytesDone < frontEnd.totalSize / 3) {
    ShowMeterInPlaceOfStatus(dialog, meter);
    InvalidateRect(meter, nullptr, FALSE);
  }
}
