/*
 * Checks which paths FileExists accepts, using a temporary folder with an empty file and a named
 * pipe in it.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/file_exists.h"

using namespace vx;

TEST(FileExists, OnlyReadableFilesCount) {
  // A writable array, because mkdtemp replaces the XXXXXX in place.
  char pattern[] = "/tmp/vx_exists_XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::string dir = pattern;
  const std::string file = dir + "/record.qar";
  std::FILE* f = std::fopen(file.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fclose(f);
  // Nobody opens the pipe for writing, so a plain blocking open for reading would hang the test
  // here.
  const std::string fifo = dir + "/pipe";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);

  EXPECT_TRUE(FileExists(file));
  EXPECT_FALSE(FileExists(dir + "/missing.qar"));
  EXPECT_FALSE(FileExists(dir));  // a folder is no file
  EXPECT_FALSE(FileExists(""));
  EXPECT_TRUE(FileExists(fifo));  // opened without waiting for a writer
  std::filesystem::remove_all(dir);
}
