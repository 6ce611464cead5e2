// Engine errors: the text comes from the front end's table, the details from
// the engine's state, and the front end shows it and never comes back. A
// member that is not written is no error, but it is named too: the run goes
// on and its result tells.
#include "engine/engine.h"
#include "platform/wsprintf.h"

void EngineFail(const char* text) {
  engineHooks.reportError(text);
  // Both front ends leave through reportError; should one come back, the run
  // still must not go on.
  Throw(&abortPoint, UNWIND_ABORT);
}

void ReportEngineErrorWith(EngineText which, const char* detail) {
  wsprintf(messageBuffer, engineHooks.text(which), detail);
  EngineFail(messageBuffer);
}

void ReportEngineError(EngineText which) {
  switch (which) {
    case TEXT_READ_ERROR:
      ReportEngineErrorWith(which, engine.modulePath);
    case TEXT_WRITE_ERROR:
    case TEXT_CANT_CREATE_FILE:
      ReportEngineErrorWith(which, engineHooks.outputName());
    default:
      EngineFail(engineHooks.text(which));
  }
}

void ReportReadError(void) { ReportEngineError(TEXT_READ_ERROR); }

bool SkipMember(SkipReason why) {
  engine.filesSkipped++;
  if (engineHooks.memberSkipped) engineHooks.memberSkipped(why);
  return false;
}
