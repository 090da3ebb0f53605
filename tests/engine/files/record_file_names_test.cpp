// Automatic record file names over sets of existing files.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "files/record_file_names.h"

using namespace vx;

namespace {

class RecordFileNames : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/vx_names_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  // Parent folders are made as needed, for names such as my.dir/record. The file stays empty,
  // since these tests look only at names.
  void Create(const std::string& name) {
    const std::string path = dir_ + "/" + name;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
  }
  std::string P(const std::string& name) const { return dir_ + "/" + name; }

  std::string dir_;
};

}  // namespace

// The next name is the first free one in the order plain name, %0000, %0001 and so on. The last is
// the taken name just before it, or the plain name when that is still free. With record.qar, %0000
// and %0002 present the count stops at %0001, so next is %0001 and last is %0000.
TEST_F(RecordFileNames, NextAndLastOverSetsOfFiles) {
  struct Case {
    std::vector<std::string> files;
    std::string path;
    std::string next;
    std::string last;
  };
  const std::vector<Case> cases = {
      {{}, "record.qar", "record.qar", "record.qar"},
      {{"record.qar"}, "record.qar", "record%0000.qar", "record.qar"},
      {{"record.qar", "record%0000.qar"}, "record.qar", "record%0001.qar", "record%0000.qar"},
      // The series stops at the first gap.
      {{"record.qar", "record%0000.qar", "record%0002.qar"}, "record.qar", "record%0001.qar", "record%0000.qar"},
      // Numbered names without the plain one: the plain name is free.
      {{"record%0000.qar"}, "record.qar", "record.qar", "record.qar"},
      // Another extension; the last dot counts.
      {{"a.b.dat", "a.b%0000.dat"}, "a.b.dat", "a.b%0001.dat", "a.b%0000.dat"},
      // No dot: the ".qar" series.
      {{"record"}, "record", "record%0000.qar", "record"},
      {{"record", "record%0000.qar"}, "record", "record%0001.qar", "record%0000.qar"},
      // A dotted folder: only the file name is searched for the dot.
      {{"my.dir/record"}, "my.dir/record", "my.dir/record%0000.qar", "my.dir/record"},
      {{"my.dir/record", "my.dir/record%0000.qar"}, "my.dir/record", "my.dir/record%0001.qar",
       "my.dir/record%0000.qar"},
      {{"my.dir/rec.qar", "my.dir/rec%0000.qar"}, "my.dir/rec.qar", "my.dir/rec%0001.qar", "my.dir/rec%0000.qar"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path + " with " + std::to_string(c.files.size()) + " files");
    // Files left from the preceding case would count as taken names, so the folder is emptied each
    // time.
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    for (const auto& f : c.files) Create(f);
    EXPECT_EQ(GetNextRecordFileName(P(c.path)), P(c.next));
    EXPECT_EQ(GetLastRecordFileName(P(c.path)), P(c.last));
  }
}

TEST_F(RecordFileNames, ANameIsTakenWhetherReadableOrNot) {
  Create("record.qar");
  Create("record%0000.qar");
  // Mode 0 takes away read access. A test for existence that tried to open the file could take the
  // name for free and hand it out again.
  ASSERT_EQ(::chmod(P("record%0000.qar").c_str(), 0), 0);
  EXPECT_EQ(GetNextRecordFileName(P("record.qar")), P("record%0001.qar"));
  EXPECT_EQ(GetLastRecordFileName(P("record.qar")), P("record%0000.qar"));
}

TEST_F(RecordFileNames, TenNumberedFilesInARow) {
  Create("r.qar");
  for (int n = 0; n < 10; ++n) {
    char name[32];
    // %% prints the percent sign itself and %04d pads the number, so n = 9 gives r%0009.qar.
    std::snprintf(name, sizeof name, "r%%%04d.qar", n);
    Create(name);
  }
  // The numbers 0 to 9 are taken, so the next is 10. It also shows that the digits are decimal: a
  // hexadecimal count would give %000A.
  EXPECT_EQ(GetNextRecordFileName(P("r.qar")), P("r%0010.qar"));
  EXPECT_EQ(GetLastRecordFileName(P("r.qar")), P("r%0009.qar"));
}
