// Shared between the display's own files.
#ifndef PACKLY_PLATFORM_DISPLAY_INTERNAL_H
#define PACKLY_PLATFORM_DISPLAY_INTERNAL_H

// Lets go of the connection to the desktop WindowDisplayAvailable kept for OpenDisplay.
void WindowDisplayReleaseDesktop();

#endif
