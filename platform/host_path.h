// How DOS-style paths name host files: both separators, drive letters mapped
// to host folders (C: is / unless PACKLY_SFX_DRIVE_C says otherwise; other
// letters only when PACKLY_SFX_DRIVE_<L> is set), the current drive C:.
#ifndef PACKLY_PLATFORM_HOST_PATH_H
#define PACKLY_PLATFORM_HOST_PATH_H

#include <string>

#include "platform/host_text.h"

// False when the path names an unmapped drive (the call then fails as on a
// drive that is not ready).
bool HostPathFromDos(const char* path, CodePage page, std::string* hostPath);

#endif
