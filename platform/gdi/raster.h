// Pixel work on the active screen, in screen coordinates, inside a clip
// rectangle. Everything written is added to the area the next GdiFlush presents.
#ifndef PACKLY_PLATFORM_GDI_RASTER_H
#define PACKLY_PLATFORM_GDI_RASTER_H

#include "platform/gdi/objects.h"

struct Surface {
  uint32_t* pixels;
  int width;
  RECT clip;  // inside the screen, not empty
};

RECT IntersectRects(const RECT& a, const RECT& b);
bool RectEmpty(const RECT& r);
RECT OffsetRectBy(const RECT& r, int dx, int dy);
RECT ScreenRect();

// False when there is nothing to draw on or the clip is empty. The second form
// also clips to `extra` (screen coordinates).
bool GdiSurface(const DcObject& dc, Surface* surface);
bool GdiSurfaceClipped(const DcObject& dc, const RECT& extra, Surface* surface);

uint32_t ColorToPixel(COLORREF color);
COLORREF PixelToColor(uint32_t pixel);
// The binary raster operation `rop2` (R2_*) of pen and screen pixel.
uint32_t ApplyRop2(int rop2, uint32_t pen, uint32_t screen);

void GdiMarkDirty(const RECT& screenRect);
void FillScreenRect(Surface& surface, const RECT& r, uint32_t pixel);
void InvertScreenRect(Surface& surface, const RECT& r);
void PutScreenPixel(Surface& surface, int x, int y, uint32_t pixel);
void PutScreenPixelRop(Surface& surface, int x, int y, uint32_t pen, int rop2);
// Blends the pixel towards `pixel` by coverage/255.
void BlendScreenPixel(Surface& surface, int x, int y, uint32_t pixel, int coverage);

#endif
