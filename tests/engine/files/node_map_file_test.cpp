// The node map file: golden text, round trip, hostile input.
#include <gtest/gtest.h>

#include "files/node_map.h"
#include "core/recording_host.h"
#include "support/special_files.h"
#include "support/temp_folder.h"

#include <sys/stat.h>
#include <unistd.h>

using namespace vx;

namespace {

// The range is half open: Lines(0, 256) gives the 256 lines for nodes 0 to 255, and Lines(1, 256)
// leaves out node 0 so that a case can put its own first line in front.
std::string Lines(int from, int to) {
  std::string s;
  for (int n = from; n < to; ++n) s += std::to_string(n) + " N" + std::to_string(n) + "\r\n";
  return s;
}

}  // namespace

// The text is compared byte for byte before the same table goes through a file, so a change of
// format shows up even when save and load still agree with each other.
TEST(NodeMapFileTest, TextIsGoldenAndReadsBack) {
  NodeMapTable t = DefaultNodeMap();
  SetNodeDescription(t[1], "Pump\xE4\xA7");
  SetNodeDescription(t[2], "123456789");  // cut to 8
  const std::string text = NodeMapFileText(t);
  // The 32 bytes are four lines: 5 for node 0, 10 for node 1, 12 for node 2 after the cut to eight
  // characters, and 5 for node 3.
  EXPECT_EQ(text.substr(0, 32), "0 0\r\n1 Pump\xE4\xA7\r\n2 12345678\r\n3 3\r\n");
  EXPECT_EQ(text.substr(text.size() - 9), "255 255\r\n");

  RecordingHost host;
  SetHost(&host);
  vx::test::TempFolder dir;
  const std::string path = dir.File("nodemap.qan");
  ASSERT_TRUE(SaveNodeAliasFile(path, t));
  NodeMapTable back{};
  EXPECT_TRUE(LoadNodeAliasFile(path, back));
  EXPECT_EQ(back, t);
  EXPECT_FALSE(SaveNodeAliasFile("", t));
  // back still equals t from the load above, so the next check proves that a failed load puts the
  // defaults into the caller's table instead of leaving it alone.
  EXPECT_FALSE(LoadNodeAliasFile(dir.File("missing.qan"), back));
  EXPECT_EQ(back, DefaultNodeMap());
  EXPECT_TRUE(host.CallsOf(HostCall::Kind::Message).empty());  // a missing file is silent
  SetHost(nullptr);
}

TEST(NodeMapFileTest, LinesAndHostileInput) {
  const std::string all = Lines(0, 256);
  struct Case {
    const char* name;
    std::string text;
    bool ok;
    int node;
    std::string description;
  };
  const Case cases[] = {
      {"valid", all, true, 255, "N255"},
      {"255 lines", Lines(0, 255), false, 0, ""},
      {"no line ends", "0 A 1 B 2 C", false, 0, ""},
      {"blank ends the description", "7 Pump 1\n" + Lines(1, 256), true, 0, "Pump"},
      {"two blanks", "7  Pump\r\n" + Lines(1, 256), true, 0, "Pump"},
      {"number not used", Lines(0, 5) + "300 Five\n" + Lines(6, 256), true, 5, "Five"},
      {"long description cut", "0 ABCDEFGHIJKLMNOP\n" + Lines(1, 256), true, 0, "ABCDEFGH"},
      {"equals sign first", "0 =A\n" + Lines(1, 256), false, 0, ""},
      {"byte above 127 outside the set", "0 Ab\x80z\n" + Lines(1, 256), true, 0, "Ab"},
      {"byte above 127 first", "0 \x80z\n" + Lines(1, 256), false, 0, ""},
      {"letters of the code page", "0 \xE4\xF6\xFC\xC4\xD6\xDC\xDF\xA7\n" + Lines(1, 256), true, 0,
       "\xE4\xF6\xFC\xC4\xD6\xDC\xDF\xA7"},
      {"no number", "A\n" + Lines(1, 256), false, 0, ""},
      {"eight digits", "12345678\n" + Lines(1, 256), true, 0, "8"},
      {"empty line", "\n" + Lines(1, 256), false, 0, ""},
      {"long first line within the limit", "0 A" + std::string(28'000, 'x') + "\n" + Lines(1, 256), true, 0, "Axxxxxxx"},
      {"lines beyond the first 32,000 bytes", "0 A" + std::string(32'000, 'x') + "\n" + Lines(1, 256), false, 0, ""},
      {"lines after the 256th ignored", all + "garbage\n", true, 1, "N1"},
  };
  RecordingHost host;
  SetHost(&host);
  vx::test::TempFolder dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir.File("map.qan");
    vx::test::WriteAll(path, std::vector<uint8_t>(c.text.begin(), c.text.end()));
    host.Clear();
    NodeMapTable t{};
    EXPECT_EQ(LoadNodeAliasFile(path, t), c.ok);
    if (c.ok) {
      EXPECT_EQ(NodeDescriptionText(t[c.node]), c.description);
      EXPECT_TRUE(host.CallsOf(HostCall::Kind::Message).empty());
    } else {
      EXPECT_EQ(t, DefaultNodeMap());
      const auto boxes = host.CallsOf(HostCall::Kind::Message);
      ASSERT_EQ(boxes.size(), 1u);
      EXPECT_EQ(boxes[0].text, "Node map file corrupted or invalid format.\nUsing default values.");
      EXPECT_EQ(boxes[0].caption, "Warning");
    }
  }
  SetHost(nullptr);
}

TEST(NodeMapFileTest, SpecialFilesReadOnlyFilesAndLinks) {
  RecordingHost host;
  SetHost(&host);
  vx::test::TempFolder dir;
  NodeMapTable t = DefaultNodeMap();
  SetNodeDescription(t[9], "Valve");

  // A FIFO: the defaults, silently, at once; nothing is written into it.
  const std::string fifo = dir.File("fifo.qan");
  ASSERT_TRUE(vx::test::MakeFifo(fifo));
  {
    // Opening a FIFO for reading normally blocks until a writer turns up, so both calls run under
    // the guard.
    vx::test::HangGuard guard;
    // Starting from t, with its changed node 9, lets the comparison with the defaults show that
    // the load replaced the table.
    NodeMapTable back = t;
    EXPECT_FALSE(LoadNodeAliasFile(fifo, back));
    EXPECT_EQ(back, DefaultNodeMap());
    EXPECT_FALSE(SaveNodeAliasFile(fifo, t));
  }

  // A read-only map stays as it was.
  const std::string locked = dir.File("locked.qan");
  ASSERT_TRUE(SaveNodeAliasFile(locked, DefaultNodeMap()));
  ASSERT_EQ(::chmod(locked.c_str(), 0444), 0);
  EXPECT_FALSE(SaveNodeAliasFile(locked, t));
  NodeMapTable back{};
  EXPECT_TRUE(LoadNodeAliasFile(locked, back));
  EXPECT_EQ(back, DefaultNodeMap());

  // A link to the map stays a link; the map it points to is written.
  const std::string real = dir.File("real.qan");
  const std::string link = dir.File("nodemap.qan");
  // real.qan does not exist yet, so the link dangles and the save has to create the file through
  // it.
  ASSERT_EQ(::symlink(real.c_str(), link.c_str()), 0);
  ASSERT_TRUE(SaveNodeAliasFile(link, t));
  struct stat st{};
  // lstat looks at the link itself; stat would follow it and report on real.qan.
  ASSERT_EQ(::lstat(link.c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_TRUE(LoadNodeAliasFile(real, back));
  EXPECT_EQ(back, t);
  EXPECT_TRUE(host.CallsOf(HostCall::Kind::Message).empty());
  SetHost(nullptr);
}
