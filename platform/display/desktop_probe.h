// Whether a desktop can be reached, asked of its sockets alone: the stub
// chooses between the dialog and the console before any library of the
// window system is loaded, so that a console run maps none of them, also
// when the environment names a desktop that is not there.
//
// DISPLAY is read as the X libraries read it: "[protocol/][host]:number[.screen]"
// or the path of a socket; an empty host or "unix" is the local socket of
// that display (abstract, then /tmp/.X11-unix/X<number>, then TCP on the
// local host), another host is TCP port 6000 + number. WAYLAND_DISPLAY is a
// socket's path, or its name in XDG_RUNTIME_DIR.
#ifndef PACKLY_PLATFORM_DISPLAY_DESKTOP_PROBE_H
#define PACKLY_PLATFORM_DISPLAY_DESKTOP_PROBE_H

#include <string>

// Where DISPLAY says the X server listens.
struct X11Address {
  enum Kind { Local, Path, Tcp } kind = Local;
  std::string host;       // Tcp: the host name or address; Path: the socket's path
  int number = 0;         // the display number (Local, Tcp)
  bool tcpToo = false;    // Local: TCP on the local host when the sockets fail
};
// False for a form the X libraries do not read either.
bool ParseX11Display(const char* display, X11Address* address);

// What a probe found: the drivers SDL may try, in SDL_VIDEODRIVER's form
// ("x11", "wayland", "x11,wayland"), "" when there is no desktop: each
// desktop the environment names whose server answers, or may yet (an X
// server over TCP slow to answer), of those SDL_VIDEODRIVER lists when set.
// `held` is an open connection to the X server that answered, or -1: an X
// server that has no client left resets itself, also after a connection
// that only knocked, and a client that connects during the reset fails, so
// the probe's connection stays until SDL has made its own.
struct DesktopProbe {
  std::string drivers;
  int held = -1;
};
DesktopProbe ProbeDesktop();
void ReleaseDesktopProbe(DesktopProbe* probe);

#endif
