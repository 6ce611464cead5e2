// A headless screen filled with one known colour, and ways to look at regions
// of it.
#ifndef PACKLY_TESTS_GDI_SCREEN_FIXTURE_H
#define PACKLY_TESTS_GDI_SCREEN_FIXTURE_H

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "platform/display.h"
#include "platform/gdi.h"

// Framebuffer pixels (0x00RRGGBB).
constexpr uint32_t kBackdrop = 0x102030;

inline uint32_t Pixel(COLORREF color) {
  return ((color & 0xFF) << 16) | (color & 0xFF00) | ((color >> 16) & 0xFF);
}

// A pixel of text in `text` over `under`: one of the two, or one of the steps
// of the palette's greys between them (a quarter, a half), as host faces
// are smoothed.
inline uint32_t Blend(uint32_t from, uint32_t to, int coverage) {
  uint32_t mixed = 0;
  for (int shift = 0; shift < 24; shift += 8) {
    int a = (from >> shift) & 0xFF, b = (to >> shift) & 0xFF;
    mixed |= static_cast<uint32_t>(a + (b - a) * coverage / 255) << shift;
  }
  return mixed;
}
inline bool TextOver(uint32_t p, uint32_t under, uint32_t text) {
  for (int coverage : {0, 63, 127, 255})
    if (p == Blend(under, text, coverage)) return true;
  return false;
}

class ScreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(OpenDisplay("headless"));
    Framebuffer& screen = ActiveDisplay()->Screen();
    std::fill(screen.pixels, screen.pixels + screen.width * screen.height, kBackdrop);
    GdiForceBuiltinFont(false);
  }
  void TearDown() override {
    GdiForceBuiltinFont(false);
    CloseDisplay();
  }

  static uint32_t At(int x, int y) {
    Framebuffer& screen = ActiveDisplay()->Screen();
    return screen.pixels[y * screen.width + x];
  }

  // Pixels of the screen rectangle r for which `test` holds.
  static int Count(const RECT& r, const std::function<bool(uint32_t)>& test) {
    int n = 0;
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x) n += test(At(x, y)) ? 1 : 0;
    return n;
  }
  static int CountOf(const RECT& r, uint32_t pixel) {
    return Count(r, [pixel](uint32_t p) { return p == pixel; });
  }
  static int Area(const RECT& r) { return (r.right - r.left) * (r.bottom - r.top); }

  // Smallest rectangle holding every pixel of the screen that differs from
  // the backdrop; empty when there is none.
  static RECT Changed() {
    RECT box{SCREEN_WIDTH, SCREEN_HEIGHT, 0, 0};
    for (int y = 0; y < SCREEN_HEIGHT; ++y)
      for (int x = 0; x < SCREEN_WIDTH; ++x)
        if (At(x, y) != kBackdrop) {
          box.left = std::min<int16_t>(box.left, x);
          box.top = std::min<int16_t>(box.top, y);
          box.right = std::max<int16_t>(box.right, x + 1);
          box.bottom = std::max<int16_t>(box.bottom, y + 1);
        }
    if (box.right <= box.left) box = RECT{0, 0, 0, 0};
    return box;
  }
};

inline bool SameRect(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

inline ::testing::AssertionResult RectIs(const RECT& actual, const RECT& expected) {
  if (SameRect(actual, expected)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "rect {" << actual.left << "," << actual.top << "," << actual.right << ","
                                       << actual.bottom << "} expected {" << expected.left << "," << expected.top
                                       << "," << expected.right << "," << expected.bottom << "}";
}

inline HFONT MakeFont(int16_t height, const char* face, int16_t weight = FW_NORMAL) {
  return CreateFont(height, 0, 0, 0, weight, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, face);
}

#endif
