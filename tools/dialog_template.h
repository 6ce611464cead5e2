// The Win16 binary dialog template (DLGTEMPLATE with DS_SETFONT and 16-bit
// items) of the main dialog: its description, the reading of that
// description from its data file, and the byte image built from it.
#ifndef PACKLY_TOOLS_DIALOG_TEMPLATE_H
#define PACKLY_TOOLS_DIALOG_TEMPLATE_H

#include <cstdint>
#include <string>
#include <vector>

struct DialogControl {
  std::string class_name;  // "button", "edit", "static" or a registered class name
  uint16_t id = 0;
  int16_t x = 0, y = 0, cx = 0, cy = 0;
  uint32_t style = 0;
  std::string text;
};

struct DialogDescription {
  uint32_t style = 0;
  int16_t x = 0, y = 0, cx = 0, cy = 0;
  uint16_t point_size = 0;
  std::string face;
  std::string caption;
  std::vector<DialogControl> controls;
};

// The three predefined control classes are stored as one byte each.
#define DIALOG_CLASS_BUTTON 0x80
#define DIALOG_CLASS_EDIT 0x81
#define DIALOG_CLASS_STATIC 0x82

// Parses main_dialog.txt's format: one "dialog|..." line, then one
// "control|..." line per control in template order.
bool ParseDialogDescription(const std::string& contents, DialogDescription* dialog, std::string* error);
bool ReadDialogDescription(const std::string& path, DialogDescription* dialog, std::string* error);

// The template's bytes: header, menu "", class "", caption, point size, face,
// then every control (position, size, id, style, class, text, extra count 0).
std::vector<uint8_t> BuildDialogTemplate(const DialogDescription& dialog);

// The reverse, for checks; fails on a truncated or overlong image.
bool ParseDialogTemplate(const std::vector<uint8_t>& bytes, DialogDescription* dialog, std::string* error);

#endif
