#include "platform/base/host_library.h"

#include <dlfcn.h>

namespace {

std::string& LastFailure() {
  static std::string failure;
  return failure;
}

}  // namespace

// RTLD_LOCAL keeps the library's symbols out of the program's own lookups;
// it is never closed, as what it set up (SDL's drivers, fontconfig's
// caches) may still be reached at exit.
HostLibraryResolver::HostLibraryResolver(const char* soname) : soname_(soname) {
  handle_ = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
  if (handle_ == nullptr) {
    const char* why = dlerror();
    failure_ = why != nullptr ? why : std::string(soname) + ": cannot be opened";
  }
}

void* HostLibraryResolver::Address(const char* name) {
  if (handle_ == nullptr) return nullptr;
  void* address = dlsym(handle_, name);
  if (address == nullptr && failure_.empty()) failure_ = std::string(soname_) + ": no " + name;
  return address;
}

const std::string& HostLibraryFailure() { return LastFailure(); }

void NoteHostLibraryFailure(const std::string& failure) { LastFailure() = failure; }
