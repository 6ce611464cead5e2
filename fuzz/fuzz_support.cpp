#include "fuzz/fuzz_support.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "platform/host_path.h"

const std::string& ScratchFolder(void) {
  static std::string folder = [] {
    const char* base = getenv("PACKLY_FUZZ_TMP");
    if (!base || !*base) base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    std::string pattern = std::string(base) + "/packly-fuzz-XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (!mkdtemp(buffer.data())) Finding("cannot make a scratch folder under " + std::string(base));
    std::string made = buffer.data();
    // The folder goes when the process ends normally (fuzzing time is up).
    static std::string removeAtExit;
    removeAtExit = made;
    atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(removeAtExit, ignored);
    });
    return made;
  }();
  return folder;
}

void WriteBytes(const std::string& path, const void* data, size_t size) {
  FILE* f = fopen(path.c_str(), "wb");
  if (!f) Finding("cannot write " + path);
  if (size > 0 && fwrite(data, 1, size, f) != size) Finding("short write to " + path);
  fclose(f);
}

std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

void EmptyFolder(const std::string& folder) {
  std::error_code ignored;
  for (auto& entry : std::filesystem::directory_iterator(folder, ignored)) {
    std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(entry.path(), ignored);
  }
}

std::string ListFolder(const std::string& folder) {
  std::vector<std::string> names;
  std::error_code ignored;
  for (auto& entry : std::filesystem::recursive_directory_iterator(folder, ignored)) {
    names.push_back(std::filesystem::relative(entry.path(), folder, ignored).string());
  }
  std::sort(names.begin(), names.end());
  std::string joined;
  for (auto& name : names) joined += name + "\n";
  return joined;
}

bool InsideFolder(const std::string& hostPath, const std::string& folder) {
  std::string path = HostAbsolutePath(hostPath);
  std::string root = HostAbsolutePath(folder);
  // The folder itself counts: a file cannot be made in its place.
  return path.compare(0, root.size(), root) == 0 && (path.size() == root.size() || path[root.size()] == '/');
}

void Finding(const std::string& what) {
  fputs("FINDING: ", stderr);
  fwrite(what.data(), 1, what.size(), stderr);
  fputs("\n", stderr);
  fflush(stderr);
  abort();
}
