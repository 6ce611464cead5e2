// Run with FONTCONFIG_FILE naming a configuration without any font folder, or
// with PACKLY_SFX_FONT=builtin: every font is the built-in bitmap font and text
// is still drawn.
#include <cstdlib>
#include <string>

#include "tests/gdi/screen_fixture.h"

namespace {

// Leaves the font choice as the environment made it.
class NoFontTest : public ScreenTest {
 protected:
  void SetUp() override { ASSERT_TRUE(OpenDisplay("headless")); }
  void TearDown() override { CloseDisplay(); }
};

TEST_F(NoFontTest, FontsFallBackToTheBuiltInFontAndDraw) {
  const char* config = std::getenv("FONTCONFIG_FILE");
  const char* choice = std::getenv("PACKLY_SFX_FONT");
  bool noFonts = config != nullptr && std::string(config).find("empty-fonts.conf") != std::string::npos;
  bool forced = choice != nullptr && std::string(choice) == "builtin";
  ASSERT_TRUE(noFonts || forced) << "this test runs without font files or with the built-in font forced";
  HDC hdc = CreateDC("DISPLAY", nullptr, nullptr, nullptr);
  for (const char* face : {"MS Sans Serif", "Helv", "System", "Courier", ""}) {
    HFONT font = MakeFont(-11, face);
    EXPECT_EQ(GdiFontFile(font), "") << face;
    SelectObject(hdc, font);
    SetTextColor(hdc, RGB(255, 255, 0));
    RECT area{0, 0, 200, 30};
    FillRect(hdc, &area, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    TextOut(hdc, 2, 2, "Unzipping", 9);
    EXPECT_GT(CountOf(area, 0xFFFF00), 20) << face;
    EXPECT_GT(LOWORD(GetTextExtent(hdc, "Unzipping", 9)), 20);
    SelectObject(hdc, GetStockObject(SYSTEM_FONT));
    DeleteObject(font);
  }
  TEXTMETRIC tm;
  ASSERT_TRUE(GetTextMetrics(hdc, &tm));
  EXPECT_GT(tm.tmHeight, 0);
  DeleteDC(hdc);
}

}  // namespace
