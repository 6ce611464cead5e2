// Shown names: where a program text about to be drawn names something on the
// host that the layer knows, and the host's own characters for it. The window
// system draws those parts in the host's characters, with '/' separators, and
// everything else of the text as its code page has it: the program's own
// messages and what the user typed are never changed.
//
// The contract of FindShownNames, for whoever gives the layer its name
// knowledge:
//   - It is given a text's bytes in `page`, whole, as the program formatted
//     it for a message box, a control, a caption or the meter ("File %s
//     already exists", "Unzipping %s", a list of skipped members, ...).
//   - It answers each part of the text that is a path or a member name the
//     layer knows this run: the member being unzipped and its target path,
//     a skipped member, the unzip folder, the program's own file; a known
//     path's last component standing alone counts too (the program shows
//     base names). Parts are answered in the order of the text and never
//     overlap.
//   - For each part: its first byte, its length in bytes, and the host's
//     characters, one UTF-8 character (or a stand-in for a byte that is no
//     UTF-8) for each byte of the part, separators as '/'; an empty one for
//     a byte the host's name lacks (the "~n" that tells a component apart
//     from a look-alike sibling), which is drawn as nothing. A part that
//     cannot be given its characters so is not answered.
//   - No answer means "not known": the text is drawn as the page has it.
//   - The answer depends only on what the layer knows of this run's names,
//     never on other text, and is cheap: it is asked at every paint.
#ifndef PACKLY_PLATFORM_SHOWN_NAMES_H
#define PACKLY_PLATFORM_SHOWN_NAMES_H

#include <cstddef>
#include <string>
#include <vector>

#include "platform/host_text.h"

struct ShownName {
  size_t start = 0;
  size_t length = 0;
  std::vector<std::string> characters;  // one for each byte of the part, perhaps empty
};

std::vector<ShownName> FindShownNames(const std::string& text, CodePage page);

// Tests answer for the layer with a provider of their own; nullptr gives the
// layer's own answer back.
using ShownNameProvider = std::vector<ShownName> (*)(const std::string& text, CodePage page);
void SetShownNameProvider(ShownNameProvider provider);

#endif
