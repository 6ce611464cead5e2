// The two message tables, decoded once at start-up through the memory sink.
#include "container/container.h"
#include "engine/engine.h"
#include "platform/kernel.h"
#include "platform/keyboard.h"

static char* windowTexts;
static char* dosTexts;

static char* DecodeTable(const uint8_t* stream, uint16_t length, UINT blockSize) {
  char* block = (char*)LocalAlloc(LMEM_FIXED | LMEM_ZEROINIT, blockSize);
  if (!block) ReportHeaderCorrupt();
  // The stream lies inside the prefix that the CRC check has passed, so its
  // result is not examined; the last byte stays 0 whatever it decodes to.
  DecodeInMemory(stream, length, (uint8_t*)block, blockSize - 1);
  return block;
}

void LoadMessageTable(void) {
  windowTexts = DecodeTable(windowMessageStream, windowMessageStreamLength, WINDOW_MESSAGE_BLOCK_SIZE);
  // Every text but the dialog template that follows them.
  OemToAnsiBuff(windowTexts, windowTexts, windowMessageOffsets[DIALOG_TEMPLATE_ENTRY]);
}

const char* MessageText(int index) { return windowTexts + windowMessageOffsets[index]; }

void LoadDosMessageTable(void) {
  dosTexts = DecodeTable(dosMessageStream, dosMessageStreamLength, DOS_MESSAGE_BLOCK_SIZE);
}

const char* DosMessageText(int index) { return dosTexts + dosMessageOffsets[index]; }
