// What the X server shows in a host window, read through a connection of the
// test's own: not what the backend keeps or last sent.
#ifndef PACKLY_TESTS_DISPLAY_SERVER_PIXELS_H
#define PACKLY_TESTS_DISPLAY_SERVER_PIXELS_H

#include <SDL.h>

#include <cstdint>
#include <vector>

// 0x00RRGGBB, row after row; false when the window is not on a server.
bool ServerPixels(SDL_Window* window, std::vector<uint32_t>* pixels, int* width, int* height);

#endif
