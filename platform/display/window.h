// The window display backend over SDL2: each top-level window of the program
// is a host window of its own (host_window.h) on the screen's place on the
// desktop (host_screen.h); SDL input becomes InputEvents in screen
// coordinates (see headless.h for the key and Text conventions). What the
// windows draw is shown from their dirty rectangles at most once per display
// refresh, when input is read or waited for, or when more is drawn once the
// refresh is due; never per DC.
#ifndef PACKLY_PLATFORM_DISPLAY_WINDOW_H
#define PACKLY_PLATFORM_DISPLAY_WINDOW_H

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/display.h"

// nullptr when SDL cannot open a window here.
std::unique_ptr<DisplayBackend> CreateWindowDisplay();

// For tests, on the active window display (0 or false otherwise): the host
// scale; the SDL window id of a top-level window's host window; what that
// host window shows (0x00RRGGBB); how many refreshes have shown something.
int WindowDisplayScale();
uint32_t WindowDisplayHostId(uint32_t topLevel);
bool WindowDisplayReadPixels(uint32_t topLevel, std::vector<uint32_t>* pixels, int* width, int* height);
unsigned WindowDisplayRefreshCount();

#endif
