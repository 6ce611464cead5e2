// The Win16 binary dialog template, parsed without any window being made.
//
// Header: DWORD style, BYTE item count, int16 x, y, cx, cy (dialog units),
// menu (NUL-terminated name, or 0xFF + WORD id), class name, caption and, with
// DS_SETFONT, WORD point size + face name. Items: int16 x, y, cx, cy, WORD id,
// DWORD style, class (a byte >= 0x80 naming a predefined class, else a
// NUL-terminated name), text (string, or 0xFF + WORD ordinal), BYTE count of
// extra bytes followed by them.
#ifndef PACKLY_PLATFORM_USER_DIALOG_TEMPLATE_H
#define PACKLY_PLATFORM_USER_DIALOG_TEMPLATE_H

#include <cstddef>
#include <string>
#include <vector>

#include "platform/win16.h"

#define DLG_CLASS_BUTTON 0x80
#define DLG_CLASS_EDIT 0x81
#define DLG_CLASS_STATIC 0x82
#define DLG_CLASS_LISTBOX 0x83
#define DLG_CLASS_SCROLLBAR 0x84
#define DLG_CLASS_COMBOBOX 0x85

struct DialogItemInfo {
  int16_t x, y, cx, cy;
  WORD id;
  DWORD style;
  BYTE predefinedClass;   // DLG_CLASS_*, or 0 when className names it
  std::string className;  // the predefined class's name too ("BUTTON" ...)
  bool textIsOrdinal;
  WORD textOrdinal;
  std::string text;
  std::vector<BYTE> extra;
};

struct DialogTemplateInfo {
  DWORD style;
  int16_t x, y, cx, cy;
  bool menuIsOrdinal;
  WORD menuOrdinal;
  std::string menuName;
  std::string className;  // "" for the system dialog class
  std::string caption;
  bool hasFont;
  WORD pointSize;
  std::string faceName;
  std::vector<DialogItemInfo> items;
  size_t byteCount;  // bytes the template occupies
};

// Reads at most `size` bytes; false for a truncated or malformed template
// (out is then unspecified).
bool ParseDialogTemplate(const BYTE* data, size_t size, DialogTemplateInfo* out);

// The class name a predefined class byte stands for, or null.
const char* PredefinedDialogClassName(BYTE classByte);

#endif
