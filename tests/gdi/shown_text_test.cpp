// Text as the window system draws it: the parts that the layer's name
// knowledge answers for (shown_names.h, here a provider of the test's own)
// in the host's characters, the rest as its code page has it; and DrawText's
// DT_PATH_ELLIPSIS, which shortens a known name, else the longest word, in
// its middle until the text fits.
#include <cstring>
#include <string>
#include <vector>

#include "platform/shown_names.h"
#include "tests/gdi/screen_fixture.h"

namespace {

// What the test's provider answers, for the one text it is asked about.
std::string askedText;
std::vector<ShownName> answer;

std::vector<ShownName> TestProvider(const std::string& text, CodePage) {
  return text == askedText ? answer : std::vector<ShownName>();
}

// One host character for each byte of `bytes`: separators as '/', each '_'
// the next of `names`.
ShownName NameAt(const std::string& text, const std::string& bytes, const std::vector<std::string>& names) {
  ShownName name;
  name.start = text.find(bytes);
  name.length = bytes.size();
  size_t next = 0;
  for (char c : bytes) {
    if (c == '\\') name.characters.push_back("/");
    else if (c == '_' && next < names.size()) name.characters.push_back(names[next++]);
    else name.characters.push_back(std::string(1, c));
  }
  return name;
}

class ShownTextTest : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    hdc_ = GdiCreateWindowDC(0, 0, RECT{0, 0, SCREEN_WIDTH, SCREEN_HEIGHT});
    font_ = MakeFont(-11, "MS Sans Serif");
    SelectObject(hdc_, font_);
    SetShownNameProvider(TestProvider);
  }
  void TearDown() override {
    SetShownNameProvider(nullptr);
    askedText.clear();
    answer.clear();
    SelectObject(hdc_, GetStockObject(SYSTEM_FONT));
    DeleteObject(font_);
    GdiReleaseDC(hdc_);
    ScreenTest::TearDown();
  }
  int Width(const std::string& text) { return LOWORD(GetTextExtent(hdc_, text.data(), static_cast<int>(text.size()))); }
  // The lines DrawText draws, as drawn (UTF-8).
  std::vector<std::string> Drawn(const std::string& text, RECT area, UINT format) {
    std::vector<GdiTextRun> runs;
    GdiRecordTextRuns(&runs);
    DrawText(hdc_, text.c_str(), -1, &area, format);
    GdiRecordTextRuns(nullptr);
    std::vector<std::string> lines;
    for (const GdiTextRun& run : runs) lines.push_back(run.shown);
    return lines;
  }

  HDC hdc_ = 0;
  HFONT font_ = 0;
};

TEST_F(ShownTextTest, TheNamesTheLayerKnowsAreDrawnInTheHostsCharacters) {
  const std::vector<std::string> japanese = {"\xE6\x97\xA5", "\xE6\x9C\xAC"};
  // Columns: the DC's code page; whether it shows names (an edit control
  // does not); the text's bytes; the part answered for, its '_' standing
  // for the host characters given (none: no answer); what is drawn (UTF-8).
  struct Case {
    CodePage page;
    bool names;
    std::string text;
    std::string part;
    std::string drawn;
  };
  const Case cases[] = {
      {CodePage::Ansi1252, true, "Unzipping __.txt", "__.txt", "Unzipping \xE6\x97\xA5\xE6\x9C\xAC.txt"},
      {CodePage::Ansi1252, true, "File out\\__.txt exists", "out\\__.txt", "File out/\xE6\x97\xA5\xE6\x9C\xAC.txt exists"},
      {CodePage::Ansi1252, false, "File out\\__.txt exists", "out\\__.txt", "File out\\__.txt exists"},
      {CodePage::Ansi1252, true, "Caf\xE9 & \x80", "", "Caf\xC3\xA9 & \xE2\x82\xAC"},
      {CodePage::Oem437, true, "Caf\x82 \x01 __", "__", "Caf\xC3\xA9 \xE2\x98\xBA \xE6\x97\xA5\xE6\x9C\xAC"},
      {CodePage::Oem437, true, "Caf\x82 na\x8Bve \xAB", "", "Caf\xC3\xA9 na\xC3\xAFve \xC2\xBD"},
  };
  for (const Case& c : cases) {
    askedText = c.text;
    answer.clear();
    if (!c.part.empty()) answer.push_back(NameAt(c.text, c.part, japanese));
    GdiSetTextPage(hdc_, c.page);
    GdiShowNames(hdc_, c.names);
    std::vector<std::string> lines = Drawn(c.text, RECT{0, 0, 600, 40}, DT_SINGLELINE | DT_NOPREFIX);
    EXPECT_EQ(lines, std::vector<std::string>{c.drawn}) << c.text;
    if (c.names) {
      EXPECT_EQ(GdiShownText(c.text, c.page), c.drawn) << c.text << ": as reported in words";
    }
    // Measured as drawn: the run's cells are as wide as the text's extent.
    std::vector<GdiTextRun> runs;
    GdiRecordTextRuns(&runs);
    TextOut(hdc_, 10, 100, c.text.data(), static_cast<int>(c.text.size()));
    GdiRecordTextRuns(nullptr);
    ASSERT_EQ(runs.size(), 1u) << c.text;
    EXPECT_EQ(runs[0].cells.right - runs[0].cells.left, Width(c.text)) << c.text;
  }
}

// A folder told apart from a look-alike by "~1" has no host character for
// the number: it is drawn as nothing, takes no width, and the name reads and
// measures as the host spells it.
TEST_F(ShownTextTest, TheNumberOfANameToldApartDrawsNothing) {
  const std::string told = "File out\\_~1\\a.txt exists";
  const std::string plain = "File out\\_\\a.txt exists";
  const std::string drawn = "File out/\xE6\x9C\xAC/a.txt exists";
  askedText = plain;
  answer = {NameAt(plain, "out\\_\\a.txt", {"\xE6\x9C\xAC"})};
  int plainWidth = Width(plain);
  ASSERT_EQ(Drawn(plain, RECT{0, 0, 600, 40}, DT_SINGLELINE), std::vector<std::string>{drawn});

  askedText = told;
  ShownName name = NameAt(told, "out\\_~1\\a.txt", {"\xE6\x9C\xAC"});
  name.characters[5] = name.characters[6] = "";
  answer = {name};
  EXPECT_EQ(Drawn(told, RECT{0, 0, 600, 40}, DT_SINGLELINE), std::vector<std::string>{drawn});
  EXPECT_EQ(GdiShownText(told, CodePage::Ansi1252), drawn);
  EXPECT_EQ(Width(told), plainWidth);
  std::vector<GdiTextRun> runs;
  GdiRecordTextRuns(&runs);
  TextOut(hdc_, 10, 100, told.data(), static_cast<int>(told.size()));
  GdiRecordTextRuns(nullptr);
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].shown, drawn);
  EXPECT_EQ(runs[0].cells.right - runs[0].cells.left, plainWidth);
}

// An answer that does not fit its text is not taken: the text is drawn as
// its code page has it.
TEST_F(ShownTextTest, AnAnswerThatDoesNotFitItsTextIsLeftAside) {
  const std::string text = "Unzipping ab.txt";
  // Columns: the part's first byte and length; how many characters it gives.
  struct Case {
    size_t start, length, characters;
  };
  const Case cases[] = {{10, 6, 5}, {10, 6, 7}, {12, 6, 6}, {17, 1, 1}};
  for (const Case& c : cases) {
    askedText = text;
    ShownName name;
    name.start = c.start;
    name.length = c.length;
    name.characters.assign(c.characters, "\xE6\x97\xA5");
    answer = {name};
    EXPECT_EQ(Drawn(text, RECT{0, 0, 600, 40}, DT_SINGLELINE), std::vector<std::string>{text})
        << c.start << "+" << c.length << " with " << c.characters;
  }
}

TEST_F(ShownTextTest, PathEllipsisShortensAKnownNameElseTheLongestWordInItsMiddle) {
  // Columns: the text; the part the layer knows ("" none); the rectangle's
  // width, as the width of a text ("\x85" the ellipsis); how many lines it
  // holds; whether words wrap; the lines drawn ("…" for the ellipsis).
  struct Case {
    std::string text;
    std::string known;
    std::string width;
    int lines;
    bool wrap;
    std::vector<std::string> drawn;
  };
  const Case cases[] = {
      {"Unzipping readme.txt", "", "Unzipping readme.txt", 1, false, {"Unzipping readme.txt"}},
      {"Unzipping a-long-member-name.dat", "", "Unzipping a-lon\x85me.dat", 1, false,
       {"Unzipping a-lon\xE2\x80\xA6me.dat"}},
      {"Overwrite extraordinarily-long-word out\\b.txt", "out\\b.txt", "Overwrite extraordinarily-long-word ou\x85txt",
       1, false, {"Overwrite extraordinarily-long-word ou\xE2\x80\xA6txt"}},
      {"alpha beta-gamma-delta", "", "alpha bet\x85" "elta", 1, true, {"alpha bet\xE2\x80\xA6" "elta"}},
      {"alpha beta-gamma-delta", "", "beta-gamma-delta", 2, true, {"alpha", "beta-gamma-delta"}},
  };
  for (const Case& c : cases) {
    askedText = c.text;
    answer.clear();
    if (!c.known.empty()) answer.push_back(NameAt(c.text, c.known, {}));
    TEXTMETRIC tm;
    GetTextMetrics(hdc_, &tm);
    RECT area{0, 0, static_cast<int16_t>(Width(c.width)), static_cast<int16_t>(c.lines * tm.tmHeight)};
    UINT format = DT_NOPREFIX | DT_PATH_ELLIPSIS | (c.wrap ? DT_WORDBREAK : DT_SINGLELINE);
    EXPECT_EQ(Drawn(c.text, area, format), c.drawn) << c.text;
  }
}

}  // namespace
