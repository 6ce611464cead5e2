// The window display backend: the framebuffer shown in an SDL2 window, scaled
// by the largest whole factor that fits the desktop; SDL input becomes
// InputEvents (see headless.h for the key and Text conventions).
#ifndef PACKLY_PLATFORM_DISPLAY_WINDOW_H
#define PACKLY_PLATFORM_DISPLAY_WINDOW_H

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/display.h"

// nullptr when SDL cannot open a window here.
std::unique_ptr<DisplayBackend> CreateWindowDisplay();

// The window's scale factor, and the pixels the window shows (read back from
// the renderer, 0x00RRGGBB, width x height of the window); false when the
// active display is not a window.
int WindowDisplayScale();
bool WindowDisplayReadPixels(std::vector<uint32_t>* pixels, int* width, int* height);

#endif
