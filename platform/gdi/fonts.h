// Fonts as GDI draws them: a LOGFONT is realised once per distinct request as
// a host face from fontconfig at a pixel size (FreeType) or as the built-in
// bitmap font, and its glyphs are cached. Realised fonts live for the process.
#ifndef PACKLY_PLATFORM_GDI_FONTS_H
#define PACKLY_PLATFORM_GDI_FONTS_H

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/gdi/objects.h"

struct Glyph {
  int width = 0;  // bitmap columns
  int rows = 0;
  int left = 0;   // first column, from the pen position
  int top = 0;    // rows of the bitmap above the baseline
  int advance = 0;
  std::vector<uint8_t> coverage;  // width * rows, 0 (none) .. 255 (full)
};

struct FontMetrics {
  int ascent = 0;
  int descent = 0;
  int internalLeading = 0;
  int externalLeading = 0;
  int aveCharWidth = 0;
  int maxCharWidth = 0;
  int weight = FW_NORMAL;
  bool fixedPitch = false;
};

// Stands for a byte of a text that draws nothing: no glyph, no advance (the
// "~n" of a name told apart from a look-alike, drawn as the host's name). No
// character of Unicode.
constexpr char32_t kNoCharacter = 0x110000;

class RealFont {
 public:
  virtual ~RealFont() = default;
  virtual const FontMetrics& Metrics() const = 0;
  // The glyph of a character (Unicode); a character the face lacks comes
  // from the face fontconfig names for it, else is the face's own box.
  const Glyph& GlyphFor(char32_t character) {
    static const Glyph none;
    return character == kNoCharacter ? none : FaceGlyph(character);
  }
  virtual std::string File() const = 0;      // "" for the built-in font
  virtual std::string FaceName() const = 0;  // the family actually used

  // The same font drawn `scale` times larger, for a screen of that scale:
  // made at the first use, kept with this one.
  RealFont& ScaledBy(int scale) {
    if (scale <= 1) return *this;
    std::unique_ptr<RealFont>& made = scaled_[scale];
    if (!made) made = MakeScaled(scale);
    return made ? *made : *this;
  }

 protected:
  virtual const Glyph& FaceGlyph(char32_t character) = 0;
  virtual std::unique_ptr<RealFont> MakeScaled(int scale) const = 0;

 private:
  std::map<int, std::unique_ptr<RealFont>> scaled_;
};

// Pixel size a request asks for. A positive height is the cell height, a
// negative one the character height; 0 is 8 points at the screen's 96 dpi.
struct FontRequest {
  int height = 0;
  bool bold = false;
  bool italic = false;
  std::string family;  // fontconfig family name
};
FontRequest FontRequestFor(const LOGFONT& logFont);

// Never null: falls back to any host face, then to the built-in font.
RealFont* GdiRealizeFont(const LOGFONT& logFont);
// The realised font of a font object (kept in the object), or of SYSTEM_FONT.
RealFont* GdiFontOf(HFONT font);

std::unique_ptr<RealFont> MakeHostFont(const FontRequest& request);  // null if no host face
std::unique_ptr<RealFont> MakeBuiltinFont(const FontRequest& request);

bool GdiBuiltinFontForced();

#endif
