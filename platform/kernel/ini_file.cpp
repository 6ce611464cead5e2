#include "platform/kernel/ini_file.h"

#include <fstream>

namespace {

std::string Trimmed(const std::string& text) {
  const char* blanks = " \t\r\n";
  size_t first = text.find_first_not_of(blanks);
  if (first == std::string::npos) return std::string();
  size_t last = text.find_last_not_of(blanks);
  return text.substr(first, last - first + 1);
}

}  // namespace

std::vector<IniEntry> ReadIniFile(const std::string& hostPath) {
  std::vector<IniEntry> entries;
  std::ifstream in(hostPath, std::ios::binary);
  std::string line;
  std::string section;
  while (std::getline(in, line)) {
    std::string text = Trimmed(line);
    if (text.empty() || text[0] == ';' || text[0] == '#') continue;
    if (text[0] == '[') {
      size_t close = text.find(']');
      section = Trimmed(text.substr(1, close == std::string::npos ? std::string::npos : close - 1));
      continue;
    }
    size_t equals = text.find('=');
    if (equals == std::string::npos) continue;
    entries.push_back(IniEntry{section, Trimmed(text.substr(0, equals)), Trimmed(text.substr(equals + 1))});
  }
  return entries;
}
