// The 3-D control library built into the layer: LoadLibrary of "CTL3DV2.DLL"
// or "CTL3D.DLL" finds it, and its Ctl3dRegister and Ctl3dAutoSubclass entry
// points make every later dialog draw its controls in the 3-D style.
#ifndef PACKLY_PLATFORM_CTL3D_H
#define PACKLY_PLATFORM_CTL3D_H

#include "platform/win16.h"

// True between Ctl3dRegister + Ctl3dAutoSubclass and Ctl3dUnregister; the
// window system reads it when it draws a dialog.
bool PlatformCtl3dActive(void);

// What the program did with the library, for tests.
struct Ctl3dCalls {
  int loads;           // successful LoadLibrary calls for the library
  int registers;       // Ctl3dRegister
  int autoSubclasses;  // Ctl3dAutoSubclass
  int unregisters;     // Ctl3dUnregister
  HINSTANCE lastInstance;  // the instance handed to the last entry point called
};
Ctl3dCalls PlatformCtl3dCalls(void);
void PlatformCtl3dReset(void);  // clears the counts and the 3-D style

#endif
