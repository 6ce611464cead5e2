#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "platform/dos.h"
#include "platform/kernel.h"

namespace {

// Puts a pipe in place of one of the process's standard descriptors.
class PipedDescriptor {
 public:
  explicit PipedDescriptor(int target) : target_(target) {
    int ends[2];
    if (pipe(ends) != 0) std::abort();
    saved_ = dup(target);
    if (target == STDIN_FILENO) {
      dup2(ends[0], target);
      close(ends[0]);
      other_ = ends[1];
    } else {
      dup2(ends[1], target);
      close(ends[1]);
      other_ = ends[0];
    }
  }
  ~PipedDescriptor() { Restore(); }

  void Feed(const std::string& bytes) {
    ASSERT_EQ(static_cast<ssize_t>(bytes.size()), write(other_, bytes.data(), bytes.size()));
  }
  void EndInput() {
    close(other_);
    other_ = -1;
  }
  // Restores the descriptor and returns what was written to it.
  std::string Restore() {
    std::string text;
    if (saved_ < 0) return text;
    dup2(saved_, target_);
    close(saved_);
    saved_ = -1;
    if (target_ != STDIN_FILENO && other_ >= 0) {
      char buffer[256];
      ssize_t n;
      fcntl(other_, F_SETFL, O_NONBLOCK);
      while ((n = read(other_, buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<size_t>(n));
    }
    if (other_ >= 0) close(other_);
    other_ = -1;
    return text;
  }

 private:
  int target_;
  int saved_ = -1;
  int other_ = -1;
};

TEST(Console, StandardOutputShowsOemAsUtf8) {
  PipedDescriptor out(STDOUT_FILENO);
  WORD done = 0;
  WORD result = DosWrite(DOS_STDOUT, "\xC9\xCD\xBB M\x81ller\r\n", 12, &done);
  UINT viaKernel = _lwrite(DOS_STDOUT, "\x9C", 1);
  std::string shown = out.Restore();
  EXPECT_EQ(0, result);
  EXPECT_EQ(12, done);
  EXPECT_EQ(1u, viaKernel);
  EXPECT_EQ("\u2554\u2550\u2557 M\u00FCller\r\n\u00A3", shown);
}

TEST(Console, KeysFromAPipeAreEchoedThenEndOfInput) {
  PipedDescriptor in(STDIN_FILENO);
  PipedDescriptor out(STDOUT_FILENO);
  in.Feed("y\u00E9\n");
  in.EndInput();
  int first = DosReadKeyEcho();
  int second = DosReadKeyEcho();
  int third = DosReadKeyEcho();
  int end = DosReadKeyEcho();
  int again = DosReadKeyEcho();
  std::string echoed = out.Restore();
  in.Restore();
  EXPECT_EQ('y', first);
  EXPECT_EQ(0x82, second);  // e acute in code page 437
  EXPECT_EQ('\n', third);
  EXPECT_EQ(-1, end);
  EXPECT_EQ(-1, again);
  EXPECT_EQ("y\u00E9\n", echoed);
}

TEST(Console, OneKeyTakesOneCharacterOnly) {
  PipedDescriptor in(STDIN_FILENO);
  PipedDescriptor out(STDOUT_FILENO);
  in.Feed("Nrest");
  int key = DosReadKeyEcho();
  char rest[8] = {};
  ssize_t n = read(STDIN_FILENO, rest, 4);
  out.Restore();
  in.Restore();
  EXPECT_EQ('N', key);
  EXPECT_EQ(4, n);
  EXPECT_STREQ("rest", rest);
}

TEST(ConsoleDeathTest, TerminateEndsWithTheStatus) {
  EXPECT_EXIT(DosTerminate(3), ::testing::ExitedWithCode(3), "");
  EXPECT_EXIT(DosTerminate(0), ::testing::ExitedWithCode(0), "");
}

}  // namespace
