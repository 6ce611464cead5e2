// A private X server (Xvfb) for one test, stopped when the object goes.
#ifndef PACKLY_TESTS_DISPLAY_XVFB_SERVER_H
#define PACKLY_TESTS_DISPLAY_XVFB_SERVER_H

#include <signal.h>
#include <sys/stat.h>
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

  // Starts Xvfb on the first free display from :97 with one screen of the size given.
  bool Start(const char* screenSize) {
    std::string program = Program();
    if (program.empty()) return false;
    for (int number = 97; number < 130; ++number) {
      std::string lock = "/tmp/.X" + std::to_string(number) + "-lock";
      if (access(lock.c_str(), F_OK) == 0) continue;
      display_ = ":" + std::to_string(number);
      pid_ = fork();
      if (pid_ == 0) {
        execl(program.c_str(), program.c_str(), display_.c_str(), "-screen", "0", screenSize, "-nolisten", "tcp",
              static_cast<char*>(nullptr));
        _exit(127);
      }
      if (WaitForSocket(number)) return true;
      Stop();
    }
    return false;
  }

  const std::string& Display() const { return display_; }

  void Stop() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
      pid_ = -1;
    }
  }

  ~XvfbServer() { Stop(); }

 private:
  bool WaitForSocket(int number) {
    std::string socket = "/tmp/.X11-unix/X" + std::to_string(number);
    for (int i = 0; i < 200; ++i) {
      struct stat info;
      if (stat(socket.c_str(), &info) == 0) return true;
      int status;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        return false;
      }
      usleep(50 * 1000);
    }
    return false;
  }

  pid_t pid_ = -1;
  std::string display_;
};

#endif
