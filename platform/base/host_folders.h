// What the run has learnt of the host's folders, so that it need not ask the
// host again: the folders it made or found, and, in each folder it made, the
// names it has made there since. A name in a folder the run made is missing
// until the run makes it. Nothing is kept across runs.
//
// Paths are host paths, absolute or relative to the current folder; a path
// with a ".." component is never known. Whoever changes the current folder
// other than through DosChangeDir, or starts another run in the same process,
// calls HostForgetFolders first.
#ifndef PACKLY_PLATFORM_BASE_HOST_FOLDERS_H
#define PACKLY_PLATFORM_BASE_HOST_FOLDERS_H

#include <sys/stat.h>

#include <string>

// True, with the host's answer when it was found, for a folder made or found.
bool HostRememberedFolder(const std::string& hostPath, struct stat* info);
bool HostKnownFolder(const std::string& hostPath);
bool HostKnownMissing(const std::string& hostPath);

void HostRememberFolderFound(const std::string& hostPath, const struct stat& info);
void HostRememberFolderMade(const std::string& hostPath);
void HostRememberNameMade(const std::string& hostPath);  // a file or a folder

// The host's current folder as the run last learnt it; empty when unknown.
const std::string& HostCurrentFolder();
void HostCurrentFolderChanged();
void HostForgetFolders();

#endif
