#include "platform/base/host_self.h"

#include <unistd.h>

#include <climits>
#include <cstdlib>

#include "platform/base/code_pages.h"
#include "platform/host_path.h"
#include "platform/host_text.h"

namespace {

std::string argumentZero;

}  // namespace

static std::string FindSelfPath() {
  char buffer[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (n > 0) return std::string(buffer, static_cast<size_t>(n));
  if (argumentZero.empty()) return std::string();
  if (realpath(argumentZero.c_str(), buffer) != nullptr) return buffer;
  return HostAbsolutePath(argumentZero);
}

void HostSetArgumentZero(const char* text) { argumentZero = text != nullptr ? text : ""; }

std::string HostSelfPath() {
  // The program's own file does not move while it runs.
  static const std::string self = FindSelfPath();
  return self;
}

bool HostSelfAlias(const std::string& hostPath, std::string* selfPath) {
  std::string self = HostSelfPath();
  // An ASCII path survives both code pages unchanged, so it has no other name.
  static const bool selfIsAscii = IsAscii(self);
  if (self.empty() || selfIsAscii) return false;
  std::string oem = DosPathFromHost(self, CodePage::Oem437);
  std::string ansi = oem;
  TranslateBytes(CodePage::Oem437, CodePage::Ansi1252, oem.data(), ansi.data(), oem.size());
  std::string wanted = HostAbsolutePath(hostPath);
  for (const auto& [name, page] : {std::make_pair(oem, CodePage::Oem437), std::make_pair(ansi, CodePage::Ansi1252)}) {
    std::string mapped;
    if (HostPathFromDos(name.c_str(), page, &mapped) && HostAbsolutePath(mapped) == wanted && wanted != self) {
      *selfPath = self;
      return true;
    }
  }
  return false;
}
