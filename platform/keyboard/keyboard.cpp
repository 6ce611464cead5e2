#include "platform/keyboard.h"

#include <string>

#include "platform/base/code_pages.h"
#include "platform/base/name_spellings.h"

namespace {

UINT TextLength(LPCSTR text) {
  UINT n = 0;
  while (text[n] != '\0') ++n;
  return n;
}

// The text converted is the text of a name the program holds: the result
// stands for the same host name (exact where the page has its characters).
void Convert(LPCSTR source, CodePage from, LPSTR target, CodePage to) {
  std::string text(source, TextLength(source));
  std::string converted = ConvertProgramText(text, from, to);
  converted.copy(target, converted.size());
  target[converted.size()] = '\0';
}

}  // namespace

void OemToAnsi(LPCSTR oemText, LPSTR ansiText) { Convert(oemText, CodePage::Oem437, ansiText, CodePage::Ansi1252); }

void AnsiToOem(LPCSTR ansiText, LPSTR oemText) { Convert(ansiText, CodePage::Ansi1252, oemText, CodePage::Oem437); }

void OemToAnsiBuff(LPCSTR oemText, LPSTR ansiText, UINT length) {
  TranslateBytes(CodePage::Oem437, CodePage::Ansi1252, oemText, ansiText, length);
}

void AnsiToOemBuff(LPCSTR ansiText, LPSTR oemText, UINT length) {
  TranslateBytes(CodePage::Ansi1252, CodePage::Oem437, ansiText, oemText, length);
}
