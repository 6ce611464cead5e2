// Host faces: fontconfig picks the file, FreeType draws the glyphs, lightly
// hinted and smoothed in the steps of the Windows 3.1 palette's greys (a
// quarter, a half, whole). Below 11 pixels, where smoothing blurs, glyphs are
// hinted fully and drawn in one bit, as a bitmap face was. Missing bold or
// italic styles are made from the regular face; a character the face lacks
// comes from the face fontconfig names for it, at the same size.
#include <cstdlib>
#include <map>
#include <unordered_map>

#include "platform/base/code_pages.h"
#include "platform/gdi/font_libraries.h"
#include "platform/gdi/fonts.h"

namespace {

struct FaceFile {
  std::string path;
  int index = 0;
  bool bold = false;
  bool italic = false;
};

FT_Library Library() {
  static FT_Library library = nullptr;
  static bool tried = false;
  if (!tried) {
    tried = true;
    if (freetype.FT_Init_FreeType(&library) != 0) library = nullptr;
  }
  return library;
}

// FreeType faces by file and index, opened once; null when the file won't load.
FT_Face OpenFace(const FaceFile& file) {
  static std::map<std::pair<std::string, int>, FT_Face> faces;
  auto key = std::make_pair(file.path, file.index);
  auto found = faces.find(key);
  if (found != faces.end()) return found->second;
  FT_Face face = nullptr;
  if (Library() == nullptr || freetype.FT_New_Face(Library(), file.path.c_str(), file.index, &face) != 0 ||
      !FT_IS_SCALABLE(face)) {
    if (face != nullptr) freetype.FT_Done_Face(face);
    face = nullptr;
  }
  faces[key] = face;
  return face;
}

// fontconfig keeps caches that only FcFini gives back; without it a leak
// checker reports them at every exit.
bool Fontconfig() {
  static bool ready = [] {
    if (fontconfig.FcInit() != FcTrue) return false;
    atexit(fontconfig.FcFini);
    return true;
  }();
  return ready;
}

bool FaceFromPattern(FcPattern* pattern, FaceFile* file) {
  FcChar8* path = nullptr;
  if (fontconfig.FcPatternGetString(pattern, FC_FILE, 0, &path) != FcResultMatch || path == nullptr) return false;
  int index = 0, weight = FC_WEIGHT_REGULAR, slant = FC_SLANT_ROMAN;
  fontconfig.FcPatternGetInteger(pattern, FC_INDEX, 0, &index);
  fontconfig.FcPatternGetInteger(pattern, FC_WEIGHT, 0, &weight);
  fontconfig.FcPatternGetInteger(pattern, FC_SLANT, 0, &slant);
  *file = FaceFile{reinterpret_cast<const char*>(path), index, weight >= FC_WEIGHT_DEMIBOLD, slant != FC_SLANT_ROMAN};
  return OpenFace(*file) != nullptr;
}

// The face for the request, or with `character` the face that has it.
bool MatchFace(const FontRequest& request, FaceFile* file, char32_t character = 0) {
  FcPattern* pattern = fontconfig.FcPatternCreate();
  fontconfig.FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(request.family.c_str()));
  if (character != 0) {
    FcCharSet* set = fontconfig.FcCharSetCreate();
    fontconfig.FcCharSetAddChar(set, character);
    fontconfig.FcPatternAddCharSet(pattern, FC_CHARSET, set);
    fontconfig.FcCharSetDestroy(set);
  }
  fontconfig.FcPatternAddInteger(pattern, FC_WEIGHT, request.bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  fontconfig.FcPatternAddInteger(pattern, FC_SLANT, request.italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  fontconfig.FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
  fontconfig.FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  fontconfig.FcDefaultSubstitute(pattern);
  FcResult result;
  FcPattern* match = fontconfig.FcFontMatch(nullptr, pattern, &result);
  bool found = match != nullptr && FaceFromPattern(match, file);
  if (match != nullptr) fontconfig.FcPatternDestroy(match);
  fontconfig.FcPatternDestroy(pattern);
  return found;
}

// Any face fontconfig knows, for when matching gave nothing usable.
bool AnyFace(FaceFile* file) {
  FcPattern* pattern = fontconfig.FcPatternCreate();
  FcObjectSet* objects = fontconfig.FcObjectSetBuild(FC_FILE, FC_INDEX, FC_WEIGHT, FC_SLANT, nullptr);
  FcFontSet* set = fontconfig.FcFontList(nullptr, pattern, objects);
  bool found = false;
  for (int i = 0; set != nullptr && i < set->nfont && !found; ++i) found = FaceFromPattern(set->fonts[i], file);
  if (set != nullptr) fontconfig.FcFontSetDestroy(set);
  fontconfig.FcObjectSetDestroy(objects);
  fontconfig.FcPatternDestroy(pattern);
  return found;
}

int Round26(FT_Pos value) { return static_cast<int>((value + 32) >> 6); }

// Coverage in the steps that black on white turns into the palette's light
// grey (192), dark grey (128) and black.
uint8_t PaletteStep(int coverage) {
  if (coverage < 40) return 0;
  if (coverage < 100) return 63;
  if (coverage < 190) return 127;
  return 255;
}

constexpr int kSmallestSmoothed = 11;

class HostFont : public RealFont {
 public:
  HostFont(FT_Face face, const FaceFile& file, const FontRequest& request)
      : face_(face), file_(file), request_(request) {
    synthBold_ = request.bold && !file.bold;
    synthItalic_ = request.italic && !file.italic;
    double unitsHigh = static_cast<double>(face->ascender - face->descender);
    if (unitsHigh <= 0) unitsHigh = face->units_per_EM;
    double ascentShare = face->ascender / unitsHigh;
    // The sizes are positive, so adding a half rounds them; no call into the
    // maths library, which the program would otherwise load at every start.
    int em, cell;
    if (request.height > 0) {
      cell = request.height;
      em = static_cast<int>(cell * face->units_per_EM / unitsHigh + 0.5);
    } else {
      em = -request.height;
      cell = static_cast<int>(em * unitsHigh / face->units_per_EM + 0.5);
    }
    em = em < 1 ? 1 : em;
    cell = cell < 1 ? 1 : cell;
    em_ = em;
    size_ = SizeOn(face_);
    metrics_.ascent = static_cast<int>(cell * ascentShare + 0.5);
    metrics_.descent = cell - metrics_.ascent;
    metrics_.internalLeading = cell - em > 0 ? cell - em : 0;
    metrics_.weight = request.bold ? FW_BOLD : FW_NORMAL;
    metrics_.fixedPitch = FT_IS_FIXED_WIDTH(face_) != 0;
    metrics_.aveCharWidth = GlyphFor('x').advance;
    metrics_.maxCharWidth = Round26(freetype.FT_MulFix(face_->max_advance_width, size_->metrics.x_scale)) +
                            (synthBold_ ? 1 : 0);
  }

  const FontMetrics& Metrics() const override { return metrics_; }
  std::string File() const override { return file_.path; }
  std::string FaceName() const override { return face_->family_name ? face_->family_name : ""; }

  const Glyph& FaceGlyph(char32_t c) override {
    if (c < 256) {
      Glyph& glyph = glyphs_[c];
      if (!loaded_[c]) {
        loaded_[c] = true;
        Load(c, &glyph);
      }
      return glyph;
    }
    auto found = more_.find(c);
    if (found != more_.end()) return found->second;
    Glyph& glyph = more_[c];
    Load(c, &glyph);
    return glyph;
  }

 protected:
  std::unique_ptr<RealFont> MakeScaled(int scale) const override {
    FontRequest larger = request_;
    larger.height *= scale;
    return std::make_unique<HostFont>(face_, file_, larger);
  }

 private:
  // A size of this font's height on a face, made once a face.
  FT_Size SizeOn(FT_Face face) {
    FT_Size& size = sizes_[face];
    if (size == nullptr) {
      freetype.FT_New_Size(face, &size);
      freetype.FT_Activate_Size(size);
      freetype.FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(em_));
    }
    return size;
  }

  // The face that draws the character: this one, else the one fontconfig
  // names for it; null when none has it.
  FT_Face FaceFor(char32_t c, FT_UInt* index) {
    *index = freetype.FT_Get_Char_Index(face_, c);
    if (*index != 0 || c < 0x80) return face_;
    FaceFile other;
    if (!MatchFace(request_, &other, c)) return face_;
    FT_Face face = OpenFace(other);
    FT_UInt found = face != nullptr ? freetype.FT_Get_Char_Index(face, c) : 0;
    if (found == 0) return face_;
    *index = found;
    return face;
  }

  void Load(char32_t c, Glyph* glyph) {
    FT_UInt index = 0;
    FT_Face face = FaceFor(c, &index);
    freetype.FT_Activate_Size(SizeOn(face));
    bool small = em_ < kSmallestSmoothed;
    if (freetype.FT_Load_Glyph(face, index, small ? FT_LOAD_TARGET_MONO : FT_LOAD_TARGET_LIGHT) != 0) return;
    FT_GlyphSlot slot = face->glyph;
    if (slot->format == FT_GLYPH_FORMAT_OUTLINE) {
      if (synthBold_) freetype.FT_Outline_EmboldenXY(&slot->outline, 64, 0);
      if (synthItalic_) freetype.FT_GlyphSlot_Oblique(slot);
    }
    glyph->advance = Round26(slot->advance.x) + (synthBold_ ? 1 : 0);
    if (freetype.FT_Render_Glyph(slot, small ? FT_RENDER_MODE_MONO : FT_RENDER_MODE_NORMAL) != 0) return;
    const FT_Bitmap& bitmap = slot->bitmap;
    glyph->width = static_cast<int>(bitmap.width);
    glyph->rows = static_cast<int>(bitmap.rows);
    glyph->left = slot->bitmap_left;
    glyph->top = slot->bitmap_top;
    glyph->coverage.assign(static_cast<size_t>(glyph->width) * glyph->rows, 0);
    for (int y = 0; y < glyph->rows; ++y) {
      const unsigned char* row = bitmap.buffer + static_cast<ptrdiff_t>(y) * bitmap.pitch;
      for (int x = 0; x < glyph->width; ++x) {
        int coverage = bitmap.pixel_mode == FT_PIXEL_MODE_MONO ? ((row[x >> 3] & (0x80 >> (x & 7))) ? 255 : 0) : row[x];
        glyph->coverage[static_cast<size_t>(y) * glyph->width + x] = PaletteStep(coverage);
      }
    }
  }

  FT_Face face_;
  FT_Size size_ = nullptr;
  FaceFile file_;
  FontRequest request_;
  int em_ = 1;
  std::map<FT_Face, FT_Size> sizes_;
  bool synthBold_ = false;
  bool synthItalic_ = false;
  FontMetrics metrics_;
  Glyph glyphs_[256];
  bool loaded_[256] = {};
  std::unordered_map<char32_t, Glyph> more_;
};

}  // namespace

std::unique_ptr<RealFont> MakeHostFont(const FontRequest& request) {
  if (!LoadFontLibraries() || !Fontconfig()) return nullptr;
  FaceFile file;
  if (!MatchFace(request, &file) && !AnyFace(&file)) return nullptr;
  return std::make_unique<HostFont>(OpenFace(file), file, request);
}
