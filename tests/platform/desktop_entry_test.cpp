// A desktop entry's Exec line read by the desktop-entry rules, and the
// command it gives for files: what the desktop itself would run.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/kernel/desktop_entry.h"

namespace {

using Words = std::vector<std::string>;

// Columns: the Exec value as written in the file; the files; the command,
// or none when the line cannot be read.
struct ExecCase {
  const char* exec;
  Words files;
  std::optional<Words> command;
};

TEST(DesktopEntry, ExecLinesGiveTheCommandTheDesktopWouldRun) {
  const std::string a = "/home/ann/My Files/setup.exe", b = "/tmp/b.zip";
  const ExecCase cases[] = {
      {"env X=1 zipper %U", {a}, Words{"env", "X=1", "zipper", a}},
      {"/usr/bin/flatpak run --branch=stable --command=zipper --file-forwarding org.example.Zipper @@u %U @@",
       {a},
       Words{"/usr/bin/flatpak", "run", "--branch=stable", "--command=zipper", "--file-forwarding",
             "org.example.Zipper", "@@u", a, "@@"}},
      {"\"/opt/my zip/bin/myzip\" %f", {a}, Words{"/opt/my zip/bin/myzip", a}},
      {"/opt/my zip/bin/myzip %f", {a}, Words{"/opt/my", "zip/bin/myzip", a}},
      {"ark --batch %U", {a, b}, Words{"ark", "--batch", a, b}},
      {"ark %f", {a, b}, Words{"ark", a}},
      {"ark %u", {}, Words{"ark"}},
      {"zipper --file=%f --title=%c", {b}, Words{"zipper", "--file=" + b, "--title=My Zip"}},
      {"zipper %i %k", {b}, Words{"zipper", "--icon", "zip-icon", "/apps/zipper.desktop", b}},
      {"zipper", {a}, Words{"zipper", a}},
      {"zipper 100%% %d %m %f", {b}, Words{"zipper", "100%", b}},
      {"sh -c \"echo \\\\\"quoted\\\\\" \\\\$HOME \\\\\\\\\" %f", {b}, Words{"sh", "-c", "echo \"quoted\" $HOME \\", b}},
      {"zipper\\s--fast\\t%f", {b}, Words{"zipper", "--fast", b}},
      {"  zipper   %f  ", {b}, Words{"zipper", b}},
      {"zipper \"\" %f", {b}, Words{"zipper", "", b}},
      {"\"zipper %f", {b}, std::nullopt},
      {"zip\"per\" %f", {b}, std::nullopt},
      {"", {b}, std::nullopt},
      {"%f", {}, std::nullopt},
  };
  for (const ExecCase& c : cases) {
    DesktopEntry entry{"/apps/zipper.desktop", c.exec, "My Zip", "zip-icon"};
    Words command;
    bool read = DesktopEntryCommand(entry, c.files, &command);
    EXPECT_EQ(read, c.command.has_value()) << c.exec;
    if (read && c.command) {
      EXPECT_EQ(command, *c.command) << c.exec;
    }
  }
}

}  // namespace
