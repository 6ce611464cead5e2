#include "tests/platform/test_support.h"

#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "platform/base/host_folders.h"

ScratchDir::ScratchDir() {
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/plat-test-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

ScratchDir::~ScratchDir() {
  nftw(
      path_.c_str(),
      [](const char* p, const struct stat*, int, struct FTW*) {
        chmod(p, 0700);
        return remove(p);
      },
      16, FTW_DEPTH | FTW_PHYS);
}

ScopedCwd::ScopedCwd(const std::string& dir) {
  char buffer[PATH_MAX];
  if (getcwd(buffer, sizeof buffer) == nullptr) throw std::runtime_error("getcwd failed");
  old_ = buffer;
  if (chdir(dir.c_str()) != 0) throw std::runtime_error("chdir failed");
  HostForgetFolders();
}

ScopedCwd::~ScopedCwd() {
  if (chdir(old_.c_str()) != 0) std::abort();
  HostForgetFolders();
}

void WriteHostFile(const std::string& path, const std::string& content) {
  std::ofstream out(path, std::ios::binary);
  out << content;
}

std::string ReadHostFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

bool HostExists(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0;
}
