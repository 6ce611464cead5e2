#include "fuzz/fuzz_support.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "platform/host_path.h"

const std::string& ScratchFolder(void) {
  static ScratchDir folder([] {
    const char* base = getenv("PACKLY_FUZZ_TMP");
    if (base && *base) return std::string(base);
    return std::string(access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp");
  }());
  return folder.path();
}

void WriteBytes(const std::string& path, const void* data, size_t size) {
  FILE* f = fopen(path.c_str(), "wb");
  if (!f) Finding("cannot write " + path);
  if (size > 0 && fwrite(data, 1, size, f) != size) Finding("short write to " + path);
  fclose(f);
}

void EmptyFolder(const std::string& folder) {
  std::error_code ignored;
  for (auto& entry : std::filesystem::directory_iterator(folder, ignored)) {
    std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(entry.path(), ignored);
  }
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
