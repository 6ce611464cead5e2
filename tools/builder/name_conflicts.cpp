// Members that cannot all land. The stub unzips the members in file order,
// each to the path its name gives below the unzip folder, making the folders
// along it; a path that one member makes a file and another a folder ends
// the run or loses a member whichever comes first, and of two files at one
// path only the second would be left. Paths are compared as the host will
// hold them, and a member the stub always leaves out lands nowhere. A link
// counts as a file: it takes its path like one.
#include <map>
#include <string_view>

#include "platform/base/terminal_text.h"
#include "tools/builder/builder.h"

namespace {

// The first member in file order that makes each path a file, and the first
// that makes it a folder (its own folder entry or a member below it).
struct Landed {
  std::map<std::string, size_t, std::less<>> files, folders;
};

std::string Member(const ZipEntry& entry) { return "member " + ShownName(entry.name, entry.flags); }

bool Conflict(const ZipArchive& archive, size_t first, size_t second, std::string_view path, const char* why,
              std::string* error) {
  *error = Member(archive.entries[first]) + " and " + Member(archive.entries[second]) +
           " cannot both be unzipped: \"" + HostTextForTerminal(std::string(path)) + "\" " + why;
  return false;
}

bool LandFolder(const ZipArchive& archive, Landed* landed, std::string_view path, size_t member,
                std::string* error) {
  auto file = landed->files.find(path);
  if (file != landed->files.end())
    return Conflict(archive, file->second, member, path, "is a file for the first and a folder for the second",
                    error);
  if (landed->folders.find(path) == landed->folders.end()) landed->folders.emplace(path, member);
  return true;
}

bool LandFile(const ZipArchive& archive, Landed* landed, std::string_view path, size_t member,
              std::string* error) {
  auto folder = landed->folders.find(path);
  if (folder != landed->folders.end())
    return Conflict(archive, folder->second, member, path, "is a folder for the first and a file for the second",
                    error);
  auto file = landed->files.find(path);
  if (file != landed->files.end())
    return Conflict(archive, file->second, member, path, "is a file for both, and the second would replace the first",
                    error);
  landed->files.emplace(path, member);
  return true;
}

}  // namespace

bool CheckNameConflicts(const ZipArchive& archive, std::string* error) {
  Landed landed;
  for (size_t index : archive.in_file_order) {
    const ZipEntry& entry = archive.entries[index];
    if (LeftOutByTheStub(entry)) continue;
    std::string path = LandingPath(entry);
    if (path.empty()) continue;  // the unzip folder itself
    for (size_t slash = path.find('/'); slash != std::string::npos; slash = path.find('/', slash + 1))
      if (!LandFolder(archive, &landed, std::string_view(path).substr(0, slash), index, error)) return false;
    bool file = !IsFolderName(entry.name);
    if (!(file ? LandFile : LandFolder)(archive, &landed, path, index, error)) return false;
  }
  return true;
}
