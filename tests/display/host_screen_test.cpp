// The factor the host screen is drawn at and where it lies, on a desktop
// measured in pixels (X11) and in the compositor's units (Wayland, where a
// unit is `density` pixels).
#include <gtest/gtest.h>

#include "platform/display/host_screen.h"

namespace {

struct ScaleCase {
  float dpi;
  int width, height;  // the usable area, in units
  int forced;         // what the settings or the desktop ask for, 0 for none
  int density;
  int scale;          // host pixels per screen pixel
};

const ScaleCase kScales[] = {
    // dpi   width height forced density scale
    {0, 1920, 1080, 0, 1, 1},
    {96, 1920, 1080, 0, 1, 1},
    {192, 1920, 1080, 0, 1, 2},
    {192, 1000, 760, 0, 1, 1},   // 1280 x 960 does not fit
    {288, 3840, 2160, 0, 1, 3},
    {0, 3840, 2160, 3, 1, 3},
    {0, 1280, 960, 8, 1, 2},
    {0, 600, 400, 2, 1, 1},      // smaller than the screen: at least 1
    // An output of scale 2 whose 1000 x 760 units are 2000 x 1520 pixels:
    // the screen fits once in units, drawn at the output's 2 pixels a unit.
    {0, 1000, 760, 2, 2, 2},
    {100, 1000, 760, 0, 2, 2},
    {0, 1000, 760, 1, 2, 2},     // half a unit cannot be drawn
    {0, 1000, 760, 4, 2, 2},     // two units do not fit
    {0, 1920, 1080, 4, 2, 4},
    {0, 1920, 1080, 3, 2, 4},    // the nearest whole number of units
    {0, 1920, 1080, 2, 3, 3},
    {0, 1920, 1080, 5, 3, 6},
};

TEST(HostScreen, TheScaleIsAWholeNumberOfUnitsThatFits) {
  for (const ScaleCase& c : kScales)
    EXPECT_EQ(ChooseHostScale(c.dpi, c.width, c.height, c.forced, c.density), c.scale)
        << c.dpi << " dpi, " << c.width << " x " << c.height << ", forced " << c.forced << ", density "
        << c.density;
}

TEST(HostScreen, TheScreenIsCentredInUnits) {
  RECT usable{0, 32, 1000, 792};
  HostScreen wayland = PlaceHostScreen(usable, 2, 2);
  EXPECT_EQ(HostUnits(wayland), 1);
  EXPECT_EQ(wayland.originX, 180);
  EXPECT_EQ(wayland.originY, 32 + 140);
  EXPECT_EQ(ScreenToHost(639, wayland.originX, HostUnits(wayland)), 180 + 639);
  EXPECT_EQ(HostToScreen(180 + 639, wayland.originX, HostUnits(wayland)), 639);

  HostScreen x11 = PlaceHostScreen(RECT{0, 0, 1920, 1080}, 2, 1);
  EXPECT_EQ(HostUnits(x11), 2);
  EXPECT_EQ(x11.originX, (1920 - 1280) / 2);
  EXPECT_EQ(x11.originY, (1080 - 960) / 2);
  EXPECT_EQ(HostToScreen(x11.originX - 1, x11.originX, 2), -1);
}

}  // namespace
