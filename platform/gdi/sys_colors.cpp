#include "platform/gdi/objects.h"

namespace {

// The Windows 3.1 default colour scheme, by COLOR_* index.
const COLORREF kSysColors[GDI_SYS_COLOR_COUNT] = {
    RGB(192, 192, 192),  // COLOR_SCROLLBAR
    RGB(192, 192, 192),  // COLOR_BACKGROUND
    RGB(0, 0, 128),      // COLOR_ACTIVECAPTION
    RGB(255, 255, 255),  // COLOR_INACTIVECAPTION
    RGB(255, 255, 255),  // COLOR_MENU
    RGB(255, 255, 255),  // COLOR_WINDOW
    RGB(0, 0, 0),        // COLOR_WINDOWFRAME
    RGB(0, 0, 0),        // COLOR_MENUTEXT
    RGB(0, 0, 0),        // COLOR_WINDOWTEXT
    RGB(255, 255, 255),  // COLOR_CAPTIONTEXT
    RGB(192, 192, 192),  // COLOR_ACTIVEBORDER
    RGB(192, 192, 192),  // COLOR_INACTIVEBORDER
    RGB(255, 255, 255),  // COLOR_APPWORKSPACE
    RGB(0, 0, 128),      // COLOR_HIGHLIGHT
    RGB(255, 255, 255),  // COLOR_HIGHLIGHTTEXT
    RGB(192, 192, 192),  // COLOR_BTNFACE
    RGB(128, 128, 128),  // COLOR_BTNSHADOW
    RGB(128, 128, 128),  // COLOR_GRAYTEXT
    RGB(0, 0, 0),        // COLOR_BTNTEXT
    RGB(0, 0, 0),        // COLOR_INACTIVECAPTIONTEXT
    RGB(255, 255, 255),  // COLOR_BTNHIGHLIGHT
};

}  // namespace

COLORREF GetSysColor(int index) {
  if (index < 0 || index >= GDI_SYS_COLOR_COUNT) return 0;
  return kSysColors[index];
}

HBRUSH GdiSysColorBrush(int index) {
  static HBRUSH brushes[GDI_SYS_COLOR_COUNT] = {};
  if (index < 0 || index >= GDI_SYS_COLOR_COUNT) return 0;
  if (brushes[index] == 0) {
    auto object = std::make_unique<GdiObject>();
    object->kind = GdiKind::Brush;
    object->stock = true;
    object->brush = BrushObject{false, kSysColors[index]};
    brushes[index] = GdiAddObject(std::move(object));
  }
  return brushes[index];
}
