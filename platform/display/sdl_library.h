// SDL2, opened when the window display is first asked for: the functions
// the window backend calls, in one table with the types of SDL's own
// prototypes. Nothing else of the layer calls SDL; its headers give the
// types and constants.
#ifndef PACKLY_PLATFORM_DISPLAY_SDL_LIBRARY_H
#define PACKLY_PLATFORM_DISPLAY_SDL_LIBRARY_H

#include <SDL.h>

#include "platform/base/host_library.h"

// As SDL_syswm.h declares it; that header brings the X libraries' macros
// with it, and is included only where the window's X id is read.
extern "C" DECLSPEC SDL_bool SDLCALL SDL_GetWindowWMInfo(SDL_Window* window, struct SDL_SysWMinfo* info);

#define PACKLY_SDL2_FUNCTIONS(F)                                                                            \
  F(SDL_SetHint) F(SDL_InitSubSystem) F(SDL_QuitSubSystem) F(SDL_GetCurrentVideoDriver) F(SDL_GetTicks)    \
  F(SDL_GetDisplayUsableBounds) F(SDL_GetDisplayDPI) F(SDL_GetCurrentDisplayMode) F(SDL_CreateWindow)       \
  F(SDL_DestroyWindow) F(SDL_GetWindowID) F(SDL_GetWindowSize) F(SDL_SetWindowSize) F(SDL_SetWindowPosition) \
  F(SDL_SetWindowTitle) F(SDL_SetWindowModalFor) F(SDL_ShowWindow) F(SDL_HideWindow) F(SDL_RaiseWindow)     \
  F(SDL_GetWindowSurface) F(SDL_UpdateWindowSurface) F(SDL_UpdateWindowSurfaceRects) F(SDL_LockSurface)     \
  F(SDL_UnlockSurface) F(SDL_FillRect) F(SDL_MapRGB) F(SDL_ConvertPixels) F(SDL_IntersectRect)              \
  F(SDL_CreateSystemCursor) F(SDL_FreeCursor) F(SDL_SetCursor) F(SDL_StartTextInput) F(SDL_PumpEvents)      \
  F(SDL_PeepEvents) F(SDL_WaitEventTimeout) F(SDL_GetGlobalMouseState) F(SDL_SetClipboardText)              \
  F(SDL_GetClipboardText) F(SDL_free) F(SDL_SetWindowInputFocus) F(SDL_GetWindowWMInfo)

struct Sdl2Functions {
  PACKLY_SDL2_FUNCTIONS(PACKLY_HOST_FUNCTION_MEMBER)
  template <typename R>
  void ResolveWith(R& r) {
    PACKLY_SDL2_FUNCTIONS(PACKLY_HOST_FUNCTION_RESOLVE)
  }
};

// Usable once LoadSdl2 has returned true.
extern Sdl2Functions sdl2;
// Opens libSDL2 at the first call; false when it cannot be had here
// (HostLibraryFailure says why).
bool LoadSdl2();

#endif
