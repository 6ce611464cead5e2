#include "platform/gdi/raster.h"

#include <algorithm>

#include "platform/display.h"

namespace {

RECT& Dirty() {
  static RECT dirty = {0, 0, 0, 0};
  return dirty;
}

bool Inside(const Surface& surface, int x, int y) {
  return x >= surface.clip.left && x < surface.clip.right && y >= surface.clip.top && y < surface.clip.bottom;
}

}  // namespace

RECT IntersectRects(const RECT& a, const RECT& b) {
  RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
  if (RectEmpty(r)) r = RECT{0, 0, 0, 0};
  return r;
}

bool RectEmpty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

RECT OffsetRectBy(const RECT& r, int dx, int dy) {
  auto clamp = [](int v) { return static_cast<int16_t>(std::max(-32768, std::min(32767, v))); };
  return RECT{clamp(r.left + dx), clamp(r.top + dy), clamp(r.right + dx), clamp(r.bottom + dy)};
}

RECT ScreenRect() { return RECT{0, 0, SCREEN_WIDTH, SCREEN_HEIGHT}; }

bool GdiSurface(const DcObject& dc, Surface* surface) {
  DisplayBackend* display = ActiveDisplay();
  if (display == nullptr) return false;
  Framebuffer& screen = display->Screen();
  RECT bounds{0, 0, static_cast<int16_t>(screen.width), static_cast<int16_t>(screen.height)};
  surface->pixels = screen.pixels;
  surface->width = screen.width;
  surface->clip = IntersectRects(dc.attr.clip, bounds);
  return !RectEmpty(surface->clip);
}

bool GdiSurfaceClipped(const DcObject& dc, const RECT& extra, Surface* surface) {
  if (!GdiSurface(dc, surface)) return false;
  surface->clip = IntersectRects(surface->clip, extra);
  return !RectEmpty(surface->clip);
}

uint32_t ColorToPixel(COLORREF color) {
  return ((color & 0xFF) << 16) | (color & 0xFF00) | ((color >> 16) & 0xFF);
}

COLORREF PixelToColor(uint32_t pixel) { return ColorToPixel(pixel) & 0xFFFFFF; }

uint32_t ApplyRop2(int rop2, uint32_t pen, uint32_t screen) {
  // R2_* minus one is a truth table: bit 3 pen&screen, bit 2 pen&~screen,
  // bit 1 ~pen&screen, bit 0 ~pen&~screen.
  unsigned table = static_cast<unsigned>(rop2 - 1) & 0xF;
  uint32_t result = 0;
  if (table & 8) result |= pen & screen;
  if (table & 4) result |= pen & ~screen;
  if (table & 2) result |= ~pen & screen;
  if (table & 1) result |= ~pen & ~screen;
  return result & 0xFFFFFF;
}

void GdiMarkDirty(const RECT& r) {
  if (RectEmpty(r)) return;
  RECT& dirty = Dirty();
  if (RectEmpty(dirty)) {
    dirty = r;
    return;
  }
  dirty = RECT{std::min(dirty.left, r.left), std::min(dirty.top, r.top), std::max(dirty.right, r.right),
               std::max(dirty.bottom, r.bottom)};
}

void GdiFlush() {
  RECT& dirty = Dirty();
  if (RectEmpty(dirty)) return;
  RECT changed = dirty;
  dirty = RECT{0, 0, 0, 0};
  if (ActiveDisplay() != nullptr) ActiveDisplay()->Present(changed);
}

void FillScreenRect(Surface& surface, const RECT& r, uint32_t pixel) {
  RECT area = IntersectRects(r, surface.clip);
  if (RectEmpty(area)) return;
  for (int y = area.top; y < area.bottom; ++y) {
    uint32_t* row = surface.pixels + static_cast<size_t>(y) * surface.width;
    std::fill(row + area.left, row + area.right, pixel);
  }
  GdiMarkDirty(area);
}

void InvertScreenRect(Surface& surface, const RECT& r) {
  RECT area = IntersectRects(r, surface.clip);
  if (RectEmpty(area)) return;
  for (int y = area.top; y < area.bottom; ++y) {
    uint32_t* row = surface.pixels + static_cast<size_t>(y) * surface.width;
    for (int x = area.left; x < area.right; ++x) row[x] = ~row[x] & 0xFFFFFF;
  }
  GdiMarkDirty(area);
}

void PutScreenPixel(Surface& surface, int x, int y, uint32_t pixel) {
  if (!Inside(surface, x, y)) return;
  surface.pixels[static_cast<size_t>(y) * surface.width + x] = pixel;
  GdiMarkDirty(RECT{static_cast<int16_t>(x), static_cast<int16_t>(y), static_cast<int16_t>(x + 1),
                    static_cast<int16_t>(y + 1)});
}

void PutScreenPixelRop(Surface& surface, int x, int y, uint32_t pen, int rop2) {
  if (!Inside(surface, x, y)) return;
  uint32_t& target = surface.pixels[static_cast<size_t>(y) * surface.width + x];
  target = ApplyRop2(rop2, pen, target);
  GdiMarkDirty(RECT{static_cast<int16_t>(x), static_cast<int16_t>(y), static_cast<int16_t>(x + 1),
                    static_cast<int16_t>(y + 1)});
}

void BlendScreenPixel(Surface& surface, int x, int y, uint32_t pixel, int coverage) {
  if (coverage <= 0 || !Inside(surface, x, y)) return;
  if (coverage >= 255) {
    PutScreenPixel(surface, x, y, pixel);
    return;
  }
  uint32_t& target = surface.pixels[static_cast<size_t>(y) * surface.width + x];
  uint32_t mixed = 0;
  for (int shift = 0; shift < 24; shift += 8) {
    int from = (target >> shift) & 0xFF;
    int to = (pixel >> shift) & 0xFF;
    mixed |= static_cast<uint32_t>(from + (to - from) * coverage / 255) << shift;
  }
  target = mixed;
  GdiMarkDirty(RECT{static_cast<int16_t>(x), static_cast<int16_t>(y), static_cast<int16_t>(x + 1),
                    static_cast<int16_t>(y + 1)});
}
