// The statistics exports: the golden text of each format for a fixed table,
// the per-node file names, and the write failures.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <cstring>
#include <memory>

#include "core/parameters.h"
#include "monitors/statistics/stat_export.h"
#include "monitors/statistics/stat_export_dialogs.h"
#include "monitors/statistics/statistics_wnd.h"
#include "network/statistics.h"

namespace vx::ui {
namespace {

// Wrapped in a struct, the tables can be made as one object on the heap, which keeps them off the
// stack.
struct NodeTablesBox {
  NodeStatTables t;
};

// The UTC time is 22:13:20, so the expected text holds for a zone one hour ahead.
constexpr uint64_t kT = 1700000000;  // 11/14/2023 23:13:20 in Zurich
const char* const kTime = "11/14/2023 23:13:20";
const char* const kHeader =
    "Name;Level;!;Count/Value;Last Reset;Difference;Snapshot time;First occurrence;Last occurance \r\n";

// The row starts zeroed and the copy leaves out the last byte, so the name stays terminated even
// when it is cut. Times and difference stay 0, which the export writes as blanks.
S_STAT_ENTRY Row(const char* name, uint32_t levels, uint64_t value) {
  S_STAT_ENTRY row{};
  std::strncpy(row.Name, name, sizeof row.Name - 1);
  row.Levels = levels;
  row.Format = 1;
  row.Value = value;
  return row;
}

// A device that takes only its first limit bytes.
class ShortDevice : public QIODevice {
 public:
  // Opens itself, so that an export can write to it right after construction.
  explicit ShortDevice(qint64 limit) : limit_(limit) { open(QIODevice::WriteOnly); }
  QByteArray written;

 protected:
  qint64 readData(char*, qint64) override { return -1; }
  qint64 writeData(const char* data, qint64 len) override {
    // A write that would cross the limit is refused whole, not cut, so written holds complete
    // writes.
    if (written.size() + len > limit_) return -1;
    written.append(data, len);
    return len;
  }

 private:
  qint64 limit_;
};

std::string Text(const std::string& s) { return s; }

TEST(StatisticsExport, GlobalTableGoldenText) {
  S_STAT_ENTRY rows[3] = {Row("ACK", 0x2, 1234), Row("CRC-ERROR", 0x1, 5), Row("DATALOST", 0x8, 9)};
  rows[0].ResetTime = kT;  // never a snapshot: blanks
  rows[1].Mark = 1;        // reset in its window after a snapshot: difference and last occurrence stay
  rows[1].Difference = 3;
  rows[1].LastTime = kT;
  rows[2].Mark = 3;
  QBuffer out;
  out.open(QIODevice::WriteOnly);
  // Bit n of the mask stands for level Ln: 0x3 takes L0 and L1, so the DATALOST row at 0x8 is left
  // out.
  ASSERT_TRUE(ExportGlobalStatistics(out, rows, 0x3));
  const std::string t = kTime;
  // Mark 0 prints as a blank and 1 as an exclamation mark. The count gets a thousands comma.
  // CRC-ERROR keeps its difference and last occurrence although its snapshot time is blank.
  EXPECT_EQ(out.data().toStdString(), Text(std::string(kHeader) + "ACK;L1; ;1,234;" + t + "; ; ; ;  \r\n" +
                             "CRC-ERROR;L0;!;5; ;3; ; ;" + t + " \r\n"));

  QBuffer onlyL3;
  onlyL3.open(QIODevice::WriteOnly);
  rows[2].SnapshotTime = rows[2].FirstTime = kT;
  // The mask now takes L3 alone. Mark 3 prints as A, and the difference of 0 stays blank even with
  // a snapshot time set.
  ASSERT_TRUE(ExportGlobalStatistics(onlyL3, rows, 0x8));
  EXPECT_EQ(onlyL3.data().toStdString(), Text(std::string(kHeader) + "DATALOST;L3;A;9; ; ;" + t + ";" + t + ";  \r\n"));
}

TEST(StatisticsExport, WriteErrorsStopTheExportAlsoInTheHeader) {
  S_STAT_ENTRY rows[2] = {Row("ACK", 0x1, 1), Row("NAK", 0x1, 2)};
  // Ten bytes are fewer than the header needs, so the very first write fails and nothing gets
  // through.
  ShortDevice header(10);
  EXPECT_FALSE(ExportGlobalStatistics(header, rows, 0x1));
  EXPECT_TRUE(header.written.isEmpty());
  const qint64 headerSize = static_cast<qint64>(std::strlen(kHeader));
  // A row takes 23 bytes here: one fits into the 30 left after the header, two would need 46. The
  // text ending cleanly after the first row shows that no piece of the second was written.
  ShortDevice firstRow(headerSize + 30);  // the first row fits, the second does not
  EXPECT_FALSE(ExportGlobalStatistics(firstRow, rows, 0x1));
  EXPECT_EQ(firstRow.written.toStdString(), std::string(kHeader) + "ACK;L0; ;1; ; ; ; ;  \r\n");
}

// Works on tables of its own, filled from the row template, so the live statistics are not
// touched.
class NodeTables : public testing::Test {
 protected:
  // Also called in the middle of a test to go back to tables without a present node.
  void SetUp() override {
    nodes_ = std::make_unique<NodeTablesBox>();
    for (auto& node : nodes_->t)
      for (int r = 0; r < kNodeStatRows; ++r) node[r] = g_StatNodeTemplate[r];
  }
  // A node counts as present once its NS_NODE_INTO_NET value is not zero.
  void Present(int node) { nodes_->t[node][NS_NODE_INTO_NET].Value = 1; }
  // With columns set the nodes run across the header, which is format 3; without it each node has
  // a line, which is format 2. An export without any output still has to return true.
  QByteArray Export(uint32_t levels, bool columns) {
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    EXPECT_TRUE(ExportLocalStatistics(out, levels, columns, nodes_->t));
    return out.data();
  }
  std::unique_ptr<NodeTablesBox> nodes_;
};

TEST_F(NodeTables, NodesAsRowsAndAsColumnsGoldenText) {
  constexpr uint32_t L2 = 0x4;  // the three load rows
  Present(7);
  Present(12);
  Present(0);  // node 0 is never exported
  nodes_->t[7][NS_LOAD_ACTUAL].Value = 1500;
  nodes_->t[7][NS_LOAD_PEAK].Value = 1234567;
  nodes_->t[12][NS_LOAD_AVG].Value = 42;
  nodes_->t[30][NS_LOAD_AVG].Value = 99;  // counted but never in the network: left out
  // Load values are stored in thousandths: 1500 prints as 1.500, 42 as 0.042 and 1234567 as
  // 1,234.567. The node id is given in decimal and in hex.
  EXPECT_EQ(Export(L2, false),
            QByteArray("Node-ID;LOAD ACTUAL [%];LOAD AVG [%];LOAD PEAK [%] \r\n"
                       "7 (0x07);1.500;0.000;1,234.567 \r\n"
                       "12 (0x0C);0.000;0.042;0.000 \r\n"));
  // The same numbers turned round: one line per load row, one column per node.
  EXPECT_EQ(Export(L2, true),
            QByteArray("Node-ID;7 (0x07);12 (0x0C) \r\n"
                       "LOAD ACTUAL [%];1.500;0.000 \r\n"
                       "LOAD AVG [%];0.000;0.042 \r\n"
                       "LOAD PEAK [%];1,234.567;0.000 \r\n"));
}

TEST_F(NodeTables, EdgesWithoutRowsOrNodes) {
  // No level matching any row: the header text without line end, no node lines.
  Present(7);
  // Node 7 is present, yet without a matching row it gets no line either.
  EXPECT_EQ(Export(0x10, false), QByteArray("Node-ID"));
  // No node present: format 2 writes its header only, format 3 nothing.
  SetUp();
  EXPECT_EQ(Export(0x4, true), QByteArray());
  EXPECT_EQ(Export(0x4, false), QByteArray("Node-ID;LOAD ACTUAL [%];LOAD AVG [%];LOAD PEAK [%] \r\n"));
}

TEST(StatisticsExport, NodeFileNames) {
  // The number goes in front of the suffix, filled up to three digits. The name ab has no suffix
  // and gets it at the very front.
  EXPECT_EQ(NodeExportFileName(QStringLiteral("/tmp/nodes.txt"), 7), QStringLiteral("/tmp/nodes_007.txt"));
  EXPECT_EQ(NodeExportFileName(QStringLiteral("a.txt"), 255), QStringLiteral("a_255.txt"));
  EXPECT_EQ(NodeExportFileName(QStringLiteral("ab"), 1), QStringLiteral("_001ab"));
}

// The window's export command after its dialogs, on the live tables.
class WindowExport : public testing::Test {
 protected:
  // The export reads the live global tables, so they are copied first and put back afterwards.
  // Values and marks are cleared, while names and levels stay, because the export picks and labels
  // its rows by them.
  void SetUp() override {
    savedParams_ = g_Parameters;
    savedGlobal_ = std::make_unique<S_STAT_ENTRY[]>(kGlobalStatRows);
    std::memcpy(savedGlobal_.get(), g_StatGlobal, sizeof g_StatGlobal);
    savedNodes_ = std::make_unique<NodeTablesBox>();
    std::memcpy(&savedNodes_->t, g_StatNode, sizeof g_StatNode);
    for (auto& row : g_StatGlobal) row.Value = row.Shown = 0, row.Mark = 0;
    for (auto& node : g_StatNode)
      for (auto& row : node) row.Value = 0, row.Mark = 0;
  }
  // The node windows are closed before the tables they belong to are overwritten with the saved
  // content.
  void TearDown() override {
    CloseAllNodeStatisticsWnds();
    g_Parameters = savedParams_;
    std::memcpy(g_StatGlobal, savedGlobal_.get(), sizeof g_StatGlobal);
    std::memcpy(g_StatNode, &savedNodes_->t, sizeof g_StatNode);
  }
  // The marker text keeps a file that cannot be opened apart from an empty one.
  static QByteArray Read(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
  }
  S_PARAMETERS savedParams_{};
  std::unique_ptr<S_STAT_ENTRY[]> savedGlobal_;
  std::unique_ptr<NodeTablesBox> savedNodes_;
  QTemporaryDir dir_;
};

TEST_F(WindowExport, OneFilePerPresentNode) {
  g_StatNode[1][NS_NODE_INTO_NET].Value = 1;
  g_StatNode[2][NS_NODE_INTO_NET].Value = 2;
  g_Parameters.NodeStatExportLevels = 0x1;
  g_Parameters.NodeStatExportFormat = 1;
  // The window belongs to node 5, which is not present. Format 1 goes by the nodes in the network,
  // so node 5 gets no file.
  CStatisticsWnd wnd(5);
  wnd.ExportToFile(dir_.filePath(QStringLiteral("a.txt")));
  const QStringList files = QDir(dir_.path()).entryList(QDir::Files, QDir::Name);
  // The chosen name a.txt serves as a pattern and is not itself created.
  EXPECT_EQ(files, QStringList({QStringLiteral("a_001.txt"), QStringLiteral("a_002.txt")}));
  // The value 2 was set for node 2 alone, so the file holds its own node's rows.
  EXPECT_TRUE(Read(dir_.filePath(QStringLiteral("a_002.txt"))).contains("\r\nNODE_INTO_NET;L0; ;2;"));
}

TEST_F(WindowExport, FilesThatCannotBeCreatedAreReportedInEveryFormat) {
  // The folder is not there, so creating a file in it fails.
  const QString blocked = dir_.filePath(QStringLiteral("missing/x.txt"));
  // Format 1 tries one file per present node. With node 3 as the single one, it reports exactly
  // one error, as the other formats do.
  g_StatNode[3][NS_NODE_INTO_NET].Value = 1;
  g_Parameters.GlobalStatExportLevels = 0x1;
  g_Parameters.NodeStatExportLevels = 0x1;
  CStatisticsWnd global(-1);
  QSignalSpy globalErrors(&global, &CStatisticsWnd::errorReported);
  global.ExportToFile(blocked);
  EXPECT_EQ(globalErrors.count(), 1);
  CStatisticsWnd node(3);
  QSignalSpy nodeErrors(&node, &CStatisticsWnd::errorReported);
  for (uint32_t format : {0u, 1u, 2u, 3u}) {
    g_Parameters.NodeStatExportFormat = format;
    node.ExportToFile(blocked);
    // The spy keeps counting across the formats: 1 after format 0, up to 4 after format 3.
    EXPECT_EQ(nodeErrors.count(), static_cast<int>(format) + 1) << "format " << format;
  }
  ASSERT_FALSE(nodeErrors.isEmpty());
  EXPECT_TRUE(nodeErrors.first().at(0).toString().startsWith(QStringLiteral("Generic write failure")));
  g_Parameters.NodeStatExportFormat = 9;  // no such format: nothing written, nothing reported
  node.ExportToFile(dir_.filePath(QStringLiteral("none.txt")));
  EXPECT_EQ(nodeErrors.count(), 4);
  EXPECT_FALSE(QFile::exists(dir_.filePath(QStringLiteral("none.txt"))));
}

TEST_F(WindowExport, GlobalWindowWritesTheGlobalTableAtTheExportLevels) {
  g_StatGlobal[GS_CRC_ERROR].Value = 12;
  g_Parameters.GlobalStatExportLevels = 0x1;
  CStatisticsWnd wnd(-1);
  const QString path = dir_.filePath(QStringLiteral("g.txt"));
  wnd.ExportToFile(path);
  const QByteArray text = Read(path);
  EXPECT_TRUE(text.startsWith(kHeader));
  EXPECT_TRUE(text.contains("\r\nCRC-ERROR;L0; ;12;"));
  EXPECT_FALSE(text.contains("\r\nACK;"));  // L1
  // The expected number of lines is taken from the table, so the test holds when L0 rows are
  // added. Rows with a value of 0 are exported too, and the header makes one line more.
  int lines = 0;
  for (const S_STAT_ENTRY& row : g_StatGlobal) lines += (row.Levels & 0x1) ? 1 : 0;
  EXPECT_EQ(text.count("\r\n"), lines + 1);
}

}  // namespace
}  // namespace vx::ui

namespace vx::ui {
namespace {

TEST(StatisticsExportDialogs, OkOnlyWithALevelAndTheStoredChoices) {
  // 0x5 has bits 0 and 2 set, so the boxes of L0 and L2 start out checked.
  CGlobalStatisticsExport global(0x5);
  EXPECT_EQ(global.windowTitle(), QStringLiteral("Global statistics export"));
  EXPECT_TRUE(global.LevelBox(0)->isChecked());
  EXPECT_FALSE(global.LevelBox(1)->isChecked());
  EXPECT_TRUE(global.OkButton()->isEnabled());
  global.LevelBox(0)->setChecked(false);
  global.LevelBox(2)->setChecked(false);
  // With both boxes cleared no level is left, and there would be nothing to export.
  EXPECT_FALSE(global.OkButton()->isEnabled());
  // A click goes the way of the user's input, and OK must come back from it. Box 3 alone gives the
  // mask 0x8.
  global.LevelBox(3)->click();
  EXPECT_TRUE(global.OkButton()->isEnabled());
  EXPECT_EQ(global.Levels(), 0x8);

  CGlobalStatisticsExport none(0);
  EXPECT_FALSE(none.OkButton()->isEnabled());

  CLocalStatisticsExport local(0x2, 3);
  EXPECT_EQ(local.windowTitle(), QStringLiteral("Local statistics export"));
  // The format number is also the position in the list: 3 is its fourth entry.
  EXPECT_EQ(local.Format(), 3);
  EXPECT_EQ(local.FormatBox()->itemText(0), QStringLiteral("Singlestatistics (cur. node)"));
  EXPECT_EQ(local.FormatBox()->itemText(3), QStringLiteral("List2 (all nodes)"));
  EXPECT_EQ(local.Levels(), 0x2);
  CLocalStatisticsExport unknown(0x1, 17);  // a format from a loaded file outside the list
  // -1 is the combo box's value for no selection, so a format outside the list is not turned into
  // some other one.
  EXPECT_EQ(unknown.Format(), -1);
}

}  // namespace
}  // namespace vx::ui
