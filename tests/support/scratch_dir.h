// The tests' one scratch folder: a fresh folder made for the object and
// removed with everything in it when the object goes, read-only folders
// included; and small whole-file helpers.
#ifndef PACKLY_TESTS_SUPPORT_SCRATCH_DIR_H
#define PACKLY_TESTS_SUPPORT_SCRATCH_DIR_H

#include <string>

class ScratchDir {
 public:
  ScratchDir();  // under $TMPDIR, else /tmp
  explicit ScratchDir(const std::string& base);
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  const std::string& path() const { return path_; }
  std::string Join(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

void WriteFile(const std::string& path, const std::string& bytes);
std::string ReadFile(const std::string& path);
bool FileExists(const std::string& path);  // a link counts, whatever it names
bool IsDirectory(const std::string& path);
// Every file and folder under root, relative, sorted; folders end in '/'.
std::string ListTree(const std::string& root);

#endif
