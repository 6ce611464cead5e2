// Host libraries opened at run time: a table is filled all of it or not at
// all, and what failed is named for the message of the run that needed it.
#include <gtest/gtest.h>
#include <zlib.h>

#include "platform/base/host_library.h"

// Declared, never defined: no library has it.
extern "C" int packly_absent_function(int);

namespace {

#define ZLIB_FUNCTIONS(F) F(zlibVersion) F(crc32)
struct ZlibFunctions {
  ZLIB_FUNCTIONS(PACKLY_HOST_FUNCTION_MEMBER)
  template <typename R>
  void ResolveWith(R& r) {
    ZLIB_FUNCTIONS(PACKLY_HOST_FUNCTION_RESOLVE)
  }
};

#define WANTING_FUNCTIONS(F) F(crc32) F(packly_absent_function)
struct WantingFunctions {
  WANTING_FUNCTIONS(PACKLY_HOST_FUNCTION_MEMBER)
  template <typename R>
  void ResolveWith(R& r) {
    WANTING_FUNCTIONS(PACKLY_HOST_FUNCTION_RESOLVE)
  }
};

TEST(HostLibrary, ATableOfALibraryThatHasItAllIsCalledThrough) {
  ZlibFunctions zlib;
  ASSERT_TRUE(LoadHostFunctions("libz.so.1", &zlib)) << HostLibraryFailure();
  const Bytef text[] = {'a', 'b', 'c'};
  EXPECT_EQ(zlib.crc32(0, text, 3), 0x352441C2u);
  EXPECT_EQ(zlib.zlibVersion()[0], '1');
}

TEST(HostLibrary, WhatIsMissingIsNamed) {
  ZlibFunctions absent;
  EXPECT_FALSE(LoadHostFunctions("libpackly-absent.so.1", &absent));
  EXPECT_NE(HostLibraryFailure().find("libpackly-absent.so.1"), std::string::npos) << HostLibraryFailure();
  WantingFunctions wanting;
  EXPECT_FALSE(LoadHostFunctions("libz.so.1", &wanting)) << "all of the table or nothing";
  EXPECT_EQ(HostLibraryFailure(), "libz.so.1: no packly_absent_function");
}

}  // namespace
