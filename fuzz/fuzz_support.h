// What the fuzz targets share: a scratch folder per process, whole-file
// writes, and a way to stop with a finding that names what went wrong.
#ifndef PACKLY_FUZZ_FUZZ_SUPPORT_H
#define PACKLY_FUZZ_FUZZ_SUPPORT_H

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

// The tests' scratch folder, file helpers and listing (ReadFile, ListTree).
#include "tests/support/scratch_dir.h"

// A fresh folder under $PACKLY_FUZZ_TMP (else /dev/shm or /tmp), made once
// per process and removed when it ends normally.
const std::string& ScratchFolder(void);
void WriteBytes(const std::string& path, const void* data, size_t size);
// Up to `capacity` bytes of the file; how many there were.
size_t ReadBytes(const std::string& path, void* buffer, size_t capacity);
// The names in `folder`, but "." and "..".
std::vector<std::string> FolderEntries(const std::string& folder);
std::vector<std::string> FolderEntriesOf(int folder);  // an open folder's, from where it is read
// Every regular file below `folder`, by its path from there, with its size;
// names may hold any byte, a line end too.
std::map<std::string, uint64_t> RegularFiles(const std::string& folder);
// Removes everything in `folder` but the folder itself.
void EmptyFolder(const std::string& folder);
// True when `hostPath`, made absolute by its text, is `folder` or lies inside it.
bool InsideFolder(const std::string& hostPath, const std::string& folder);
// The platform forgets every name and folder it knows, as a new process
// starts knowing none (after a folder was emptied behind its back).
void ForgetNames(void);

// A property the code under test broke: prints it and aborts, which
// libFuzzer records as a crash with the input that caused it.
[[noreturn]] void Finding(const std::string& what);

#endif
