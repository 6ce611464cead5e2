// Shared between the display's own files.
#ifndef PACKLY_PLATFORM_DISPLAY_INTERNAL_H
#define PACKLY_PLATFORM_DISPLAY_INTERNAL_H

#include <string>

const std::string& DisplayTitle();  // ANSI
// The window backend's hook for a new title; does nothing without a window.
void WindowDisplayRetitle();
// Lets go of the desktop connection WindowDisplayAvailable kept for OpenDisplay.
void WindowDisplayReleaseVideo();

#endif
