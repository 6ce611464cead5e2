// Which front end the stub runs, from PACKLY_SFX_UI, PACKLY_SFX_DISPLAY and
// whether a window display can be had. PACKLY_SFX_UI=console wins over
// everything; PACKLY_SFX_DISPLAY=headless runs the dialog with nothing shown;
// PACKLY_SFX_UI=window asks for the dialog, which without a display is an
// error, not a quiet console run; otherwise the dialog runs when a window
// display can be had. A pure choice: the desktop is asked (through the given
// function) only when the answer depends on it, so that a console run that
// is told so never connects to one.
#ifndef PACKLY_PLATFORM_DISPLAY_FRONT_END_CHOICE_H
#define PACKLY_PLATFORM_DISPLAY_FRONT_END_CHOICE_H

enum class FrontEnd {
  Console,   // no display
  Window,    // the dialog on the window display
  Headless,  // the dialog on the headless display
  NoWindow,  // the dialog was asked for and no display can be had
};

// `ui` and `display` are the variables' values, nullptr when unset.
FrontEnd ChooseFrontEnd(const char* ui, const char* display, bool (*windowDisplayAvailable)());

#endif
