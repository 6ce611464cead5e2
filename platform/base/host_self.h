// The running program's own file. Its DOS name is in OEM, which cannot hold
// every host character; the name that such a lossy DOS name maps back to
// still reaches the file.
#ifndef PACKLY_PLATFORM_BASE_HOST_SELF_H
#define PACKLY_PLATFORM_BASE_HOST_SELF_H

#include <string>

void HostSetArgumentZero(const char* argumentZero);  // used when /proc is missing
std::string HostSelfPath();                          // absolute; empty when unknown
// True, with the real path, when `hostPath` is what the program's DOS name
// (OEM, or that converted to ANSI) maps to and differs from the real path.
bool HostSelfAlias(const std::string& hostPath, std::string* selfPath);

#endif
