// The 3-D control library, when the archive asks for it and the system does
// not draw 3-D controls itself.
#include "engine/engine.h"
#include "platform/kernel.h"
#include "win/windows_front_end.h"

typedef BOOL(CALLBACK* Ctl3dCall)(HINSTANCE);

BOOL ctl3dRegistered;
static Ctl3dCall ctl3dAutoSubclass;
static Ctl3dCall ctl3dRegister;
static Ctl3dCall ctl3dUnregister;

// Entry points come back untyped; going through void(*)() is the cast that
// says so on purpose.
static Ctl3dCall EntryPoint(HINSTANCE library, LPCSTR name) {
  return reinterpret_cast<Ctl3dCall>(reinterpret_cast<void (*)()>(GetProcAddress(library, name)));
}

static bool LoadCtl3d(void) {
  HINSTANCE library = LoadLibrary("CTL3DV2.DLL");
  if (library < 32) library = LoadLibrary("CTL3D.DLL");
  if (library < 32) return false;
  ctl3dAutoSubclass = EntryPoint(library, "Ctl3dAutoSubclass");
  ctl3dRegister = EntryPoint(library, "Ctl3dRegister");
  ctl3dUnregister = EntryPoint(library, "Ctl3dUnregister");
  return ctl3dAutoSubclass && ctl3dRegister && ctl3dUnregister;
}

void Setup3dControls(BOOL enable, HINSTANCE instance) {
  if (frontEnd.onWindows395) return;
  if (!enable) {
    if (ctl3dRegistered) ctl3dUnregister(instance);
    return;
  }
  if (!LoadCtl3d()) return;
  ctl3dRegistered = TRUE;
  ctl3dRegister(instance);
  ctl3dAutoSubclass(instance);
}
