// A private X server (Xvfb) for one test, stopped when the object goes.
#ifndef PACKLY_TESTS_DISPLAY_XVFB_SERVER_H
#define PACKLY_TESTS_DISPLAY_XVFB_SERVER_H

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

class XvfbServer {
 public:
  static std::string Program() {
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    size_t start = 0;
    while (start <= dirs.size()) {
      size_t end = dirs.find(':', start);
      if (end == std::string::npos) end = dirs.size();
      std::string candidate = dirs.substr(start, end - start) + "/Xvfb";
      if (access(candidate.c_str(), X_OK) == 0) return candidate;
      start = end + 1;
    }
    return std::string();
  }

  // Starts Xvfb with one screen of the size given. Xvfb picks a free display
  // number itself and reports it when it is ready, so that tests running at
  // the same time never share or race for a server.
  bool Start(const char* screenSize) {
    std::string program = Program();
    int fds[2];
    if (program.empty() || pipe(fds) != 0) return false;
    pid_ = fork();
    if (pid_ == 0) {
      close(fds[0]);
      std::string fd = std::to_string(fds[1]);
      execl(program.c_str(), program.c_str(), "-displayfd", fd.c_str(), "-screen", "0", screenSize, "-nolisten",
            "tcp", static_cast<char*>(nullptr));
      _exit(127);
    }
    close(fds[1]);
    std::string number = ReadNumber(fds[0]);
    close(fds[0]);
    if (number.empty()) {
      Stop();
      return false;
    }
    display_ = ":" + number;
    return true;
  }

  const std::string& Display() const { return display_; }

  // A server that answers nothing for a while, as a busy or distant one.
  void Pause() {
    if (pid_ > 0) kill(pid_, SIGSTOP);
  }
  void Resume() {
    if (pid_ > 0) kill(pid_, SIGCONT);
  }

  void Stop() {
    if (pid_ > 0) {
      kill(pid_, SIGCONT);
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
      pid_ = -1;
    }
  }

  ~XvfbServer() { Stop(); }

 private:
  // The display number Xvfb writes once it accepts connections; "" after 20 s.
  static std::string ReadNumber(int fd) {
    std::string number;
    for (int waited = 0; waited < 200;) {
      struct pollfd ready = {fd, POLLIN, 0};
      if (poll(&ready, 1, 100) <= 0) {
        ++waited;
        continue;
      }
      char c;
      if (read(fd, &c, 1) != 1) return std::string();
      if (c == '\n') return number;
      number.push_back(c);
    }
    return std::string();
  }

  pid_t pid_ = -1;
  std::string display_;
};

#endif
