// The stub's choice of front end from its environment.
#include <gtest/gtest.h>

#include "platform/display/front_end_choice.h"

namespace {

int probes = 0;
bool Desktop() { return ++probes, true; }
bool NoDesktop() { return ++probes, false; }

struct ChoiceCase {
  const char* ui;       // PACKLY_SFX_UI, nullptr when unset
  const char* display;  // PACKLY_SFX_DISPLAY, nullptr when unset
  bool desktop;         // a window display can be had
  FrontEnd expected;
  bool probed;  // the desktop was asked
};

const ChoiceCase kChoices[] = {
    // ui         display     desktop expected             probed
    {nullptr, nullptr, true, FrontEnd::Window, true},
    {nullptr, nullptr, false, FrontEnd::Console, true},
    {"", "", true, FrontEnd::Window, true},
    {"console", nullptr, true, FrontEnd::Console, false},
    {"window", nullptr, true, FrontEnd::Window, true},
    {"window", nullptr, false, FrontEnd::NoWindow, true},
    {nullptr, "headless", true, FrontEnd::Headless, false},
    {"console", "headless", true, FrontEnd::Console, false},  // console wins over everything
    {"window", "headless", false, FrontEnd::Headless, false},
    {"Console", nullptr, false, FrontEnd::Console, true},  // words are matched exactly
    {"dialog", nullptr, true, FrontEnd::Window, true},     // an unknown word is no choice
    {nullptr, "window", false, FrontEnd::Console, true},   // only headless is a display to ask for
};

TEST(FrontEndChoice, Table) {
  for (const ChoiceCase& c : kChoices) {
    probes = 0;
    FrontEnd chosen = ChooseFrontEnd(c.ui, c.display, c.desktop ? Desktop : NoDesktop);
    std::string row = std::string("ui=") + (c.ui ? c.ui : "(unset)") + " display=" + (c.display ? c.display : "(unset)");
    EXPECT_EQ(chosen, c.expected) << row;
    EXPECT_EQ(probes, c.probed ? 1 : 0) << row;
  }
}

}  // namespace
