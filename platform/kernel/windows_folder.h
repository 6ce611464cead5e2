// The host folder that stands for the Windows directory, shared by
// GetWindowsDirectory and the profile.
#ifndef PACKLY_PLATFORM_KERNEL_WINDOWS_FOLDER_H
#define PACKLY_PLATFORM_KERNEL_WINDOWS_FOLDER_H

#include <string>

std::string WindowsFolderHostPath();

#endif
