// Below the folder the program unzips into, nothing is followed and nothing
// is reached twice by its path.
//
// The unzip folder is held open for the run: opened by its path the first
// time a name below it is used (the folder and the path to it are the user's,
// followed as usual), or, when the run makes it, from its parent right after
// mkdirat, without following, checked to be a folder of ours. The folders
// below it are reached one at a time from the folder above (openat with
// O_NOFOLLOW | O_DIRECTORY) and held, each with the device and inode it had.
// Once a file or folder is made in a held folder, and before an existing
// name there is opened for writing, replaced or emptied, each held folder
// from the unzip folder down to it is checked with one fstatat on its parent
// to be still that device and inode: a folder that fails is let go with all
// below it and reached again from its parent, so a folder swapped for a link
// fails, what was made in a folder moved away meanwhile is taken back, and
// nothing outside is changed. A few dozen folders are held at most
// (fewer under a low descriptor limit); past that all but the unzip folder
// are let go. A run holds nothing once it ends.
#ifndef PACKLY_PLATFORM_BASE_UNZIP_FOLDER_H
#define PACKLY_PLATFORM_BASE_UNZIP_FOLDER_H

#include <sys/stat.h>

#include <string>

#include "platform/base/program_paths.h"

// The held folder that holds the last component of an AlongTarget name,
// checked on the way when `checked` is set; -1 with errno when it cannot be
// reached. The descriptor stays the layer's.
int ReachParent(const HostName& name, bool checked);
// The held folder an AlongTarget name, or the unzip folder itself, names,
// reached the same way: for work on the folders themselves (their times, a
// link made in one).
int ReachFolder(const HostName& name, bool checked);
// A descriptor of that folder open for reading, for what only such a
// descriptor can change (its time, its mode); the caller closes it. -1 with
// errno when it cannot be reached.
int HostOpenFolder(const HostName& name);
// After a name was made in that folder: the folders down to it are still the
// ones checked. When they are not, the caller takes back what it made (the
// descriptor it has is still good), then lets go of the folder that moved.
bool StillInPlace(const HostName& name);
void LetGoOfMoved(const HostName& name);

// stat as the host answers it; below the unzip folder lstat of the name
// reached without links. 0, or -1 with errno.
int HostStatName(const HostName& name, struct stat* info);
// mkdir; the unzip folder and the folders below it as above. Below the
// folder but not along the target nothing is made.
int HostMakeFolder(const HostName& name);

void LetGoOfHeldFolders();

#endif
