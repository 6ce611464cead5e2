// Text runs: measuring and drawing characters of one realised font on one line.
#ifndef PACKLY_PLATFORM_GDI_TEXT_H
#define PACKLY_PLATFORM_GDI_TEXT_H

#include "platform/gdi/fonts.h"
#include "platform/gdi/raster.h"

// dx, when given, holds each character's advance.
int TextRunWidth(RealFont& font, const char* text, int count, const int16_t* dx);

struct TextPaint {
  uint32_t textPixel;
  bool opaque;  // fill the run's cells with bkPixel first
  uint32_t bkPixel;
  bool underline;
  bool strikeOut;
};

// The run's cells start at screen (x, top); clipped to the surface's clip.
void DrawTextRun(Surface& surface, RealFont& font, int x, int top, const char* text, int count,
                 const int16_t* dx, const TextPaint& paint);
// A one-pixel underline of `width` pixels under the cell row starting at top.
void DrawTextUnderline(Surface& surface, RealFont& font, int x, int top, int width, uint32_t pixel);

TextPaint PaintOf(const DcObject& dc);

#endif
