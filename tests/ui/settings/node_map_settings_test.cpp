/*
 * Tests how node descriptions are edited, loaded, stored and published. The dialog works on a
 * table of its own, which SetDescription, OnLoad and OnDefault change; accept() publishes it to
 * g_GlobalNodeMap and, depending on the operating mode, to g_NodeAlias. The map's file name does
 * not wait for OK, as OnStore and OnLoad put it into g_Parameters themselves. File choices come
 * from the fixture's choices_ queue, and the proposals the dialog makes collect in offered_.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTreeWidget>

#include "platform/folders.h"
#include "settings/node_map_edit.h"
#include "settings/node_map_settings.h"
#include "ui/settings/settings_test_support.h"

using vx::test::SettingsTest;
using vx::ui::CNodeMapSettings;
using vx::ui::NodeMapEdit;

namespace {

class NodeMapSettingsTest : public SettingsTest {
 protected:
  void SetUp() override {
    SettingsTest::SetUp();
    programDir_ = vx::ProgramDir();
    // The folder is passed with a closing slash, which QTemporaryDir::path() does not give. The
    // previous folder is kept above because this setting outlives the test.
    vx::SetProgramDirForTesting(dir_.path().toStdString() + "/");
    // In the default map the nodes are described by their own number, so node 7 reads "7". The
    // base fixture puts the earlier map back.
    g_GlobalNodeMap.Set(vx::DefaultNodeMap());
  }
  void TearDown() override {
    vx::SetProgramDirForTesting(programDir_);
    SettingsTest::TearDown();
  }
  std::string FileName() const { return std::string(vx::ParamText(g_Parameters.NodeMapFileName)); }

  // Deleted with its files when the fixture object goes, which is after TearDown has pointed the
  // program folder elsewhere.
  QTemporaryDir dir_;
  std::string programDir_;
};

TEST_F(NodeMapSettingsTest, StoreThenLoadReproducesTheDescriptions) {
  CNodeMapSettings dialog;
  dialog.SetDescription(7, "Pump");
  dialog.SetDescription(200, QString::fromUtf8("Kühler§1"));
  EXPECT_EQ(dialog.List()->topLevelItem(7)->text(1), "Pump");
  choices_ = {dir_.filePath("plant.qan")};
  dialog.OnStore();
  EXPECT_EQ(offered_.back().toStdString(), dir_.path().toStdString() + "/NewNodeMap.qan");
  EXPECT_EQ(FileName(), "plant.qan");  // inside the program folder: the bare name
  EXPECT_EQ(dialog.FileLabel()->text(), "plant.qan");

  // The defaults remove Pump from the dialog, so what is seen after OnLoad can only have come from
  // the file.
  dialog.OnDefault();
  EXPECT_EQ(dialog.List()->topLevelItem(7)->text(1), "7");
  choices_ = {dir_.filePath("plant.qan")};
  dialog.OnLoad();
  EXPECT_EQ(vx::NodeDescriptionText(dialog.Descriptions()[7]), "Pump");
  // The table holds one byte per character, 0xFC for ü and 0xA7 for §, so this text takes eight
  // bytes. The literal is split before the 1 because a hex escape takes in all hex digits that
  // follow it.
  EXPECT_EQ(vx::NodeDescriptionText(dialog.Descriptions()[200]), "K\xFChler\xA7" "1");
  EXPECT_EQ(dialog.List()->topLevelItem(200)->text(1), QString::fromUtf8("Kühler§1"));
}

TEST_F(NodeMapSettingsTest, OkPublishesTheMapWhereItIsInUse) {
  {
    CNodeMapSettings dialog;
    dialog.SetDescription(1, "Boiler");
    dialog.reject();
  }
  EXPECT_EQ(vx::NodeDescriptionText(g_GlobalNodeMap.Get()[1]), "1");
  g_NodeAlias.Set(vx::DefaultNodeMap());
  {
    vx::ParamsWriteLock lock;
    // Simulation with the global map switched off is the case in which accept() changes
    // g_GlobalNodeMap but must leave g_NodeAlias alone.
    g_Parameters.OperatingMode = MODE_SIMULATION;
    g_Parameters.UseGlobalNodeMap = 0;
  }
  CNodeMapSettings dialog;
  dialog.SetDescription(1, "Boiler");
  dialog.accept();
  EXPECT_EQ(vx::NodeDescriptionText(g_GlobalNodeMap.Get()[1]), "Boiler");
  EXPECT_EQ(vx::NodeDescriptionText(g_NodeAlias.Get()[1]), "1");
  {
    vx::ParamsWriteLock lock;
    g_Parameters.OperatingMode = MODE_ONLINE;
  }
  // The new dialog starts from the published map, which already holds Boiler, so OK without an
  // edit is enough. Online, g_NodeAlias gets the map even though UseGlobalNodeMap is still 0.
  CNodeMapSettings online;
  online.accept();
  EXPECT_EQ(vx::NodeDescriptionText(g_NodeAlias.Get()[1]), "Boiler");
}

TEST_F(NodeMapSettingsTest, AFailedStoreIsReportedAndChangesNothing) {
  {
    vx::ParamsWriteLock lock;
    vx::SetParamText(g_Parameters.NodeMapFileName, "nodemap.qan");
  }
  CNodeMapSettings dialog;
  // The parent folder does not exist, so the file cannot be created whatever rights the test runs
  // with.
  choices_ = {dir_.filePath("missing-folder/x.qan")};
  QString shown;
  vx::test::CloseNextMessageBox(&shown);
  dialog.OnStore();
  EXPECT_TRUE(shown.contains("could not be written"));
  EXPECT_EQ(FileName(), "nodemap.qan");
}

TEST_F(NodeMapSettingsTest, AMapOutsideTheProgramFolderKeepsItsPath) {
  QTemporaryDir other;
  const std::string path = other.filePath("site.qan").toStdString();
  ASSERT_TRUE(vx::SaveNodeAliasFile(path, vx::DefaultNodeMap()));
  CNodeMapSettings dialog;
  choices_ = {QString::fromStdString(path)};
  dialog.OnLoad();
  EXPECT_EQ(FileName(), path);
  EXPECT_EQ(dialog.FileLabel()->text(), "site.qan");
  // An empty choice counts as cancelled. The proposal is recorded before the answer is given, so
  // this call only serves to see what is offered.
  choices_ = {""};
  dialog.OnLoad();
  EXPECT_EQ(offered_.back().toStdString(), path);  // offered as kept
}

TEST_F(NodeMapSettingsTest, LoadingAnUnreadableFileSaysSo) {
  CNodeMapSettings dialog;
  dialog.SetDescription(3, "Valve");
  choices_ = {dir_.filePath("none.qan")};
  QString shown;
  vx::test::CloseNextMessageBox(&shown);
  dialog.OnLoad();
  EXPECT_TRUE(shown.contains("could not be read"));
  EXPECT_EQ(vx::NodeDescriptionText(dialog.Descriptions()[3]), "3");  // the defaults, as the reader gives
}

TEST_F(NodeMapSettingsTest, AFileNameWithMarkupShowsAsItStands) {
  CNodeMapSettings dialog;
  const struct {
    bool store;
    QString path;  // cannot be read or written
  } cases[] = {{false, dir_.filePath("<b>bold</b>.qan")}, {true, dir_.filePath("<b>no folder</b>/x.qan")}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path.toStdString());
    choices_ = {c.path};
    QString text;
    // Under AutoText a message box may draw a text with tags as rich text. text() returns the same
    // string either way, so the format has to be checked as well.
    Qt::TextFormat format = Qt::AutoText;
    vx::test::OnNextModal<QMessageBox>([&](QMessageBox* box) {
      text = box->text();
      format = box->textFormat();
    });
    c.store ? dialog.OnStore() : dialog.OnLoad();
    EXPECT_TRUE(text.contains(c.path)) << text.toStdString();
    EXPECT_EQ(format, Qt::PlainText);
  }
}

TEST_F(NodeMapSettingsTest, HexSwitchStaysAfterCancel) {
  CNodeMapSettings dialog;
  EXPECT_EQ(dialog.HexButton()->text(), "Hex-decimal");
  dialog.HexButton()->click();
  // Node 171 is 10 * 16 + 11, shown in lower case as ab.
  EXPECT_EQ(dialog.List()->topLevelItem(171)->text(0), "ab");
  // The button names the form it would switch to, not the one in use.
  EXPECT_EQ(dialog.HexButton()->text(), "Decimal");
  dialog.reject();
  EXPECT_EQ(g_Parameters.NodeMapHex, 1u);
}

TEST(NodeMapNames, SimulationNameAndDescriptionSet) {
  // Both the %3 and the .qar go, and .qan takes their place. A name without .qar, such as
  // plain.bin, keeps its suffix. The folder is cut off at either kind of slash.
  EXPECT_EQ(vx::ui::SimulationNodeMapName("/data/run%3.qar"), "run.qan");
  EXPECT_EQ(vx::ui::SimulationNodeMapName("C:\\rec\\plant.qar"), "plant.qan");
  EXPECT_EQ(vx::ui::SimulationNodeMapName("/data/plain.bin"), "plain.bin");
  EXPECT_TRUE(vx::ui::IsNodeDescription("Pump_1"));
  // Eight characters, the longest description allowed; the digits below are nine and are refused.
  EXPECT_TRUE(vx::ui::IsNodeDescription(QString::fromUtf8("§@{}'-+#")));
  EXPECT_FALSE(vx::ui::IsNodeDescription(""));
  EXPECT_FALSE(vx::ui::IsNodeDescription("123456789"));
  EXPECT_FALSE(vx::ui::IsNodeDescription("a b"));
  EXPECT_FALSE(vx::ui::IsNodeDescription("=x"));
  EXPECT_FALSE(vx::ui::IsNodeDescription(QString::fromUtf8("€")));
}

TEST(NodeMapEditTest, RefusesADescriptionOutsideTheSet) {
  NodeMapEdit editor("Pump");
  EXPECT_EQ(editor.Edit()->maxLength(), 8);
  editor.Edit()->setText("");
  QString shown;
  vx::test::CloseNextMessageBox(&shown);
  editor.accept();
  EXPECT_FALSE(shown.isEmpty());
  // A QDialog's result is Rejected from the start, so this shows that accept() did not go through.
  // The editor stays usable, and a corrected text is accepted.
  EXPECT_EQ(editor.result(), QDialog::Rejected);
  editor.Edit()->setText("Fan");
  editor.accept();
  EXPECT_EQ(editor.result(), QDialog::Accepted);
}

}  // namespace
