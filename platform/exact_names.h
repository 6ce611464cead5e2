// The layer's exact-name calls for the programs: the engine names each run,
// each member and its target, the dialog hands over what became of its folder
// field, and the stub hands its arguments over, so that every path made from
// them reaches exactly the host names meant (see base/unzip_target.h). What
// the window system and the console show of those names is in shown_names.h.
#ifndef PACKLY_PLATFORM_EXACT_NAMES_H
#define PACKLY_PLATFORM_EXACT_NAMES_H

#include <cstddef>
#include <string>

#include "platform/host_text.h"

// A run of the engine: what the layer holds of the folders below the unzip
// folder, and the member, last from the one call to the other.
void HostUnzipRunStarts(void);
void HostUnzipRunEnds(void);

// A member's name as read from the archive, code page 437, or UTF-8 when
// `utf8` is set (general-purpose bit 11), named for every local header before
// anything is done with it; a UTF-8 name is rewritten in place into OEM for
// the program to check and show (never longer, nearest equivalents for what
// 437 lacks). Its host name is the name as stored.
void HostMemberName(char* name, bool utf8);
// The target path built from that name: `folderLength` bytes of folder and
// separator, then the name (without a separator it began with). Files and
// folders below that folder are made only along this path, without following
// a link; a path that is not the folder and the name makes nothing. False
// when the host cannot hold the name: a folder or file name along it longer
// than the host allows (255 bytes as the host spells it).
bool HostUnzipTarget(const char* targetPath, size_t folderLength);
// True when the target names the running program's own file.
bool HostTargetInUse(void);
// True when the target path's text is its host spelling byte for byte, so
// that another target of the same text names the same host folders; two
// names that 437 cannot hold may share a text and still be other folders.
bool HostTargetSpelledAsItStands(void);

// The dialog put `shown` (ANSI) into a field, and the user left `edited`
// there: the unzip folder from now on. A component left as it was keeps the
// host name behind it; one the user changed is taken as typed. False, with
// that component in `unclear`, when a changed component keeps letters that
// stood in for others, so that what it means cannot be told.
bool HostTakeEditedText(const char* shown, const char* edited, char* unclear, size_t unclearSize);

// A host text (UTF-8) as OEM text for the program, kept so that the same
// host bytes are meant when the program hands it back.
std::string OemTextFromHost(const char* hostText);

#endif
