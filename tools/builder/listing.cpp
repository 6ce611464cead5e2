// --list: the settings the self-extractor carries, then its members as
// `unzip -l` shows them, in the order and with the times the stub gives them.
#include <cstdarg>
#include <cstdio>
#include <ctime>

#include "container/sfx_header.h"
#include "tools/builder/builder.h"

namespace {

std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* format, ...) {
  char text[512];
  va_list args;
  va_start(args, format);
  vsnprintf(text, sizeof text, format, args);
  va_end(args);
  return text;
}

// Each line of a text after the first indented under the first.
std::string Indented(const std::string& text) {
  std::string out;
  for (char c : text) out += c == '\n' ? std::string("\n          ") : std::string(1, c);
  return out;
}

std::string Options(uint16_t flags, bool end_check) {
  std::string options;
  auto add = [&options](const char* name) { options += (options.empty() ? "" : ", ") + std::string(name); };
  if (flags & SFXF_OVERWRITE) add("overwrite without asking");
  if (flags & SFXF_CTL3D) add("3-D controls");
  if (flags & SFXF_SETUP_CAPTION) add("\"Setup\" caption");
  if (!end_check) add("no end-record check");
  return options.empty() ? "none" : options;
}

std::string Settings(const SfxInfo& info) {
  std::string out;
  if (info.has_settings) {
    if (!info.settings.folder.empty()) out += "Folder:   " + info.settings.folder + "\n";
    if (!info.settings.command.empty()) out += "Command:  " + info.settings.command + "\n";
    if (!info.settings.message.empty()) out += "Message:  " + Indented(info.settings.message) + "\n";
  }
  return out + "Options:  " + Options(info.fields.option_flags, info.fields.end_record_offset != 0) + "\n";
}

std::string MemberLine(const WalkedMember& m) {
  int year = 1980 + (m.mod_date >> 9), month = (m.mod_date >> 5) & 0x0F, day = m.mod_date & 0x1F;
  int hour = m.mod_time >> 11, minute = (m.mod_time >> 5) & 0x3F;
  struct tm local {};
  time_t moment = (time_t)m.utc_time;
  if (m.has_utc_time && localtime_r(&moment, &local)) {
    year = local.tm_year + 1900;
    month = local.tm_mon + 1;
    day = local.tm_mday;
    hour = local.tm_hour;
    minute = local.tm_min;
  }
  return Format("%9lu  %04d-%02d-%02d %02d:%02d   ", (unsigned long)m.uncompressed, year, month, day, hour, minute) +
         ShownName(m.name, m.flags) + "\n";
}

}  // namespace

bool ListSelfExtractor(const InputFile& in, std::string* listing, std::string* error) {
  SfxInfo info;
  SfxWalk walk;
  if (!ReadSfxRecord(in, &info, error) || !ReadSfxSettings(in, &info, error) ||
      !WalkSelfExtractor(in, info.fields.zip_start, &walk, error))
    return false;
  std::string out = "Archive:  " + in.name + "\n" + Settings(info);
  out += "  Length      Date    Time    Name\n---------  ---------- -----   ----\n";
  uint64_t total = 0;
  for (const WalkedMember& m : walk.members) {
    out += MemberLine(m);
    total += m.uncompressed;
  }
  size_t count = walk.members.size();
  out += "---------                     -------\n";
  out += Format("%9lu                     %zu file%s\n", (unsigned long)total, count, count == 1 ? "" : "s");
  *listing = out;
  return true;
}

bool ListFile(const std::string& path, FILE* report) {
  InputFile in;
  std::string error, listing;
  bool ok = OpenInputFile(path, &in, &error) && ListSelfExtractor(in, &listing, &error);
  if (!ok && in.fd >= 0) error = in.name + ": " + error;
  CloseInputFile(&in);
  if (!ok) {
    std::fprintf(stderr, "packly-sfx-build: %s\n", error.c_str());
    return false;
  }
  std::fputs(listing.c_str(), report);
  return true;
}
