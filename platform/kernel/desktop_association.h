// The desktop's default application for a MIME type, found through the XDG
// mimeapps.list files, and where an application's desktop entry lives.
#ifndef PACKLY_PLATFORM_KERNEL_DESKTOP_ASSOCIATION_H
#define PACKLY_PLATFORM_KERNEL_DESKTOP_ASSOCIATION_H

#include <string>

// The desktop id ("org.example.Zip.desktop") of the default application,
// the first one listed whose entry exists and can be started; empty when
// the desktop names none. Ids with blanks are passed over: they could not
// stand as the first word of a command line.
std::string DesktopDefaultApplication(const std::string& mimeType);
// The host path of an installed desktop entry by its id, "" when none.
std::string DesktopEntryFile(const std::string& id);

#endif
