// Files opened for writing are written behind. Whoever looks at the file
// (a read, a seek, a truncation, a time set, the descriptor, the close, the
// end of the process) sees every byte written; a host write that fails is
// reported by the next write or by the close, and the file is then a prefix
// of what was written.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/base/host_files.h"
#include "platform/dos.h"
#include "platform/kernel.h"
#include "tests/platform/test_support.h"

namespace {

std::string Pattern(size_t size) {
  std::string s(size, '\0');
  for (size_t i = 0; i < size; i++) s[i] = (char)(i * 2654435761u >> 11);
  return s;
}

// The process may write no more than `limit` bytes into a file while it lives.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t limit) {
    getrlimit(RLIMIT_FSIZE, &old_);
    handler_ = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old_;
    small.rlim_cur = limit;
    setrlimit(RLIMIT_FSIZE, &small);
  }
  ~FileSizeLimit() {
    Lift();
    std::signal(SIGXFSZ, handler_);
  }
  void Lift() { setrlimit(RLIMIT_FSIZE, &old_); }

 private:
  struct rlimit old_;
  void (*handler_)(int);
};

class WriteBehind : public ::testing::Test {
 protected:
  ScratchDir dir;
  ScopedCwd cwd{dir.path()};
};

// Columns: what looks at the file after 5,000 bytes were written to it, with
// the handle still open; what the file holds then.
struct Look {
  const char* label;
  std::function<void(HFILE file)> look;
  size_t holds;
};

const Look kLooks[] = {
    {"a seek", [](HFILE file) { EXPECT_EQ(5000, _llseek(file, 0, FILE_CURRENT)); }, 5000},
    {"a read where the writes ended",
     [](HFILE file) {
       char byte;
       EXPECT_EQ(0u, _lread(file, &byte, 1));
     },
     5000},
    {"a truncation where the writes ended",
     [](HFILE file) {
       WORD done = 1;
       ASSERT_EQ(0, DosWrite(file, "", 0, &done));
     },
     5000},
    {"a read after a seek back",
     [](HFILE file) {
       ASSERT_EQ(1000, _llseek(file, 1000, FILE_BEGIN));
       std::string back(6000, '\0');
       ASSERT_EQ(4000u, _lread(file, &back[0], 6000));
       EXPECT_EQ(Pattern(5000).substr(1000), back.substr(0, 4000));
     },
     5000},
    {"a truncation after a seek back",
     [](HFILE file) {
       DWORD position = 0;
       ASSERT_EQ(0, DosSeek(file, 3000, DOS_SEEK_SET, &position));
       WORD done = 1;
       ASSERT_EQ(0, DosWrite(file, "", 0, &done));
     },
     3000},
    {"the file's time read", [](HFILE file) {
       WORD time = 0, date = 0;
       EXPECT_EQ(0, DosGetFileTime(file, &time, &date));
     }, 5000},
    {"the descriptor handed out", [](HFILE file) { EXPECT_GE(HostDescriptor(file), 0); }, 5000},
};

TEST_F(WriteBehind, EveryLookAtTheFileSeesEveryByteWritten) {
  for (const Look& l : kLooks) {
    SCOPED_TRACE(l.label);
    HFILE file = _lcreat("looked-at.bin", 0);
    ASSERT_NE(HFILE_ERROR, file);
    std::string bytes = Pattern(5000);
    for (size_t at = 0; at < bytes.size(); at += 1000) ASSERT_EQ(1000u, _lwrite(file, bytes.data() + at, 1000));
    l.look(file);
    EXPECT_EQ(bytes.substr(0, l.holds), ReadFile(dir.Join("looked-at.bin")));
    EXPECT_EQ(0, _lclose(file));
  }
}

// The time set stays: no write of gathered bytes comes after it.
TEST_F(WriteBehind, TheTimeSetIsTheFilesTimeAfterTheClose) {
  const WORD date = (20 << 9) | (1 << 5) | 1;  // 2000-01-01
  HFILE file = _lcreat("stamped.bin", 0);
  ASSERT_NE(HFILE_ERROR, file);
  ASSERT_EQ(3000u, _lwrite(file, Pattern(3000).data(), 3000));
  ASSERT_EQ(0, DosSetFileTime(file, 0, date));
  EXPECT_EQ(Pattern(3000), ReadFile(dir.Join("stamped.bin")));
  ASSERT_EQ(0, _lclose(file));
  HFILE again = 0;
  ASSERT_EQ(0, DosOpen("stamped.bin", DOS_OPEN_READ, &again));
  WORD time = 1, back = 0;
  ASSERT_EQ(0, DosGetFileTime(again, &time, &back));
  EXPECT_EQ(0, time);
  EXPECT_EQ(date, back);
  DosClose(again);
}

TEST_F(WriteBehind, TheCloseWritesWhatIsGathered) {
  HFILE file = 0;
  ASSERT_EQ(0, DosCreate("closed.bin", 0, &file));
  WORD done = 0;
  ASSERT_EQ(0, DosWrite(file, "gathered", 8, &done));
  ASSERT_EQ(8, done);
  EXPECT_EQ(0, DosClose(file));
  EXPECT_EQ("gathered", ReadFile(dir.Join("closed.bin")));
}

// The end of the process, by DOS terminate or a plain exit, writes what the
// open files gathered.
TEST_F(WriteBehind, TheEndOfTheProcessWritesWhatIsGathered) {
  for (bool dosTerminate : {true, false}) {
    std::string path = dir.Join(dosTerminate ? "terminated.bin" : "exited.bin");
    EXPECT_EXIT(
        {
          HFILE file = _lcreat(path.c_str(), 0);
          std::string bytes = Pattern(70000);
          for (size_t at = 0; at < bytes.size(); at += 10000) _lwrite(file, bytes.data() + at, 10000);
          if (dosTerminate) DosTerminate(4);
          std::exit(4);
        },
        ::testing::ExitedWithCode(4), "");
    EXPECT_EQ(Pattern(70000), ReadFile(path)) << path;
  }
}

// A fatal signal ends the process after the open files get what they
// gathered: every byte written before it, each once. Columns: the signal;
// the sizes of the writes, in turn, into each of two files (odd, so that
// the gathered bytes never end on a host write's edge).
struct SignalCase {
  int signal;
  std::vector<size_t> writes;
};

const SignalCase kSignalCases[] = {
    {SIGTERM, {1, 2047, 60001}},
    {SIGINT, std::vector<size_t>(150, 1999)},
    {SIGHUP, {65535, 65535, 3, 5}},
};

TEST_F(WriteBehind, AFatalSignalWritesWhatIsGatheredFirst) {
  for (const SignalCase& c : kSignalCases) {
    SCOPED_TRACE(strsignal(c.signal));
    size_t total = 0;
    for (size_t n : c.writes) total += n;
    std::string bytes = Pattern(total);
    std::string paths[2] = {dir.Join("first.bin"), dir.Join("second.bin")};
    auto writeThenSignal = [&] {
      HFILE files[2] = {_lcreat(paths[0].c_str(), 0), _lcreat(paths[1].c_str(), 0)};
      size_t at = 0;
      for (size_t n : c.writes) {
        for (HFILE file : files) _lwrite(file, bytes.data() + at, (UINT)n);
        at += n;
      }
      raise(c.signal);
      std::exit(0);
    };
    EXPECT_EXIT(writeThenSignal(), ::testing::KilledBySignal(c.signal), "");
    for (const std::string& path : paths) {
      std::string held = ReadFile(path);
      EXPECT_TRUE(held == bytes) << path << " holds " << held.size() << " of " << bytes.size() << " bytes";
    }
  }
}

// The signal comes from another thread while the program's thread writes on
// (the same bytes over and over, until the signal): wherever it finds the
// writer (gathering, writing out, between), the file is a prefix of the
// bytes written that holds every write finished before the signal was sent.
TEST_F(WriteBehind, AFatalSignalAmidWritesLeavesAPrefixOfThem) {
  const size_t kPiece = 3001;
  const std::string bytes = Pattern(kPiece * 1000);
  std::string path = dir.Join("amid.bin");
  std::string sent = dir.Join("sent.txt");
  for (size_t before : {100000, 400000, 1000000}) {
    SCOPED_TRACE(before);
    auto writeWhileSignalled = [&] {
      HFILE file = _lcreat(path.c_str(), 0);
      std::atomic<size_t> finished{0};
      int sentFd = open(sent.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      std::thread signaller([&] {
        while (finished.load() < before) std::this_thread::yield();
        std::string text = std::to_string(finished.load());
        if (write(sentFd, text.data(), text.size()) != (ssize_t)text.size()) std::abort();
        kill(getpid(), SIGTERM);
        for (;;) pause();
      });
      for (size_t at = 0;; at += kPiece) {
        _lwrite(file, bytes.data() + at % bytes.size(), (UINT)kPiece);
        finished.store(at + kPiece);
      }
    };
    EXPECT_EXIT(writeWhileSignalled(), ::testing::KilledBySignal(SIGTERM), "");
    std::string held = ReadFile(path);
    size_t finished = std::stoul(ReadFile(sent));
    EXPECT_GE(held.size(), finished);
    bool prefix = true;
    for (size_t at = 0; at < held.size() && prefix; at += bytes.size()) {
      size_t n = std::min(bytes.size(), held.size() - at);
      prefix = held.compare(at, n, bytes, 0, n) == 0;
    }
    EXPECT_TRUE(prefix) << "not a prefix of the writes, " << held.size() << " bytes";
  }
}

// Columns: the file size limit; the sizes of the writes; whether a write
// reports the failure (else the close does). Either way the file holds as
// many bytes as the limit allows, in order.
struct FailureCase {
  const char* label;
  rlim_t limit;
  std::vector<size_t> writes;
  bool reportedByAWrite;
};

const FailureCase kFailures[] = {
    {"within what one host write gathers", 1000, {1500, 10, 2048}, false},
    {"beyond what one host write gathers", 1000, std::vector<size_t>(1024, 2048), true},
    {"at the very end of a long file", 600000, std::vector<size_t>(293, 2048), false},
};

TEST_F(WriteBehind, AFailedHostWriteIsReportedOnceAndLeavesAPrefix) {
  for (const FailureCase& c : kFailures) {
    SCOPED_TRACE(c.label);
    size_t total = 0;
    for (size_t n : c.writes) total += n;
    std::string bytes = Pattern(total);
    HFILE file = _lcreat("limited.bin", 0);
    ASSERT_NE(HFILE_ERROR, file);
    int firstShort = -1;
    bool laterWritesShort = true;
    HFILE closed;
    {
      FileSizeLimit limit(c.limit);
      size_t at = 0;
      for (size_t i = 0; i < c.writes.size(); i++) {
        UINT written = _lwrite(file, bytes.data() + at, (UINT)c.writes[i]);
        at += c.writes[i];
        if (firstShort >= 0) {
          // Room again would not let later bytes in behind the lost ones.
          limit.Lift();
          laterWritesShort = laterWritesShort && written == 0;
          WORD dosDone = 1;
          EXPECT_EQ(0, DosWrite(file, "x", 1, &dosDone)) << "a full disk is a short count";
          EXPECT_EQ(0, dosDone);
        } else if (written != c.writes[i]) {
          firstShort = (int)i;
        }
      }
      closed = _lclose(file);
    }
    EXPECT_EQ(c.reportedByAWrite, firstShort >= 0);
    EXPECT_TRUE(laterWritesShort);
    EXPECT_EQ(c.reportedByAWrite ? 0 : HFILE_ERROR, closed) << "the failure is reported once";
    EXPECT_EQ(bytes.substr(0, c.limit), ReadFile(dir.Join("limited.bin")));
  }
}

}  // namespace
