// Reading INI-style files: WIN.INI, and the desktop's mimeapps.list and
// .desktop entries. Lines are "[section]" or "key=value"; ';' and '#' start
// comment lines; blanks around names and values do not count.
#ifndef PACKLY_PLATFORM_KERNEL_INI_FILE_H
#define PACKLY_PLATFORM_KERNEL_INI_FILE_H

#include <string>
#include <vector>

struct IniEntry {
  std::string section;
  std::string key;
  std::string value;
};

// The entries of the file in order; empty when it cannot be read.
std::vector<IniEntry> ReadIniFile(const std::string& hostPath);

#endif
