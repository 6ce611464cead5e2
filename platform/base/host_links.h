// Symbolic links made below the unzip folder, the one place the programs
// make them: only along the member's target, in the held folder that holds
// it, never through another link.
#ifndef PACKLY_PLATFORM_BASE_HOST_LINKS_H
#define PACKLY_PLATFORM_BASE_HOST_LINKS_H

#include <string>

#include "platform/base/program_paths.h"

// A link holding `target` at an AlongTarget name. What is there already is
// replaced when it is a link or a regular file that may be written (not
// read-only, not the program's own), in one step, so that the name never
// names neither; a folder or anything else stays and fails. 0, or -1 with
// errno.
int HostMakeLink(const HostName& name, const std::string& target);

#endif
