// Exact names: what each 8-bit text of the program stands for on the host.
// Host text reaches the program in a code page that may lack some of its
// characters; the layer remembers the host spelling behind every such text,
// so that a path made from it reaches the same host bytes again.
//
// The spellings are kept by the text's characters (both pages decode to
// Unicode one byte a character, so a text and its OemToAnsi form meet), for
// every prefix that ends at a separator, so that a folder found again at the
// start of a longer path keeps its spelling. Host text handed out twice with
// two spellings for one program text names neither: the text is refused. A
// conversion inside the program (OemToAnsi, AnsiToOem) passes the spelling on
// to its result, the latest for that text winning. The member being unzipped
// is known apart: its target path, and every folder along it, take the
// member's own spelling (code page 437, or its UTF-8 bytes), whatever was
// remembered before.
#ifndef PACKLY_PLATFORM_BASE_NAME_SPELLINGS_H
#define PACKLY_PLATFORM_BASE_NAME_SPELLINGS_H

#include <cstddef>
#include <string>
#include <vector>

#include "platform/host_text.h"

// What a text of the program names on the host.
struct HostSpelling {
  std::string text;      // as the host spells it: UTF-8, in DOS form (drives, both separators)
  bool self = false;     // the program's own path, as the layer gave it out
  bool refused = false;  // two host texts share this text, so it names neither
  size_t known = 0;      // bytes at the text's start whose spelling was remembered
};

// Host text (UTF-8) as the program gets it in `page`, at most `limit`
// characters of it, remembered. `self` marks the program's own path.
std::string HandOutHostText(const std::string& hostText, CodePage page, size_t limit = std::string::npos,
                            bool self = false);
HostSpelling SpellingOf(const std::string& programText, CodePage page);
// OemToAnsi and AnsiToOem: the text in `to` that stands for what `text`
// stands for, exact where `to` has the characters, else nearest.
std::string ConvertProgramText(const std::string& text, CodePage from, CodePage to);

// The folder the program unzips into, once the engine has named a target:
// a host path, "" for the current folder, and that made absolute when the
// target was named.
bool UnzipFolder(std::string* hostFolder, std::string* absoluteFolder);

// The target path the console may show, the length of its folder part and
// the member's characters as the host spells them.
struct ShownTarget {
  std::string oemPath;
  size_t folderLength = 0;
  std::vector<std::string> memberCharacters;
};
// Null while no target is known; made once for each target, as every write
// to the terminal asks for it.
const ShownTarget* CurrentShownTarget();

// Everything remembered is forgotten (tests start afresh).
void ForgetSpellings();

#endif
