#include <strings.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <tuple>

#include "platform/display.h"
#include "platform/gdi/fonts.h"

namespace {

// Windows face name, fontconfig family. The screen faces of Windows 3.x
// stand in Liberation Sans, whose letters are about as wide as theirs at the
// same height (the dialog's 8 points of MS Sans Serif average 6 pixels a
// letter, the System font 8), so that texts fill their controls as they did;
// fontconfig gives the nearest face when it is not installed.
struct FaceAlias {
  const char* windowsFace;
  const char* family;
};

constexpr const char* kScreenFace = "Liberation Sans";

const FaceAlias kAliases[] = {
    {"MS Sans Serif", kScreenFace}, {"Helv", kScreenFace},       {"System", kScreenFace},
    {"MS Shell Dlg", kScreenFace},  {"Arial", "sans-serif"},     {"Helvetica", "sans-serif"},
    {"Small Fonts", "sans-serif"},   {"Courier", "monospace"},    {"Courier New", "monospace"},
    {"Terminal", "monospace"},       {"Fixedsys", "monospace"},   {"Tms Rmn", "serif"},
    {"Times New Roman", "serif"},    {"MS Serif", "serif"},       {"Roman", "serif"},
};

std::string FamilyFor(const LOGFONT& logFont) {
  const char* face = logFont.lfFaceName;
  if (face[0] == '\0') {
    if ((logFont.lfPitchAndFamily & 0x03) == FIXED_PITCH || (logFont.lfPitchAndFamily & 0xF0) == FF_MODERN)
      return "monospace";
    return (logFont.lfPitchAndFamily & 0xF0) == FF_ROMAN ? "serif" : "sans-serif";
  }
  for (const FaceAlias& alias : kAliases) {
    if (strcasecmp(face, alias.windowsFace) == 0) return alias.family;
  }
  return face;
}

struct Forced {
  bool builtin;
  unsigned generation;
};

Forced& ForcedState() {
  static Forced forced = [] {
    const char* setting = std::getenv("PACKLY_SFX_FONT");
    return Forced{setting != nullptr && strcasecmp(setting, "builtin") == 0, 1};
  }();
  return forced;
}

// Realised fonts of the current generation, by what they were asked for.
std::map<std::tuple<int, bool, bool, std::string, bool>, std::unique_ptr<RealFont>>& Cache() {
  static std::map<std::tuple<int, bool, bool, std::string, bool>, std::unique_ptr<RealFont>> cache;
  return cache;
}

}  // namespace

FontRequest FontRequestFor(const LOGFONT& logFont) {
  FontRequest request;
  request.height = logFont.lfHeight != 0 ? logFont.lfHeight : -(8 * SCREEN_DPI + 36) / 72;
  request.bold = logFont.lfWeight >= FW_SEMIBOLD;
  request.italic = logFont.lfItalic != 0;
  request.family = FamilyFor(logFont);
  return request;
}

bool GdiBuiltinFontForced() { return ForcedState().builtin; }

void GdiForceBuiltinFont(bool force) {
  Forced& forced = ForcedState();
  if (forced.builtin == force) return;
  forced.builtin = force;
  ++forced.generation;
}

RealFont* GdiRealizeFont(const LOGFONT& logFont) {
  FontRequest request = FontRequestFor(logFont);
  bool builtin = GdiBuiltinFontForced();
  auto key = std::make_tuple(request.height, request.bold, request.italic, request.family, builtin);
  std::unique_ptr<RealFont>& slot = Cache()[key];
  if (!slot) {
    if (!builtin) slot = MakeHostFont(request);
    if (!slot) slot = MakeBuiltinFont(request);
  }
  return slot.get();
}

RealFont* GdiFontOf(HFONT font) {
  FontObject* object = GdiFindFont(font);
  if (object == nullptr) object = GdiFindFont(GetStockObject(SYSTEM_FONT));
  unsigned generation = ForcedState().generation;
  if (object->real == nullptr || object->generation != generation) {
    object->real = GdiRealizeFont(object->logFont);
    object->generation = generation;
  }
  return object->real;
}

std::string GdiFontFile(HFONT font) {
  if (GdiFindFont(font) == nullptr) return std::string();
  return GdiFontOf(font)->File();
}
