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
  if (frontEnd.meterVisible) return;  // the meter paints the same text itself
  SetDlgItemText(frontEnd.dialogWindow, IDC_STATUS, text);
  InvalidateRect(GetDlgItem(frontEnd.dialogWindow, IDC_STATUS), nullptr, FALSE);
}

static WPARAM PercentDone(void) {
  // A header without a total gives nothing to divide by; the meter shows full.
  if (frontEnd.totalSize == 0) return 100;
  return (WPARAM)((uint64_t)frontEnd.bytesDone * 100 / frontEnd.totalSize);
}

void CountMeterProgress(uint16_t count) {
  frontEnd.bytesDone += count;
  if (frontEnd.bytesDone < frontEnd.bytesReported + 65536u) return;
  frontEnd.bytesReported = frontEnd.bytesDone;
  if (frontEnd.meterVisible) SendDlgItemMessage(frontEnd.dialogWindow, IDC_METER, MTR_SETPOS, PercentDone(), 0);
  InvalidateRect(GetDlgItem(frontEnd.dialogWindow, IDC_METER), nullptr, FALSE);
}
