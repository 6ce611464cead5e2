// An application's desktop entry and the command it runs for some files,
// read by the desktop-entry rules: the Exec value is unescaped as a string
// value (\s \n \t \r \\), then split into words at blanks, a word in double
// quotes holding blanks (inside them \" \` \$ \\ stand for the character);
// its field codes are then filled in. A wrapper the entry names (env X=1 app,
// flatpak run ...) stays the program, with its own arguments.
#ifndef PACKLY_PLATFORM_KERNEL_DESKTOP_ENTRY_H
#define PACKLY_PLATFORM_KERNEL_DESKTOP_ENTRY_H

#include <string>
#include <vector>

struct DesktopEntry {
  std::string file;  // host path of the .desktop file
  std::string exec;  // the Exec value as written
  std::string name;  // Name
  std::string icon;  // Icon
};

// False when the file holds no [Desktop Entry] with an Exec key.
bool ReadDesktopEntry(const std::string& hostPath, DesktopEntry* entry);
// The Exec value's words; false when its quoting is broken or it is empty.
bool SplitExecLine(const std::string& exec, std::vector<std::string>* words);
// The command for the files (host paths): %f and %u the first file, %F and
// %U every file, each its own word (a word that is only such a code goes when
// there is no file); %i "--icon" and the Icon, %c the Name, %k the entry's
// file, %% a '%'; the deprecated codes are dropped. An Exec line with no code
// for files gets them after its last word, so that they reach the program.
// False when the line cannot be read.
bool DesktopEntryCommand(const DesktopEntry& entry, const std::vector<std::string>& files,
                         std::vector<std::string>* command);

#endif
