// The layer's exact-name calls for the programs: the engine names the member
// it is about to unzip and the target path it built for it, and the stub
// hands its arguments over, so that every path made from them reaches
// exactly the host names meant (see base/name_spellings.h).
#ifndef PACKLY_PLATFORM_EXACT_NAMES_H
#define PACKLY_PLATFORM_EXACT_NAMES_H

#include <cstddef>
#include <string>

// A member's name as read from the archive, code page 437, or UTF-8 when
// `utf8` is set (general-purpose bit 11); a UTF-8 name is rewritten in place
// into OEM for the program to check and show (never longer, nearest
// equivalents for what 437 lacks). Its host name is the name as stored.
void HostMemberName(char* name, bool utf8);
// The target path built from that name: `folderLength` bytes of folder and
// separator, then the name (without a separator it began with). Files and
// folders below that folder are made without following a link. False when
// the host cannot hold the name: a folder or file name along it longer than
// the host allows (255 bytes as the host spells it).
bool HostUnzipTarget(const char* targetPath, size_t folderLength);

// A host text (UTF-8) as OEM text for the program, remembered so that the
// same host bytes are meant when the program hands it back.
std::string OemTextFromHost(const char* hostText);

#endif
