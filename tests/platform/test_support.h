// What the platform tests set for their length and undo afterwards: the
// current folder, environment settings; and the tests' scratch folder.
#ifndef PACKLY_TESTS_PLATFORM_TEST_SUPPORT_H
#define PACKLY_TESTS_PLATFORM_TEST_SUPPORT_H

#include <string>

#include "tests/support/scoped_env.h"
#include "tests/support/scratch_dir.h"

// Runs the test body with the host's current folder set to `dir`.
class ScopedCwd {
 public:
  explicit ScopedCwd(const std::string& dir);
  ~ScopedCwd();

 private:
  std::string old_;
};

#endif
