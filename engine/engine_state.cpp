#include "engine/engine.h"

EngineState engine;
EngineHooks engineHooks;
CATCHBUF abortPoint;
char messageBuffer[MESSAGE_BUFFER_SIZE];

bool AllocateWorkBuffers(void) {
  engine.inflateWindow = (uint8_t*)LocalAlloc(LMEM_FIXED | LMEM_ZEROINIT, WINDOW_ALLOCATION);
  engine.inputBuffer = (uint8_t*)LocalAlloc(LMEM_FIXED | LMEM_ZEROINIT, WORK_BUFFER_ALLOCATION);
  engine.stagingBuffer = (uint8_t*)LocalAlloc(LMEM_FIXED | LMEM_ZEROINIT, WORK_BUFFER_ALLOCATION);
  return engine.inflateWindow && engine.inputBuffer && engine.stagingBuffer;
}

void ReleaseWorkBuffers(void) {
  if (engine.inflateWindow) LocalFree(engine.inflateWindow);
  if (engine.inputBuffer) LocalFree(engine.inputBuffer);
  if (engine.stagingBuffer) LocalFree(engine.stagingBuffer);
  engine.inflateWindow = nullptr;
  engine.inputBuffer = nullptr;
  engine.stagingBuffer = nullptr;
}
