// Run with FONTCONFIG_FILE naming a configuration without any font folder:
// every font falls back to the built-in bitmap font and text is still drawn.
#include <cstdlib>
#include <string>

#include "tests/gdi/screen_fixture.h"

namespace {

TEST_F(ScreenTest, FontsFallBackToTheBuiltInFontAndDraw) {
  const char* config = std::getenv("FONTCONFIG_FILE");
  ASSERT_NE(config, nullptr) << "this test runs under an empty fontconfig configuration";
  ASSERT_NE(std::string(config).find("empty-fonts.conf"), std::string::npos);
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
