// A fresh folder per test, removed afterwards, and small file helpers.
#ifndef PACKLY_TESTS_TEMP_DIR_H
#define PACKLY_TESTS_TEMP_DIR_H

#include <string>

class TempDir {
 public:
  TempDir();
  ~TempDir();
  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

void WriteFile(const std::string& path, const std::string& bytes);
std::string ReadFile(const std::string& path);
bool FileExists(const std::string& path);
bool IsDirectory(const std::string& path);
// Every file and folder under root, relative, sorted; folders end in '/'.
std::string ListTree(const std::string& root);

#endif
