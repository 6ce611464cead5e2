// Internal: rectangle arithmetic.
#ifndef PACKLY_PLATFORM_USER_RECTS_H
#define PACKLY_PLATFORM_USER_RECTS_H

#include <algorithm>

#include "platform/win16.h"

namespace user {

// Right and bottom are exclusive, so equal or crossed edges mean that no pixel is inside.
inline bool RectEmpty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }
inline RECT MakeRect(int l, int t, int r, int b) {
  return RECT{(int16_t)l, (int16_t)t, (int16_t)r, (int16_t)b};
}
// Disjoint inputs give crossed edges: spans 0..10 and 20..30 yield left 20 and right 10. Those
// become 0,0,0,0, so an empty result has one form.
inline RECT Intersect(const RECT& a, const RECT& b) {
  RECT r = MakeRect(std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                    std::min(a.bottom, b.bottom));
  if (RectEmpty(r)) r = MakeRect(0, 0, 0, 0);
  return r;
}
inline RECT Union(const RECT& a, const RECT& b) {
  // An empty operand is skipped; otherwise 0,0,0,0 would stretch the result to the origin.
  if (RectEmpty(a)) return b;
  if (RectEmpty(b)) return a;
  return MakeRect(std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                  std::max(a.bottom, b.bottom));
}
inline RECT Offset(const RECT& r, int dx, int dy) {
  return MakeRect(r.left + dx, r.top + dy, r.right + dx, r.bottom + dy);
}
inline bool Contains(const RECT& r, int x, int y) {
  return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}
inline RECT ScreenRect() { return MakeRect(0, 0, 640, 480); }

}  // namespace user

#endif
