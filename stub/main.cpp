// The stub: one program holding both front ends. It picks the console one
// unless a window front end is built in and a display can be had.
#include <string>
#include <vector>

#include "dos/console.h"
#include "platform/host_text.h"
#include "platform/kernel.h"

// DOS passes the program's full path as argument zero and the rest of the
// command line in the console's code page.
static std::vector<std::string> ConsoleArguments(int argc, char** argv) {
  std::vector<std::string> arguments;
  char ownPath[262];
  GetModuleFileName(PlatformInstance(), ownPath, sizeof ownPath);
  arguments.push_back(ownPath);
  for (int i = 1; i < argc; i++) {
    std::string oem;
    Utf8ToCodePage(argv[i], CodePage::Oem437, &oem);
    arguments.push_back(oem);
  }
  return arguments;
}

static int RunConsole(int argc, char** argv) {
  std::vector<std::string> arguments = ConsoleArguments(argc, argv);
  std::vector<char*> pointers;
  for (std::string& argument : arguments) pointers.push_back(&argument[0]);
  pointers.push_back(nullptr);
  return ConsoleMain((int)arguments.size(), pointers.data());
}

int main(int argc, char** argv) {
  PlatformStart(argc, argv);
  return RunConsole(argc, argv);
}
