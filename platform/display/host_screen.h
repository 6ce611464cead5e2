// Where the program's screen lies on the host's desktop: the 640 x 480 screen
// is centred on the usable part of the host's first display and drawn at a
// whole factor, so that what the program centres on its screen is centred on
// the desktop and text stays crisp on a high-DPI host.
//
// SDL measures places and sizes in the desktop's units: pixels on X11, the
// compositor's logical units on Wayland, where an output of scale 2 shows
// each unit as 2 x 2 pixels. A window drawn at the output's scale is shown
// pixel for pixel, so there the factor is a whole number of units.
#ifndef PACKLY_PLATFORM_DISPLAY_HOST_SCREEN_H
#define PACKLY_PLATFORM_DISPLAY_HOST_SCREEN_H

#include "platform/win16.h"

struct HostScreen {
  int scale = 1;    // host pixels per screen pixel
  int density = 1;  // host pixels per unit of the desktop's (the Wayland output's scale)
  int originX = 0;  // position of the screen's 0,0, in units
  int originY = 0;
  RECT usable{0, 0, 0, 0};  // the host's usable area, in units
};

// The factor for a host of that DPI (0 when unknown) whose usable area is
// usableWidth x usableHeight units of `density` pixels: DPI / 96 rounded, at
// least 1, at most what still fits the screen; `forced` (PACKLY_SFX_SCALE,
// 0 when unset) wins within the same bounds. It is a whole number of units,
// the nearest to what was asked.
int ChooseHostScale(float dpi, int usableWidth, int usableHeight, int forced, int density = 1);
// Units of the desktop's per screen pixel.
inline int HostUnits(const HostScreen& screen) { return screen.scale / screen.density; }
// A whole scale from a setting's text ("2"), 0 when unset or no scale (at most 8).
int ScaleSetting(const char* text);
HostScreen PlaceHostScreen(const RECT& usable, int scale, int density = 1);

// Host units to screen coordinates and back (rounding toward minus infinity),
// `scale` units a screen pixel.
int16_t HostToScreen(int host, int origin, int scale);
int ScreenToHost(int screen, int origin, int scale);

#endif
