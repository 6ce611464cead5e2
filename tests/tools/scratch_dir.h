// A fresh directory under the system's temporary folder, removed with its
// contents when the object goes.
#ifndef PACKLY_TESTS_TOOLS_SCRATCH_DIR_H
#define PACKLY_TESTS_TOOLS_SCRATCH_DIR_H

#include <string>

class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

#endif
