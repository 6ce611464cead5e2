// Target paths under the unzip-to folder.
#include <gtest/gtest.h>

#include <cstring>

#include "engine/engine.h"

namespace {

// Columns: unzip-to folder, member name, target path ("" = not extracted).
struct TargetCase {
  std::string folder;
  std::string name;
  std::string target;
};

const TargetCase kTargets[] = {
    {"C:\\OUT", "/X.TXT", "C:\\OUT\\X.TXT"},
    {"C:\\OUT", "//X.TXT", "C:\\OUT\\\\X.TXT"},
    {"C:\\OUT\\", "A/B.TXT", "C:\\OUT\\A\\B.TXT"},
    {"C:/OUT/", "A", "C:\\OUT\\A"},
    {"C:", "A", "C:\\A"},
    {"", "A/B.TXT", "A\\B.TXT"},
    {"", "/X.TXT", ""},
    {"", "\\X.TXT", ""},
    {"", "C:X.TXT", ""},
    {"OUT", "../X", ""},
    {"OUT", "A/../../X", ""},
    {"OUT", "A\\..\\X", ""},
    {"OUT", "..", ""},
    {"OUT", "A/..", ""},
    {"OUT", "..A/B..", "OUT\\..A\\B.."},
    {"OUT", ".../x", "OUT\\...\\x"},
    {"OUT", "C:\\X", "OUT\\C:\\X"},
    {std::string(200, 'f'), std::string(60, 'n'), std::string(200, 'f') + "\\" + std::string(60, 'n')},
    {std::string(200, 'f'), std::string(61, 'n'), ""},
};

TEST(PrefixTargetFolder, TargetPathTable) {
  for (const TargetCase& c : kTargets) {
    SCOPED_TRACE(c.folder + " + " + c.name);
    strcpy(engine.targetFolder, c.folder.c_str());
    strcpy(engine.memberName, c.name.c_str());
    bool extract = PrefixTargetFolder();
    EXPECT_EQ(extract, !c.target.empty());
    if (extract) {
      EXPECT_EQ(std::string(engine.memberName), c.target);
    }
  }
}

// Columns: path, base name.
TEST(BaseName, LastComponentTable) {
  const std::pair<const char*, const char*> cases[] = {
      {"C:\\OUT\\A.TXT", "A.TXT"}, {"A.TXT", "A.TXT"}, {"\\A.TXT", "\\A.TXT"},
      {"C:A.TXT", "C:A.TXT"},      {"a/b/", ""},       {"/home/ann/setup", "setup"},
  };
  for (auto& c : cases) EXPECT_STREQ(BaseName(c.first), c.second) << c.first;
}

}  // namespace
