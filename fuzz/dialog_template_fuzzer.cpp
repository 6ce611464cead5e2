// The window system's dialog-template parser on arbitrary bytes.
//
// Checked: nothing is read past `size`; a template that parses occupies at
// most `size` bytes, parses the same from exactly its own bytes, and no
// longer parses when its last byte is cut off; its item list has the count
// that the header gave.
#include <cstring>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "platform/user/dialog_template.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // A copy of exactly `size` bytes, so that a read past the end is caught.
  std::vector<BYTE> bytes(data, data + size);
  DialogTemplateInfo info;
  if (!ParseDialogTemplate(bytes.data(), bytes.size(), &info)) return 0;
  if (info.byteCount > size || info.byteCount == 0) Finding("byte count " + std::to_string(info.byteCount));
  if (info.items.size() != data[4]) Finding("item count differs from the header's");
  std::vector<BYTE> own(data, data + info.byteCount);
  DialogTemplateInfo again;
  if (!ParseDialogTemplate(own.data(), own.size(), &again) || again.byteCount != info.byteCount ||
      again.caption != info.caption || again.items.size() != info.items.size()) {
    Finding("the template's own bytes parse otherwise");
  }
  std::vector<BYTE> cut(data, data + info.byteCount - 1);
  DialogTemplateInfo shorter;
  if (ParseDialogTemplate(cut.data(), cut.size(), &shorter)) Finding("a template without its last byte parses");
  return 0;
}
