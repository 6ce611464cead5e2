// The names the layer has handed out to the program, folder by folder. Each
// component of a host text given to the program (arguments, environment, the
// module path, the Windows directory, profile values) is kept under the
// folder it names something in, with the bytes each page showed it as. Two
// host names can share a text only as siblings, so a folder's few entries are
// all that is ever compared. When the program's conversions could turn the
// text of a new entry into that of another in the same folder, the new one is
// told apart as short names once were: "~1" (or the next free number) before
// its extension. Nothing here grows with the members of an archive.
#ifndef PACKLY_PLATFORM_BASE_NAME_BOOK_H
#define PACKLY_PLATFORM_BASE_NAME_BOOK_H

#include <cstddef>
#include <string>

#include "platform/host_text.h"

// The bytes `hostName` (one component) is shown as in `page`, handed out in
// `folder` (an absolute host path), remembered from now on.
std::string ShowHandedOut(const std::string& folder, const std::string& hostName, CodePage page);

enum class Handed { None, One, Shared };
// The host name a component of program text (bytes of `page`, perhaps
// converted since) stands for among those handed out in `folder`.
Handed FindHandedOut(const std::string& folder, const std::string& component, CodePage page, std::string* hostName);

// Where the "~n" that tells a name apart lies in `text`, the bytes a host
// name of `hostCharacters` characters was shown as: false for a text that
// goes one for one with its host name.
bool FindToldApartNumber(const std::string& text, size_t hostCharacters, size_t* at, size_t* length);

// How many names are kept, for tests of what the memory grows with.
size_t HandedOutCount();
void ForgetHandedOutNames();

#endif
