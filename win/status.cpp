// What the dialog shows while a run goes on: the member being written, in
// the status line or on the meter, and the meter's position.
#include "container/container.h"
#include "engine/engine.h"
#include "platform/wsprintf.h"
#include "win/windows_front_end.h"

void FormatStatusText(char (&text)[STATUS_TEXT_SIZE]) {
  wsprintf(text, MessageText(MSG_UNZIPPING), BaseName(engine.ansiTargetPath));
}

void ShowUnzippingStatus(void) {
  char text[STATUS_TEXT_SIZE];
  FormatStatusText(text);
  if (engine.meterVisible) return;  // the meter paints the same text itself
  SetDlgItemText(engine.dialogWindow, IDC_STATUS, text);
  InvalidateRect(GetDlgItem(engine.dialogWindow, IDC_STATUS), nullptr, FALSE);
}

static WPARAM PercentDone(void) {
  // A header without a total gives nothing to divide by; the meter shows full.
  if (engine.totalSize == 0) return 100;
  return (WPARAM)((uint64_t)engine.bytesDone * 100 / engine.totalSize);
}

void CountMeterProgress(uint16_t count) {
  engine.bytesDone += count;
  if (engine.bytesDone < engine.bytesReported + 65536u) return;
  engine.bytesReported = engine.bytesDone;
  if (engine.meterVisible) SendDlgItemMessage(engine.dialogWindow, IDC_METER, MTR_SETPOS, PercentDone(), 0);
  InvalidateRect(GetDlgItem(engine.dialogWindow, IDC_METER), nullptr, FALSE);
}
