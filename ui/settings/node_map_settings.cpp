/*
 * Edits a working copy of the global node map, with one list row per node ID. The constructor
 * copies the map, the handlers change the copy and bring the list in line, and accept() writes it
 * back to the global map and, depending on the mode, to the active one. The number display and the
 * node map file name go through CommitSettings at once, independent of OK. The list must stay in
 * ID order, because a row's index is taken as the node ID.
 */
#include "settings/node_map_settings.h"

#include <QDialogButtonBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QShortcut>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <cstdio>

#include "core/parameters.h"
#include "platform/folders.h"
#include "settings/node_map_edit.h"
#include "settings/list_activate_keys.h"
#include "settings/settings_changes.h"
#include "settings/settings_ids.h"
#include "settings/settings_texts.h"
#include "common/plain_message_box.h"

namespace vx::ui {

namespace {

bool Online() { return g_Parameters.OperatingMode == MODE_ONLINE; }

QString PathText(const std::string& path) { return QFile::decodeName(QByteArray::fromStdString(path)); }

}  // namespace

// The folder is what remains after cutting the name off the end: "/data/maps/a.qan" gives
// "/data/maps/". Canonical paths are compared, so a symbolic link to the program directory counts
// as that directory.
std::string NodeMapNameToKeep(const std::string& path) {
  const std::string name = FileNameComponent(path);
  const std::string folder = path.substr(0, path.size() - name.size());
  const std::string& programDir = vx::ProgramDir();
  const bool inProgramDir =
      !programDir.empty() && QFileInfo(PathText(folder)).canonicalFilePath() == QFileInfo(PathText(programDir)).canonicalFilePath();
  return inProgramDir ? name : path;
}

// "/rec/run%03.qar" becomes "run%03.qar", then "run%03", then "run" and finally "run.qan".
// "/rec/run.txt" has no ".qar" and gives "run.txt".
std::string SimulationNodeMapName(std::string_view simulationFile) {
  std::string name = FileNameComponent(simulationFile);
  const auto qar = name.find(".qar");
  if (qar == std::string::npos) return name;
  name.resize(qar);
  if (const auto percent = name.find('%'); percent != std::string::npos) name.resize(percent);
  return name + ".qan";
}

CNodeMapSettings::CNodeMapSettings(QWidget* parent) : QDialog(parent) {
  setWindowTitle(ResText(ids::kNodeTableTitle));
  m_List = new QTreeWidget(this);
  m_List->setColumnCount(2);
  m_List->setHeaderLabels({ResText(ids::kNid), ResText(ids::kDescription)});
  m_List->setRootIsDecorated(false);
  m_List->setUniformRowHeights(true);
  m_List->setAccessibleName(ResText(ids::kNodeTableTitle));
  m_List->header()->resizeSection(0, 60);
  m_List->setMinimumSize(230, 300);
  InstallListActivateKeys(m_List, [this] { OnModify(); }, false);
  m_Hex = new QPushButton(this);
  auto* defaults = new QPushButton(ResText(ids::kDefault), this);
  auto* load = new QPushButton(ResText(ids::kLoadDots), this);
  auto* store = new QPushButton(ResText(ids::kStoreDots), this);
  auto* modify = new QPushButton(ResText(ids::kModify), this);
  auto* help = new QPushButton(ResText(ids::kHelpAmp), this);
  auto* ok = new QPushButton(ResText(ids::kOk), this);
  auto* cancel = new QPushButton(ResText(ids::kCancel), this);
  // As the default button, Modify is what Enter triggers in the dialog, not OK.
  modify->setDefault(true);
  auto* fileLabel = new QLabel(ResText(ids::kNodeMapFileLabel) + ":", this);
  m_File = new QLabel(this);
  m_File->setTextInteractionFlags(Qt::TextSelectableByMouse);
  auto* side = new QVBoxLayout;
  for (auto* b : {modify, m_Hex, defaults, load, store}) side->addWidget(b);
  side->addStretch();
  for (auto* b : {ok, cancel, help}) side->addWidget(b);
  auto* top = new QHBoxLayout;
  top->addWidget(m_List, 1);
  top->addLayout(side);
  auto* file = new QHBoxLayout;
  file->addWidget(fileLabel);
  file->addWidget(m_File, 1);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addLayout(file);

  connect(defaults, &QPushButton::clicked, this, &CNodeMapSettings::OnDefault);
  connect(load, &QPushButton::clicked, this, &CNodeMapSettings::OnLoad);
  connect(store, &QPushButton::clicked, this, &CNodeMapSettings::OnStore);
  connect(m_Hex, &QPushButton::clicked, this, &CNodeMapSettings::OnHex);
  connect(modify, &QPushButton::clicked, this, &CNodeMapSettings::OnModify);
  connect(m_List, &QTreeWidget::itemDoubleClicked, this, &CNodeMapSettings::OnModify);
  connect(help, &QPushButton::clicked, this, [] { ShowSettingsHelp("::/html/idd_nodemap.htm"); });
  connect(new QShortcut(QKeySequence(Qt::Key_F1), this), &QShortcut::activated, help, &QPushButton::click);
  connect(ok, &QPushButton::clicked, this, &CNodeMapSettings::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

  // The button names the display it switches to, not the present one: in hexadecimal display it
  // reads decimal.
  m_Hex->setText(ResText(g_Parameters.NodeMapHex == 1 ? ids::kDecimal : ids::kHexDecimal));
  // From here on the handlers work on this copy; the global map stays as it is until accept().
  m_Descriptions = g_GlobalNodeMap.Get();
  RefillList();
  ShowFileName();
  NameControlsByText(this);
  m_File->setAccessibleName(ResText(ids::kNodeMapFileLabel));
}

// ID 10 is shown as "0a" in hexadecimal, padded to two digits, and as "10" in decimal.
QString CNodeMapSettings::ItemId(int id) const {
  return g_Parameters.NodeMapHex == 1 ? QString("%1").arg(id, 2, 16, QChar('0')) : QString::number(id);
}

// Rebuilds all rows from the working copy. The current row is remembered as an index because
// clear() deletes the items; -1 stands for no current row.
void CNodeMapSettings::RefillList() {
  const int current = m_List->currentItem() ? m_List->indexOfTopLevelItem(m_List->currentItem()) : -1;
  m_List->clear();
  QList<QTreeWidgetItem*> items;
  for (int id = 0; id < kNodeCount; ++id)
    items << new QTreeWidgetItem(
        QStringList{ItemId(id), FromStoredText(vx::NodeDescriptionText(m_Descriptions[static_cast<std::size_t>(id)]))});
  m_List->addTopLevelItems(items);
  if (current >= 0) m_List->setCurrentItem(m_List->topLevelItem(current));
}

// Shows the bare file name; the tooltip holds the name as it is stored, which may be a full path.
void CNodeMapSettings::ShowFileName() {
  m_File->setText(PathText(FileNameComponent(vx::ParamText(g_Parameters.NodeMapFileName))));
  m_File->setToolTip(PathText(std::string(vx::ParamText(g_Parameters.NodeMapFileName))));
}

// Replaces just the working copy; the stored file name is left alone.
void CNodeMapSettings::OnDefault() {
  m_Descriptions = vx::DefaultNodeMap();
  RefillList();
}

// Any value other than 1 counts as decimal, so 0 turns into 1 and 1 into 0. The commit comes first
// because the button text and ItemId() read the setting back from g_Parameters.
void CNodeMapSettings::OnHex() {
  CommitSettings(SettingsGroup::NodeMap, [](S_PARAMETERS& p) { p.NodeMapHex = p.NodeMapHex == 1 ? 0 : 1; });
  m_Hex->setText(ResText(g_Parameters.NodeMapHex == 1 ? ids::kDecimal : ids::kHexDecimal));
  m_Hex->setAccessibleName(m_Hex->text());
  RefillList();
}

// An ID out of range or a text that ToStoredText refuses changes neither table nor list. Otherwise
// both are updated, so no refill is needed and the edited row becomes the current one.
void CNodeMapSettings::SetDescription(int id, const QString& text) {
  std::string bytes;
  if (id < 0 || id >= kNodeCount || !ToStoredText(text, bytes)) return;
  vx::SetNodeDescription(m_Descriptions[static_cast<std::size_t>(id)], bytes);
  if (QTreeWidgetItem* item = m_List->topLevelItem(id)) {
    item->setText(0, ItemId(id));
    item->setText(1, text);
    m_List->setCurrentItem(item);
  }
}

void CNodeMapSettings::OnModify() {
  QTreeWidgetItem* item = m_List->currentItem();
  if (item == nullptr) {
    ShowPlainMessage(this, QMessageBox::Information, ResText(ids::kInformationCaption), ResText(ids::kNoEntrySelected));
    return;
  }
  // The row index is the node ID, in either number display.
  const int id = m_List->indexOfTopLevelItem(item);
  NodeMapEdit editor(item->text(1), this);
  if (editor.exec() == QDialog::Accepted) SetDescription(id, editor.Text());
}

// Online the given name is used; otherwise it is ignored and the name comes from the simulation
// file. A name that does not start with "/" is appended to ProgramDir() with no separator put
// between.
QString CNodeMapSettings::OfferedName(const std::string& online) const {
  const std::string name =
      Online() ? online : SimulationNodeMapName(vx::ParamText(g_Parameters.SimulationFileName));
  // A kept full path is offered as it is.
  return PathText(!name.empty() && name.front() == '/' ? name : vx::ProgramDir() + name);
}

void CNodeMapSettings::OnLoad() {
  const QString path = ChooseFile(this, {false, QString(), OfferedName(std::string(vx::ParamText(g_Parameters.NodeMapFileName))),
                                         "qan", FileDialogFilterOf(ids::kNodeMapFilter)});
  if (path.isEmpty()) return;
  const std::string file = QFile::encodeName(path).toStdString();
  // This warning does not end the function. Whether the file name is kept depends on the result of
  // LoadNodeAliasFile alone.
  if (!QFileInfo(path).isReadable())
    ShowPlainMessage(this, QMessageBox::Warning, ResText(ids::kWarningCaption),
                     ResText(ids::kNodeMapNotRead).replace("%s", path));
  if (vx::LoadNodeAliasFile(file, m_Descriptions)) {
    CommitSettings(SettingsGroup::NodeMap,
                   [&file](S_PARAMETERS& p) { vx::SetParamText(p.NodeMapFileName, NodeMapNameToKeep(file)); });
    ShowFileName();
  }
  // Also done after a failed load: the loader works directly on m_Descriptions, and the list has
  // to show what the table holds now.
  RefillList();
}

// Writes the working copy, including edits not yet confirmed with OK. After a failed write the
// stored file name stays unchanged.
void CNodeMapSettings::OnStore() {
  const QString path =
      ChooseFile(this, {true, QString(), OfferedName("NewNodeMap.qan"), "qan", FileDialogFilterOf(ids::kNodeMapFilter)});
  if (path.isEmpty()) return;
  const std::string file = QFile::encodeName(path).toStdString();
  if (!vx::SaveNodeAliasFile(file, m_Descriptions)) {
    ShowPlainMessage(this, QMessageBox::Warning, ResText(ids::kWarningCaption),
                     ResText(ids::kNodeMapNotWritten).replace("%s", path));
    return;
  }
  // Outside online mode the offered name belongs to the simulation file, so NodeMapFileName is not
  // replaced by it.
  if (Online()) {
    CommitSettings(SettingsGroup::NodeMap,
                   [&file](S_PARAMETERS& p) { vx::SetParamText(p.NodeMapFileName, NodeMapNameToKeep(file)); });
  }
  ShowFileName();
}

// The global map is set in every mode. The active map follows online, and in simulation only if
// UseGlobalNodeMap is not 0; with 0 it keeps its present descriptions.
void CNodeMapSettings::accept() {
  g_GlobalNodeMap.Set(m_Descriptions);
  const uint32_t mode = g_Parameters.OperatingMode;
  if (mode == MODE_ONLINE || (mode == MODE_SIMULATION && g_Parameters.UseGlobalNodeMap != 0))
    g_NodeAlias.Set(m_Descriptions);
  QDialog::accept();
}

// False does not mean that nothing changed: a file name or number display committed while the
// dialog was open remains.
bool RunNodeMapSettings(QWidget* parent) {
  CNodeMapSettings dialog(parent);
  return dialog.exec() == QDialog::Accepted;
}

}  // namespace vx::ui
