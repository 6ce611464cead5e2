// Below the folder the program unzips into, nothing is followed: a host path
// there is reached one folder at a time from that folder, never through a
// symbolic link. The folder itself, and the path to it, are the user's and
// are followed as usual.
#ifndef PACKLY_PLATFORM_BASE_UNZIP_FOLDER_H
#define PACKLY_PLATFORM_BASE_UNZIP_FOLDER_H

#include <sys/stat.h>

#include <string>

enum class Below { No, Yes, Blocked };

// Yes: `*parent` is an open (O_PATH) descriptor of the folder that holds the
// path's last component, whose name is `*name`; it stays the layer's (the
// folders reached are remembered for the run) and is not closed.
// Blocked: a component on the way is no folder (a link, a file) or missing;
// errno tells. No: the path is not below the folder.
Below OpenParentBelowUnzipFolder(const std::string& hostPath, int* parent, std::string* name);

// stat, or below the folder lstat of the last component reached without
// links; mkdir the same way. 0, or -1 with errno.
int HostStatName(const std::string& hostPath, struct stat* info);
int HostMakeFolder(const std::string& hostPath);

// Lets go of the folders held; the next path below the folder reaches them
// again (a new run in the same process).
void ForgetReachedFolders();

#endif
