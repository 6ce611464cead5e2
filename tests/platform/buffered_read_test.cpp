// Files opened for reading are read through a buffer; every mix of reads
// and seeks must see the same bytes and positions as the file itself.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "platform/kernel.h"
#include "tests/support/scratch_dir.h"

namespace {

TEST(BufferedRead, ReadsAndSeeksMatchTheFile) {
  ScratchDir dir;
  std::string path = dir.Join("buffered");
  std::string bytes(300000, '\0');
  for (size_t i = 0; i < bytes.size(); i++) bytes[i] = (char)(i * 2654435761u >> 13);
  WriteFile(path, bytes);
  HFILE file = _lopen(path.c_str(), OF_READ);
  ASSERT_NE(file, HFILE_ERROR);
  // Columns: seek offset, origin (-1: no seek), bytes to read next.
  struct Step {
    LONG offset;
    int origin;
    long count;
  };
  const Step steps[] = {{0, -1, 4},         {0, -1, 26},        {0, -1, 23},   {7, FILE_CURRENT, 2048},
                        {-100, FILE_CURRENT, 1}, {100000, FILE_BEGIN, 70000}, {-5, FILE_END, 10},
                        {65536, FILE_BEGIN, 65536}, {3, FILE_CURRENT, 200000}, {299999, FILE_BEGIN, 1}};
  long position = 0;
  for (const Step& step : steps) {
    if (step.origin >= 0) {
      long expected = step.origin == FILE_BEGIN ? step.offset
                      : step.origin == FILE_CURRENT ? position + step.offset
                                                    : (long)bytes.size() + step.offset;
      ASSERT_EQ(_llseek(file, step.offset, step.origin), expected);
      position = expected;
    }
    std::string got(step.count, '\0');
    long n = _hread(file, &got[0], step.count);
    long available = std::max(0L, std::min(step.count, (long)bytes.size() - position));
    ASSERT_EQ(n, available) << position;
    EXPECT_EQ(got.substr(0, n), bytes.substr(position, n)) << position;
    position += n;
    EXPECT_EQ(_llseek(file, 0, FILE_CURRENT), position);
  }
  _lclose(file);
}

}  // namespace
