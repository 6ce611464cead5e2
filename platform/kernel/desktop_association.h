// The desktop's default application for a MIME type, found through the XDG
// mimeapps.list files and the application's desktop entry.
#ifndef PACKLY_PLATFORM_KERNEL_DESKTOP_ASSOCIATION_H
#define PACKLY_PLATFORM_KERNEL_DESKTOP_ASSOCIATION_H

#include <string>

// The program (first word of the entry's Exec line), in UTF-8; empty when
// the desktop names none.
std::string DesktopDefaultProgram(const std::string& mimeType);

#endif
