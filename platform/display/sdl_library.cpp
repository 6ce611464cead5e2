#include "platform/display/sdl_library.h"

// The SONAME of the SDL2 these headers describe.
static_assert(SDL_MAJOR_VERSION == 2, "libSDL2-2.0.so.0 is SDL 2");

Sdl2Functions sdl2;

bool LoadSdl2() {
  static const bool loaded = LoadHostFunctions("libSDL2-2.0.so.0", &sdl2);
  return loaded;
}
