// Scratch folders and environment settings that undo themselves.
#ifndef PACKLY_TESTS_PLATFORM_TEST_SUPPORT_H
#define PACKLY_TESTS_PLATFORM_TEST_SUPPORT_H

#include <string>

#include "tests/support/scoped_env.h"

class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  const std::string& path() const { return path_; }
  std::string Join(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// Runs the test body with the host's current folder set to `dir`.
class ScopedCwd {
 public:
  explicit ScopedCwd(const std::string& dir);
  ~ScopedCwd();

 private:
  std::string old_;
};

void WriteHostFile(const std::string& path, const std::string& content);
std::string ReadHostFile(const std::string& path);
bool HostExists(const std::string& path);

#endif
