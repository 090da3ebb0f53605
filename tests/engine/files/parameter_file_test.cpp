/*
 * Checks CParameterFile, which stores an S_PARAMETERS block as a 38,644 byte image followed by a
 * 16-bit sum. Helpers build repeatable blocks and, without CParameterFile, the file bytes expected
 * for them, so reading and writing are tested against that image as well as against each other.
 * The fixture supplies a fresh folder and a recording host, whose message boxes tell a corrupt
 * file from one that cannot be opened. The failure tests compare the block or the old file before
 * and after, since a failed call must change neither.
 */
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "files/parameter_file.h"
#include "platform/byte_order.h"
#include "core/recording_host.h"
#include "support/special_files.h"

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<uint8_t>;

// A file that cannot be opened gives an empty vector, so a comparison with expected bytes fails
// instead of throwing.
Bytes ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

void WriteAll(const fs::path& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// The same seed gives the same block on each run, because the standard fixes the output of
// mt19937. The random bytes are made as a file image and then deserialized.
S_PARAMETERS RandomBlock(uint32_t seed) {
  std::mt19937 rng(seed);
  Bytes image(kParametersSize);
  for (auto& b : image) b = static_cast<uint8_t>(rng());
  S_PARAMETERS p;
  DeserializeParameters(image.data(), p);
  return p;
}

// A valid file image of a block.
Bytes FileImage(const S_PARAMETERS& p) {
  Bytes bytes(kParameterFileSize);
  SerializeParameters(p, bytes.data());
  vx::write_u16le(bytes.data() + kParametersSize,
                  vx::ParameterFileSum(std::span<const uint8_t>(bytes.data(), kParametersSize)));
  return bytes;
}

// The structs are compared as raw memory, so any padding between fields counts too.
bool SameBlock(const S_PARAMETERS& a, const S_PARAMETERS& b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

class ParameterFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "vx-paramfile-XXXXXX").string();
    // mkdtemp writes the chosen name over the X characters in pattern, so dir_ can be set only
    // afterwards.
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    vx::SetHost(&host_);
  }
  void TearDown() override {
    // host_ is a member and dies with the fixture, so the global host pointer is cleared before
    // that.
    vx::SetHost(nullptr);
    fs::remove_all(dir_);
  }

  // The texts of the message boxes shown, each checked to be a warning of the main window.
  std::vector<std::string> Messages() const {
    std::vector<std::string> texts;
    for (const auto& call : host_.CallsOf(vx::HostCall::Kind::Message)) {
      EXPECT_EQ(call.caption, "Warning");
      EXPECT_EQ(call.wParam, static_cast<uint32_t>(vx::BoxIcon::Warning));
      texts.push_back(call.text);
    }
    return texts;
  }

  fs::path dir_;
  vx::RecordingHost host_;
};

TEST_F(ParameterFileTest, WriteThenReadReproducesBlockAndFile) {
  const S_PARAMETERS original = RandomBlock(7);
  const fs::path path = dir_ / "user.qai";
  ASSERT_TRUE(CParameterFile().Write(path.string(), original));

  const Bytes file = ReadAll(path);
  ASSERT_EQ(file.size(), 38646u);
  EXPECT_EQ(file, FileImage(original));  // image, then its sum little-endian

  S_PARAMETERS loaded;
  // The target starts with the defaults, so a match with original has to come from the file.
  SetDefaultParameters(loaded);
  ASSERT_TRUE(CParameterFile().Read(path.string(), loaded));
  EXPECT_TRUE(SameBlock(loaded, original));

  const fs::path again = dir_ / "again.qai";
  ASSERT_TRUE(CParameterFile().Write(again.string(), loaded));
  EXPECT_EQ(ReadAll(again), file);
  EXPECT_TRUE(host_.Calls().empty());
}

TEST_F(ParameterFileTest, ReadReplacesTheGlobalBlockByDefault) {
  // Without a block argument Read and Write work on g_Parameters. It outlives this test, hence the
  // copy put back at the end; the checks are EXPECT, not ASSERT, so a failed one does not skip
  // that line.
  const S_PARAMETERS saved = g_Parameters;
  const S_PARAMETERS wanted = RandomBlock(9);
  const fs::path path = dir_ / "default.qai";
  WriteAll(path, FileImage(wanted));
  EXPECT_TRUE(CParameterFile().Read(path.string()));
  EXPECT_TRUE(SameBlock(g_Parameters, wanted));
  EXPECT_TRUE(CParameterFile().Write((dir_ / "out.qai").string()));
  EXPECT_EQ(ReadAll(dir_ / "out.qai"), ReadAll(path));
  g_Parameters = saved;
}

TEST_F(ParameterFileTest, SumOfAllOnesBlock) {
  const Bytes ones(kParametersSize, 0xFF);
  // The sum adds the bytes and keeps 16 bits: 38,644 times 255 is 9,854,220, and modulo 65,536
  // that leaves 23,820, which is 0x5D0C. In the file the low byte 0x0C comes first.
  EXPECT_EQ(vx::ParameterFileSum(ones), 0x5D0C);

  S_PARAMETERS p;
  DeserializeParameters(ones.data(), p);
  const fs::path path = dir_ / "ones.qai";
  ASSERT_TRUE(CParameterFile().Write(path.string(), p));
  const Bytes file = ReadAll(path);
  ASSERT_EQ(file.size(), 38646u);
  EXPECT_EQ(file[38644], 0x0C);
  EXPECT_EQ(file[38645], 0x5D);
}

TEST_F(ParameterFileTest, BadFilesAreRefusedAndChangeNothing) {
  const Bytes good = FileImage(RandomBlock(11));
  struct Case {
    const char* name;
    Bytes bytes;
  };
  // The parameters stay intact and only the stored sum is off by one; the cast lets 0xFFFF wrap to
  // 0.
  Bytes wrongSum = good;
  vx::write_u16le(wrongSum.data() + kParametersSize,
                  static_cast<uint16_t>(vx::read_u16le(good.data() + kParametersSize) + 1));
  Bytes longer = good;
  longer.push_back(0);
  const Case cases[] = {
      {"sum plus one", wrongSum},
      {"38,645 bytes", Bytes(good.begin(), good.end() - 1)},
      {"38,647 bytes", longer},
      {"empty", Bytes{}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    host_.Clear();
    const fs::path path = dir_ / "bad.qai";
    WriteAll(path, c.bytes);
    S_PARAMETERS block;
    SetDefaultParameters(block);
    const S_PARAMETERS before = block;
    EXPECT_FALSE(CParameterFile().Read(path.string(), block));
    EXPECT_EQ(Messages(), std::vector<std::string>{"Parameterfile corrupt"});
    EXPECT_TRUE(SameBlock(block, before));
  }
}

TEST_F(ParameterFileTest, UnopenableFilesAreRefusedSilently) {
  // A missing file, a missing folder, and a folder in place of a file. Unlike a corrupt file, none
  // of them may cause a host call.
  for (const fs::path& path : {dir_ / "missing.qai", dir_ / "nofolder" / "x.qai", dir_}) {
    SCOPED_TRACE(path.string());
    S_PARAMETERS block;
    SetDefaultParameters(block);
    const S_PARAMETERS before = block;
    EXPECT_FALSE(CParameterFile().Read(path.string(), block));
    EXPECT_TRUE(SameBlock(block, before));
  }
  EXPECT_TRUE(host_.Calls().empty());
}

TEST_F(ParameterFileTest, FailedWriteReportsAndCreatesNothing) {
  // A folder already holds this name, so the write must fail although new files could be created
  // beside it.
  fs::create_directory(dir_ / "taken.qai");
  for (const fs::path& path : {dir_ / "nofolder" / "x.qai", dir_ / "taken.qai"}) {
    SCOPED_TRACE(path.string());
    host_.Clear();
    EXPECT_FALSE(CParameterFile().Write(path.string(), RandomBlock(3)));
    EXPECT_EQ(Messages(), std::vector<std::string>{"Write error (Parameterfile)"});
  }
  EXPECT_TRUE(fs::is_directory(dir_ / "taken.qai"));
  // Nothing but the folder is left behind (no temporary files).
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);
}

// A write that fails part-way (here: the file-size limit) keeps the previous file.
TEST_F(ParameterFileTest, FailedWriteKeepsThePreviousFile) {
  const fs::path path = dir_ / "default.qai";
  ASSERT_TRUE(CParameterFile().Write(path.string(), RandomBlock(1)));
  const Bytes previous = ReadAll(path);

  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  // Writing past the limit raises SIGXFSZ, which by default ends the process. When it is ignored,
  // the write fails with an error that can be reported.
  auto* oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = saved;
  // 1,000 bytes is far below the 38,646 the file needs. Only the soft limit is lowered, so it can
  // be raised again afterwards.
  small.rlim_cur = 1000;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  // The result is kept in a variable so that the limit and the handler are restored before a check
  // runs or prints.
  const bool written = CParameterFile().Write(path.string(), RandomBlock(2));
  ::setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, oldHandler);

  EXPECT_FALSE(written);
  EXPECT_EQ(Messages(), std::vector<std::string>{"Write error (Parameterfile)"});
  EXPECT_EQ(ReadAll(path), previous);
  // The one entry is default.qai itself, so no half-written file remains beside it.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);
}

}  // namespace

TEST_F(ParameterFileTest, AReadOnlyFileIsNotReplaced) {
  const fs::path path = dir_ / "default.qai";
  const Bytes old = FileImage(RandomBlock(3));
  WriteAll(path, old);
  // In a writable folder a rename could replace even a read-only file, so Write has to heed the
  // mode of the file itself.
  fs::permissions(path, fs::perms::owner_read | fs::perms::group_read);
  EXPECT_FALSE(CParameterFile().Write(path.string(), RandomBlock(4)));
  EXPECT_EQ(Messages(), std::vector<std::string>{"Write error (Parameterfile)"});
  EXPECT_EQ(ReadAll(path), old);
  EXPECT_EQ(fs::status(path).permissions(), fs::perms::owner_read | fs::perms::group_read);
}

TEST_F(ParameterFileTest, AFifoIsNeitherReadNorWritten) {
  const fs::path path = dir_ / "default.qai";
  ASSERT_TRUE(vx::test::MakeFifo(path.string()));
  vx::test::HangGuard guard;
  const S_PARAMETERS before = RandomBlock(5);
  S_PARAMETERS block = before;
  EXPECT_FALSE(CParameterFile().Read(path.string(), block));  // "cannot open": no message
  EXPECT_TRUE(SameBlock(block, before));
  EXPECT_TRUE(Messages().empty());
  EXPECT_FALSE(CParameterFile().Write(path.string(), block));
  EXPECT_EQ(Messages(), std::vector<std::string>{"Write error (Parameterfile)"});
  // The refused write must not have swapped the FIFO for a regular file.
  EXPECT_TRUE(fs::is_fifo(path));
}
