/*
 * Checks that a title suffix is the first line of a text file, cut to 63 bytes, and that a window
 * title gets it after a blank. An empty suffix, as from a missing file, leaves the title without a
 * trailing blank.
 */
#include "common/title_suffix.h"

#include <gtest/gtest.h>

#include "support/temp_folder.h"

namespace vx::ui {
namespace {

TEST(TitleSuffix, FirstLineAtMost63Bytes) {
  const struct {
    std::string file;
    std::string suffix;
  } cases[] = {
      {"Line 4", "Line 4"},
      {"Line 4\r\nsecond", "Line 4"},
      {"Line 4\nsecond", "Line 4"},  // a file from Linux ends its line with LF alone
      {"Line 4\rsecond", "Line 4"},
      {"\r\n", ""},
      {"", ""},
      {std::string(70, 'x'), std::string(63, 'x')},
      {std::string(63, 'y') + "\n", std::string(63, 'y')},
      {std::string("a\0b", 3), "a"},
  };
  for (const auto& c : cases) EXPECT_EQ(TitleSuffixOf(c.file), c.suffix) << c.file;
}

TEST(TitleSuffix, ReadFromTheFileAndAppendedAfterABlank) {
  test::TempFolder dir;
  test::WriteAll(dir.File("nameext.txt"), {'P', 'l', 'a', 'n', 't', ' ', '7', '\r', '\n', 'x'});
  EXPECT_EQ(ReadTitleSuffix(dir.File("nameext.txt")), "Plant 7");
  EXPECT_EQ(ReadTitleSuffix(dir.File("missing.txt")), "");

  // The suffix is shared by the whole program, so the old one is put back for later tests.
  const std::string saved = TitleSuffix();
  SetTitleSuffix("Plant 7");
  EXPECT_EQ(WithTitleSuffix("Log"), "Log Plant 7");
  SetTitleSuffix("");
  EXPECT_EQ(WithTitleSuffix("Log"), "Log");
  SetTitleSuffix(saved);
}

}  // namespace
}  // namespace vx::ui
