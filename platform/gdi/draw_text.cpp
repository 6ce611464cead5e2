// DrawText: lines, word wrapping, tabs and '&' mnemonics laid out in a rectangle.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/gdi/text.h"

namespace {

// One paragraph with '&' prefixes taken out; `mnemonic` is the index of the
// character to underline, or -1.
struct Shown {
  std::string text;
  int mnemonic = -1;
};

struct Line {
  size_t begin;
  size_t end;
  int mnemonic;  // index within the line, or -1
};

Shown StripPrefixes(const std::string& raw, bool prefixes) {
  Shown shown;
  for (size_t i = 0; i < raw.size(); ++i) {
    if (prefixes && raw[i] == '&' && i + 1 < raw.size()) {
      ++i;
      if (raw[i] != '&') shown.mnemonic = static_cast<int>(shown.text.size());
    }
    shown.text.push_back(raw[i]);
  }
  return shown;
}

class Layout {
 public:
  Layout(RealFont& font, UINT format) : font_(font), format_(format) {
    int tabChars = (format & DT_TABSTOP) ? HIBYTE(format) : 8;
    tabWidth_ = std::max(1, tabChars) * std::max(1, font.Metrics().aveCharWidth);
  }

  bool Tabs() const { return (format_ & DT_EXPANDTABS) != 0; }

  // Width of text[begin, end) as drawn from a line start at `begin`.
  int Width(const std::string& text, size_t begin, size_t end) const {
    int x = 0;
    for (size_t i = begin; i < end; ++i) x = Advance(text[i], x);
    return x;
  }

  int Advance(char c, int x) const {
    if (c == '\t' && Tabs()) return (x / tabWidth_ + 1) * tabWidth_;
    return x + font_.GlyphFor(static_cast<uint8_t>(c)).advance;
  }

  // Breaks one paragraph into lines no wider than maxWidth where spaces allow.
  void Wrap(const Shown& shown, int maxWidth, bool wrap, std::vector<Line>* lines) const {
    const std::string& text = shown.text;
    size_t start = 0;
    do {
      size_t end = wrap ? BreakAt(text, start, maxWidth) : text.size();
      int mnemonic = -1;
      if (shown.mnemonic >= static_cast<int>(start) && shown.mnemonic < static_cast<int>(end))
        mnemonic = shown.mnemonic - static_cast<int>(start);
      size_t trimmed = end;
      while (wrap && trimmed > start && text[trimmed - 1] == ' ') --trimmed;
      lines->push_back(Line{start, trimmed, mnemonic});
      start = end;
      while (wrap && start < text.size() && text[start] == ' ') ++start;
    } while (start < text.size());
  }

 private:
  // The end of the longest run of whole words from start that fits; a single
  // word wider than the line stands alone on its line, or with
  // DT_EDITCONTROL is broken inside itself.
  size_t BreakAt(const std::string& text, size_t start, int maxWidth) const {
    size_t end = WholeWordsAt(text, start, maxWidth);
    if ((format_ & DT_EDITCONTROL) && Width(text, start, end) > maxWidth) return BreakInside(text, start, maxWidth);
    return end;
  }

  // The longest part of the word at start that fits, at least one character;
  // after its last path separator or hyphen when that keeps most of the line.
  size_t BreakInside(const std::string& text, size_t start, int maxWidth) const {
    size_t end = start + 1;
    while (end < text.size() && Width(text, start, end + 1) <= maxWidth) ++end;
    for (size_t i = end; i > start + 1 && i > start + (end - start) / 2; --i) {
      char c = text[i - 1];
      if (c == '\\' || c == '/' || c == '-') return i;
    }
    return end;
  }

  size_t WholeWordsAt(const std::string& text, size_t start, int maxWidth) const {
    size_t best = 0;
    for (size_t i = start; i <= text.size(); ++i) {
      bool gap = i == text.size() || text[i] == ' ';
      if (!gap || i == start) continue;
      if (Width(text, start, i) <= maxWidth || best == 0) {
        best = i;
        if (i == text.size()) break;
      } else {
        break;
      }
    }
    return best == 0 ? text.size() : best;
  }

  RealFont& font_;
  UINT format_;
  int tabWidth_;
};

std::vector<std::string> Paragraphs(const std::string& text, bool single) {
  std::vector<std::string> paragraphs;
  std::string current;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '\r' || c == '\n') {
      if (single) continue;
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      paragraphs.push_back(current);
      current.clear();
      continue;
    }
    current.push_back(c);
  }
  paragraphs.push_back(current);
  return paragraphs;
}

void DrawLine(Surface& surface, RealFont& font, const Layout& layout, const std::string& text, const Line& line,
              int x, int top, const TextPaint& paint) {
  int pen = 0;
  size_t run = line.begin;
  auto flush = [&](size_t end) {
    if (end > run) {
      DrawTextRun(surface, font, x + layout.Width(text, line.begin, run), top, text.data() + run,
                  static_cast<int>(end - run), nullptr, paint);
    }
  };
  for (size_t i = line.begin; i < line.end; ++i) {
    if (text[i] == '\t' && layout.Tabs()) {
      flush(i);
      int next = layout.Advance('\t', pen);
      if (paint.opaque) {
        FillScreenRect(surface, RECT{static_cast<int16_t>(x + pen), static_cast<int16_t>(top),
                                     static_cast<int16_t>(x + next),
                                     static_cast<int16_t>(top + font.Metrics().ascent + font.Metrics().descent)},
                       paint.bkPixel);
      }
      run = i + 1;
    }
    pen = layout.Advance(text[i], pen);
  }
  flush(line.end);
  if (line.mnemonic >= 0) {
    size_t at = line.begin + static_cast<size_t>(line.mnemonic);
    int from = layout.Width(text, line.begin, at);
    int to = layout.Width(text, line.begin, at + 1);
    DrawTextUnderline(surface, font, x + from, top, to - from, paint.textPixel);
  }
}

}  // namespace

int DrawText(HDC hdc, LPCSTR text, int count, LPRECT rect, UINT format) {
  DcObject* dc = GdiFindDc(hdc);
  if (dc == nullptr || text == nullptr || rect == nullptr) return 0;
  std::string raw = count < 0 ? std::string(text) : std::string(text, strnlen(text, static_cast<size_t>(count)));
  RealFont& font = *GdiFontOf(dc->attr.font);
  Layout layout(font, format);
  bool single = (format & DT_SINGLELINE) != 0;
  bool wrap = !single && (format & DT_WORDBREAK) != 0;
  int maxWidth = rect->right - rect->left;

  std::vector<Shown> shown;
  std::vector<std::pair<size_t, Line>> lines;  // paragraph, line
  for (const std::string& paragraph : Paragraphs(raw, single)) {
    shown.push_back(StripPrefixes(paragraph, (format & DT_NOPREFIX) == 0));
    std::vector<Line> wrapped;
    layout.Wrap(shown.back(), maxWidth, wrap, &wrapped);
    for (const Line& line : wrapped) lines.emplace_back(shown.size() - 1, line);
  }

  const FontMetrics& m = font.Metrics();
  int lineHeight = m.ascent + m.descent + ((format & DT_EXTERNALLEADING) ? m.externalLeading : 0);
  int height = lineHeight * static_cast<int>(lines.size());
  if (format & DT_CALCRECT) {
    int widest = 0;
    for (const auto& entry : lines) {
      widest = std::max(widest, layout.Width(shown[entry.first].text, entry.second.begin, entry.second.end));
    }
    rect->right = static_cast<int16_t>(rect->left + widest);
    rect->bottom = static_cast<int16_t>(rect->top + height);
    return height;
  }

  int top = rect->top;
  if (single && (format & DT_VCENTER)) top = rect->top + (rect->bottom - rect->top - lineHeight) / 2;
  if (single && (format & DT_BOTTOM)) top = rect->bottom - lineHeight;
  Surface surface;
  RECT screenRect = OffsetRectBy(*rect, dc->originX, dc->originY);
  bool drawable = (format & DT_NOCLIP) ? GdiSurface(*dc, &surface) : GdiSurfaceClipped(*dc, screenRect, &surface);
  TextPaint paint = PaintOf(*dc);
  for (size_t i = 0; drawable && i < lines.size(); ++i) {
    const std::string& lineText = shown[lines[i].first].text;
    const Line& line = lines[i].second;
    int width = layout.Width(lineText, line.begin, line.end);
    int x = (format & DT_CENTER) ? rect->left + (maxWidth - width) / 2
            : (format & DT_RIGHT) ? rect->right - width
                                  : rect->left;
    DrawLine(surface, font, layout, lineText, line, x + dc->originX,
             top + static_cast<int>(i) * lineHeight + dc->originY, paint);
  }
  return (top - rect->top) + height;
}
