// The unzip folder and the member being unzipped: the values every create
// and mkdir below that folder is checked against.
//
// The unzip folder is a value the front end names. The dialog binds the text
// of its folder field (HostTakeEditedText); otherwise the engine's first
// target binds the folder part of its path, read as any program text. The
// binding keeps each component's text and host name. For each member the
// engine names the member (its stored bytes are its host name), then its
// target path, which must be the bound folder and that name; one that is not
// fails closed. A program text is matched against the folder and the target
// component by component, through the programs' conversions: a prefix of the
// target takes their host names, and a text that goes below the folder other
// than along the target names nothing that may be made. The binding lasts
// until the next one; the member, the target and what the run holds of the
// folders last one run (HostUnzipRunStarts to HostUnzipRunEnds).
#ifndef PACKLY_PLATFORM_BASE_UNZIP_TARGET_H
#define PACKLY_PLATFORM_BASE_UNZIP_TARGET_H

#include <string>
#include <vector>

#include "platform/base/program_paths.h"
#include "platform/host_text.h"

// The unzip folder from now on: the text and the host name of each of its
// components.
void BindUnzipFolder(const std::string& text, CodePage page, const std::vector<std::string>& hosts);

// True, with the answer, when the text is the unzip folder, a folder above
// it by the binding's own text, or below it.
bool MatchUnzipPath(const std::string& text, CodePage page, HostName* name);

// The unzip folder as the host is asked for it, "" while none is bound.
const std::string& UnzipFolderPath();
// Between HostUnzipRunStarts and HostUnzipRunEnds.
bool UnzipRunActive();

// A name the run knows, as text of one page and the host's character for
// each of its bytes ('/' for a separator, none for the "~n" of a component
// told apart from a look-alike, the page's own character where a component
// and its host name do not go one for one otherwise). A folder along it is
// known too, down to `shortest` bytes.
struct KnownName {
  std::string bytes;
  std::vector<std::string> characters;
  size_t shortest = 0;
  bool plain = false;  // printable ASCII that the host spells as it stands
};
// The target path and its folders down to the unzip folder, and the
// member's own name, as texts of `page`; made once for each member.
const std::vector<KnownName>& KnownNames(CodePage page);
// The unzip folder and the program's own path, made again when they change.
const std::vector<KnownName>& LastingKnownNames(CodePage page);

// Everything is forgotten, the binding too (tests start afresh).
void ForgetUnzipTarget();

#endif
