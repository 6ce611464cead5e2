// SDL key and button codes as the layer's input codes.
#ifndef PACKLY_PLATFORM_DISPLAY_SDL_KEYS_H
#define PACKLY_PLATFORM_DISPLAY_SDL_KEYS_H

#include <SDL.h>

#include "platform/win16.h"

// The Win16 virtual-key code of an SDL key, 0 for keys the layer ignores.
WORD SdlKeyToVirtualKey(SDL_Keycode key);
// The character Windows gives a key that SDL sends no text for, or 0.
char SdlControlChar(WORD virtualKey);
// INPUT_BUTTON_*, 0 for other buttons.
int SdlButtonToInput(Uint8 button);

#endif
