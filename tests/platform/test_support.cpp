/*
 * Moves the process into a folder for the life of a ScopedCwd and back again, calling
 * HostForgetFolders after each change.
 */
#include "tests/platform/test_support.h"

#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <stdexcept>

#include "platform/base/host_folders.h"

ScopedCwd::ScopedCwd(const std::string& dir) {
  char buffer[PATH_MAX];
  if (getcwd(buffer, sizeof buffer) == nullptr) throw std::runtime_error("getcwd failed");
  old_ = buffer;
  if (chdir(dir.c_str()) != 0) throw std::runtime_error("chdir failed");
  HostForgetFolders();
}

ScopedCwd::~ScopedCwd() {
  // A destructor must not throw, and going on in the wrong folder would mislead later tests, so a
  // failure ends the process.
  if (chdir(old_.c_str()) != 0) std::abort();
  HostForgetFolders();
}
