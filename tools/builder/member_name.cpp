// Member names as the stub reads them: one rule for the character set (flag
// bit 11 means UTF-8, else code page 437), a folder told by its final '/',
// and no name the stub cannot use.
#include "engine/little_endian.h"
#include "engine/zip_records.h"
#include "platform/base/terminal_text.h"
#include "platform/host_text.h"
#include "tools/builder/builder.h"

namespace {

#define ZIP_UNICODE_PATH_EXTRA_ID 0x7075
#define ZIP_UNICODE_PATH_VERSION 1
#define ZIP_HOST_MACOS 19
#define MSDOS_FOLDER_ATTRIBUTE 0x10
// What the stub's name buffer holds, and the host's limit for one name.
#define STUB_NAME_LIMIT 261
#define HOST_COMPONENT_LIMIT 255

bool IsValidUtf8(const std::string& text) {
  for (const std::string& c : Utf8Characters(text))
    if (c.size() == 1 && (uint8_t)c[0] >= 0x80) return false;
  return true;
}

// The name a Unicode Path record gives, when it is for the name as stored.
bool UnicodePath(const Bytes& field, const std::string& stored, std::string* name) {
  for (const ExtraRecord& r : ExtraRecords(field)) {
    if (r.id != ZIP_UNICODE_PATH_EXTRA_ID || r.size < 5 || field[r.at] != ZIP_UNICODE_PATH_VERSION) continue;
    uint32_t crc = UpdateCrc32(0, (const uint8_t*)stored.data(), stored.size());
    if (ReadLe32(&field[r.at + 1]) != crc) continue;
    std::string text(field.begin() + (long)(r.at + 5), field.begin() + (long)(r.at + r.size));
    if (text.empty() || text.find('\0') != std::string::npos || !IsValidUtf8(text)) continue;
    if (IsFolderName(stored) && !IsFolderName(text)) text += '/';
    *name = text;
    return true;
  }
  return false;
}

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

// What the parts of a name between its separators hold.
struct Parts {
  bool parent = false;       // a ".." part
  bool too_long = false;     // one longer than the host allows
  bool ends_in_dot = false;  // the last part is "."
};

Parts ScanParts(const std::string& name) {
  Parts parts;
  for (size_t start = 0, i = 0; i <= name.size(); ++i) {
    if (i < name.size() && !IsSeparator(name[i])) continue;
    size_t length = i - start;
    parts.parent = parts.parent || (length == 2 && name[start] == '.' && name[start + 1] == '.');
    parts.too_long = parts.too_long || length > HOST_COMPONENT_LIMIT;
    parts.ends_in_dot = length == 1 && name[start] == '.';
    start = i + 1;
  }
  return parts;
}

std::string Member(const ZipEntry& entry) { return "member " + ShownName(entry.name, entry.flags); }

}  // namespace

std::string ShownName(const std::string& name, uint16_t flags) {
  // Printable ASCII, nearly every name, shows as it is in either character set.
  bool printable = true;
  for (char c : name) printable = printable && c >= 0x20 && c < 0x7F;
  if (printable) return name;
  return HostTextForTerminal(flags & ZIP_FLAG_UTF8_NAME ? name : CodePageToUtf8(name, CodePage::Oem437));
}

bool MadeOnUnix(const ZipEntry& entry) {
  uint8_t host = (uint8_t)(entry.made_by >> 8);
  return host == ZIP_HOST_UNIX || host == ZIP_HOST_MACOS;
}

bool IsFolderName(const std::string& name) { return !name.empty() && (name.back() == '/' || name.back() == '\\'); }

void NormaliseName(ZipEntry* entry) {
  std::string unicode;
  if (!(entry->flags & ZIP_FLAG_UTF8_NAME)) {
    if (UnicodePath(entry->central_extra, entry->name, &unicode) ||
        UnicodePath(entry->local_extra, entry->name, &unicode)) {
      entry->name = unicode;
      entry->flags |= ZIP_FLAG_UTF8_NAME;
    } else if (MadeOnUnix(*entry) && !IsAscii(entry->name) && IsValidUtf8(entry->name)) {
      entry->flags |= ZIP_FLAG_UTF8_NAME;
    }
  }
  // The name is final; a record for the name as it was stored would mislead.
  entry->central_extra = WithoutExtraRecords(entry->central_extra, ZIP_UNICODE_PATH_EXTRA_ID);
  entry->local_extra = WithoutExtraRecords(entry->local_extra, ZIP_UNICODE_PATH_EXTRA_ID);
  // A folder entry with data would be a file whatever its attribute says.
  bool folder_attribute = (entry->external_attributes & MSDOS_FOLDER_ATTRIBUTE) ||
                          (MadeOnUnix(*entry) && ((entry->external_attributes >> 16) & UNIX_TYPE_MASK) == UNIX_DIRECTORY);
  if (!entry->name.empty() && entry->name.size() < 0xFFFF && !IsFolderName(entry->name) && folder_attribute &&
      entry->uncompressed == 0)
    entry->name += '/';
}

bool CheckMemberName(const ZipEntry& entry, Warnings* warnings, std::string* error) {
  const std::string& name = entry.name;
  Parts parts = ScanParts(name);
  if (name.empty()) {
    *error = "the member whose local header is at offset " + std::to_string(entry.local_offset) +
             " has an empty name, which names no file";
    return false;
  }
  if (name.find('\0') != std::string::npos) {
    *error = Member(entry) + ": its name holds a NUL byte";
    return false;
  }
  if (name == "." || name == ".." || (!IsFolderName(name) && parts.ends_in_dot)) {
    *error = Member(entry) + ": its name is \".\" or \"..\", which names no file";
    return false;
  }
  if (parts.parent)
    warnings->push_back(Member(entry) + ": a \"..\" in its name leads outside the folder; it will be left out");
  bool drive = name.size() >= 2 && name[1] == ':' && ((name[0] | 0x20) >= 'a' && (name[0] | 0x20) <= 'z');
  if (name[0] == '/' || name[0] == '\\' || drive)
    warnings->push_back(Member(entry) + ": its name is absolute (a root or a drive); it is unzipped below the folder "
                                         "given, and left out when none is");
  if (name.size() > STUB_NAME_LIMIT)
    warnings->push_back(Member(entry) + ": its name is " + std::to_string(name.size()) + " bytes long, more than " +
                        std::to_string(STUB_NAME_LIMIT) + "; it will be left out");
  else if (ScanParts(HostName(entry)).too_long)
    warnings->push_back(Member(entry) + ": a part of its name is longer than the host's " +
                        std::to_string(HOST_COMPONENT_LIMIT) + " bytes; it will be left out");
  return true;
}

std::string HostName(const ZipEntry& entry) {
  return entry.flags & ZIP_FLAG_UTF8_NAME ? entry.name : CodePageToUtf8(entry.name, CodePage::Oem437);
}

bool LeftOutByTheStub(const ZipEntry& entry) {
  Parts parts = ScanParts(HostName(entry));
  return parts.parent || entry.name.size() > STUB_NAME_LIMIT || parts.too_long;
}

std::string LandingPath(const ZipEntry& entry) {
  std::string host = HostName(entry), path;
  for (size_t start = 0, i = 0; i <= host.size(); ++i) {
    if (i < host.size() && !IsSeparator(host[i])) continue;
    size_t length = i - start;
    if (length > 0 && !(length == 1 && host[start] == '.')) {
      if (!path.empty()) path += '/';
      path.append(host, start, length);
    }
    start = i + 1;
  }
  return path;
}
