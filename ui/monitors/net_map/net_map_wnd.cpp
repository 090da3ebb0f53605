/*
 * Shows the states of 256 nodes, or one chosen statistic of them, in a grid framed by menus, a
 * tool bar and a selection box. The refresh timer and the host's notices go through RequestUpdate,
 * which gathers bursts; UpdateNodes then copies the shared states and figures into the window, and
 * the grid asks back through callbacks for what to paint. Display mode and data selection are
 * committed to the settings first and take effect in OnSettingsChanged. The change marks and the
 * keep-changes switch belong to this window alone.
 */
#include "monitors/net_map/net_map_wnd.h"

#include <QAction>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QMenuBar>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "common/common_status_bar.h"
#include "common/help_window.h"
#include "common/icons.h"
#include "common/monitor_factory.h"
#include "common/monitor_owner.h"
#include "common/offscreen.h"
#include "common/qt_host.h"
#include "common/res_text.h"
#include "common/status_indicators.h"
#include "core/host.h"
#include "core/parameters.h"
#include "core/run_state.h"
#include "core/text_format.h"
#include "files/node_map.h"
#include "monitors/common/menu_keys.h"
#include "monitors/common/monitor_command.h"
#include "monitors/common/my_toolbar_ctrl.h"
#include "monitors/common/settings_follow.h"
#include "monitors/net_map/net_map_grid.h"
#include "monitors/net_map/net_map_texts.h"
#include "monitors/statistics/statistics_wnd.h"
#include "network/stat_entry.h"

// The window's pictures live in the UI library's resources.
static void InitNetMapResources() { Q_INIT_RESOURCE(net_map_icons); }

namespace vx::ui {

namespace {

constexpr int kCapMs = 200;        // at most five redraws a second from notices
constexpr int kRefreshMs = 1000;   // the periodic refresh
constexpr const char* kHelpTopic = "::/html/idw_netmap.htm";

// One command: its id gives the text, tool tip and object name, the rest its key, check mark and
// picture.
struct CommandSpec {
  uint32_t id;
  QKeySequence key;
  bool checkable;
  const char* icon;  // the toolbar picture; null: menu only
};
// Entry i describes actions_[i], so the two must have the same length and order. A new command
// also needs its connection in BuildActions and a place in the menus.
const std::array<CommandSpec, 11> kCommands = {{
    {kCmdHexadecimal, QKeySequence(Qt::CTRL | Qt::Key_H), true, "hexadecimal"},
    {kCmdDecimal, QKeySequence(Qt::CTRL | Qt::Key_D), true, "decimal"},
    {kCmdMapping, QKeySequence(Qt::CTRL | Qt::Key_M), true, "mapping"},
    {kCmdClearInactive, QKeySequence(Qt::Key_F4), false, "clear_inactive"},
    {kCmdResetErrors, QKeySequence(Qt::Key_F6), false, "reset_errors"},
    {kCmdAcknowledge, QKeySequence(Qt::Key_F8), false, "acknowledge"},
    {kCmdRefresh, QKeySequence(Qt::Key_F5), false, "refresh"},
    {kCmdKeepChanges, QKeySequence(Qt::SHIFT | Qt::Key_F8), true, "keep_changes"},
    {kCmdHelp, QKeySequence(Qt::Key_F1), false, "help"},
    {kCmdConnect, QKeySequence(Qt::Key_F2), false, nullptr},
    {kCmdClose, QKeySequence(), false, nullptr},
}};

// Menu texts mark the access key with an ampersand, which a tool tip would show as a character.
QString Plain(const QString& menuText) {
  QString s = menuText;
  return s.remove(QLatin1Char('&'));
}

bool Running() { return g_ConnectState.load() != RUN_IDLE; }

// Names come from the template table, which holds them once for all nodes; the length is bounded
// in case a name fills its array.
QString StatRowName(int row) {
  const S_STAT_ENTRY& e = g_StatNodeTemplate[row];
  return QString::fromLatin1(e.Name, static_cast<qsizetype>(strnlen(e.Name, sizeof e.Name)));
}

}  // namespace

CNetMapWnd::CNetMapWnd(CQtHost* host, QWidget* parent) : QMainWindow(parent) {
  // Must run before BuildActions loads the icons: pictures linked in from a static library are not
  // registered without this call.
  InitNetMapResources();
  setObjectName(QStringLiteral("netMapWnd"));
  setWindowTitle(ResText(kIdNetMapCaption));
  // A stored mode above 2 counts as decimal, as it does in OnSettingsChanged.
  displayMode_ = g_Parameters.NetMapDisplayMode <= 2 ? g_Parameters.NetMapDisplayMode : 0;

  CNetMapGrid::Source source;
  source.color = [this](int i) { return CellColor(i); };
  source.text = [this](int i) { return CellText(i); };
  source.quickInfo = [this](int i) { return QuickInfo(i); };
  source.descriptions = [this] { return displayMode_ == 2; };
  // Created without a parent; it gets one when the layout below takes it in.
  grid_ = new CNetMapGrid(std::move(source));
  grid_->setAccessibleName(ResText(kIdNetMapCaption));
  connect(grid_, &CNetMapGrid::cellActivated, this, &CNetMapWnd::OnCellActivated);

  // The actions come first because the menus and the tool bar pick them up through Action(). The
  // dialog bar must exist before UpdateCommandStates and UpdateNodes run, as both use its fields.
  BuildActions();
  BuildMenus();
  BuildToolBar();
  auto* central = new QWidget(this);
  auto* layout = new QVBoxLayout(central);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(BuildDialogBar());
  layout->addWidget(grid_, 1);
  layout->addWidget(new CCommonStatusBar(central));
  setCentralWidget(central);

  capTimer_.setSingleShot(true);
  capTimer_.setInterval(kCapMs);
  // Redraws only if a request came in while the timer was running; otherwise the timer simply
  // ends.
  connect(&capTimer_, &QTimer::timeout, this, [this] {
    if (updatePending_) UpdateNodes();
  });
  refreshTimer_.setInterval(kRefreshMs);
  // The periodic refresh takes the same way as the notices, so it is gathered with them.
  connect(&refreshTimer_, &QTimer::timeout, this, &CNetMapWnd::RequestUpdate);
  refreshTimer_.start();

  // Without a host no notices arrive and the map lives on its timer alone. Passing this window as
  // context ends the connections when it is destroyed.
  if (host) {
    connect(host, &CQtHost::postArrived, this, [this](uint32_t message, uint32_t, qint64) {
      if (message == WM_NETMAP_UPDATE) RequestUpdate();
    });
    connect(host, &CQtHost::noticeArrived, this, [this](WindowNotice notice, int, int) {
      if (notice == WindowNotice::NetMapUpdateNodes) RequestUpdate();
      else if (notice == WindowNotice::NetMapClearInactive) OnClearInactive();
    });
  }
  connect(this, &CNetMapWnd::nodeStatisticsRequested, this, [](int node) { OpenNodeStatisticsWnd(node); });
  connect(this, &CNetMapWnd::connectDisconnectRequested, this,
          [this] { emit CStatusIndicators::Instance().connectDisconnectRequested(this); });

  // Records what is shown before the settings are followed, so that the first notification acts
  // only on real differences.
  dataSelShown_ = EffectiveDataSel(g_Parameters.NetMapDataSel);
  aliasesShown_ = g_NodeAlias.Get();
  FollowSettings(this, {SettingsGroup::NetMap, SettingsGroup::Options, SettingsGroup::NodeMap},
                 [this] { OnSettingsChanged(); });

  UpdateCommandStates();
  UpdateNodes();
  grid_->setFocus();
}

// The node statistics windows do not outlive the map.
CNetMapWnd::~CNetMapWnd() { CloseAllNodeStatisticsWnds(); }

// Returns null for an id that is not in kCommands. The callers in this window use the result
// unchecked, so each id they pass must have an entry there.
QAction* CNetMapWnd::Action(uint32_t command) const {
  for (std::size_t i = 0; i < kCommands.size(); ++i)
    if (kCommands[i].id == command) return actions_[i];
  return nullptr;
}

void CNetMapWnd::BuildActions() {
  for (std::size_t i = 0; i < kCommands.size(); ++i) {
    const CommandSpec& c = kCommands[i];
    auto* a = new QAction(ResText(c.id), this);
    a->setToolTip(Plain(ResText(c.id)));
    a->setObjectName(QStringLiteral("cmd%1").arg(c.id));
    a->setCheckable(c.checkable);
    if (c.icon) a->setIcon(QIcon(QStringLiteral(":/net_map_icons/%1.svg").arg(QLatin1String(c.icon))));
    // Close has an empty key sequence and gets no window key.
    if (!c.key.isEmpty()) ui::AddWindowKey(*this, c.key, *a);
    actions_[i] = a;
  }
  connect(Action(kCmdHexadecimal), &QAction::triggered, this, [this] { SetDisplayMode(1); });
  connect(Action(kCmdDecimal), &QAction::triggered, this, [this] { SetDisplayMode(0); });
  connect(Action(kCmdMapping), &QAction::triggered, this, [this] { SetDisplayMode(2); });
  connect(Action(kCmdClearInactive), &QAction::triggered, this, &CNetMapWnd::OnClearInactive);
  connect(Action(kCmdResetErrors), &QAction::triggered, this, &CNetMapWnd::OnResetErrors);
  connect(Action(kCmdAcknowledge), &QAction::triggered, this, &CNetMapWnd::OnAcknowledgeChanges);
  connect(Action(kCmdRefresh), &QAction::triggered, this, &CNetMapWnd::UpdateNodes);
  connect(Action(kCmdKeepChanges), &QAction::triggered, this, &CNetMapWnd::OnKeepChanges);
  connect(Action(kCmdHelp), &QAction::triggered, this, [this] {
    emit helpRequested(QLatin1String(kHelpTopic));
    // Without a visible screen the signal is still sent, only the help window is left out.
    if (!Offscreen()) ShowHelpTopic(QLatin1String(kHelpTopic));
  });
  connect(Action(kCmdConnect), &QAction::triggered, this, [this] {
    // Directly connected handlers run inside the emit, so the window is brought to the front after
    // they are done.
    emit connectDisconnectRequested();
    raise();
    activateWindow();
  });
  connect(Action(kCmdClose), &QAction::triggered, this, &QWidget::close);
}

void CNetMapWnd::BuildMenus() {
  menuBar()->addMenu(ResText(kIdMenuProgram))->addAction(Action(kCmdConnect));
  QMenu* netMap = menuBar()->addMenu(ResText(kIdMenuNetMap));
  netMap->addAction(Action(kCmdRefresh));
  netMap->addSeparator();
  netMap->addAction(Action(kCmdHelp));
  netMap->addSeparator();
  netMap->addAction(Action(kCmdClose));
  QMenu* display = menuBar()->addMenu(ResText(kIdMenuDisplay));
  for (uint32_t id : {kCmdHexadecimal, kCmdDecimal, kCmdMapping}) display->addAction(Action(id));
  QMenu* nodes = menuBar()->addMenu(ResText(kIdMenuNodes));
  for (uint32_t id : {kCmdClearInactive, kCmdResetErrors, kCmdAcknowledge, kCmdKeepChanges})
    nodes->addAction(Action(id));
  OpenFirstMenuByF10(*this);
}

void CNetMapWnd::BuildToolBar() {
  toolBar_ = new CMyToolBarCtrl(ResText(kIdNetMapToolBar), this);
  toolBar_->setObjectName(QStringLiteral("netMapToolBar"));
  addToolBar(Qt::TopToolBarArea, toolBar_);
  // A 0 stands for a separator. It is written 0u so that all elements of the list have the same
  // type.
  for (uint32_t id : {kCmdHexadecimal, kCmdDecimal, kCmdMapping, 0u, kCmdClearInactive, kCmdResetErrors,
                      kCmdAcknowledge, kCmdRefresh, kCmdKeepChanges, 0u, kCmdHelp}) {
    if (id == 0) toolBar_->addSeparator();
    else toolBar_->AddCommand(Action(id));
  }
  toolBar_->SetToolTipsOn(g_Parameters.ToolTipsOn != 0);
}

QWidget* CNetMapWnd::BuildDialogBar() {
  auto* bar = new QWidget;
  bar->setObjectName(QStringLiteral("netMapDialogBar"));
  auto* row = new QHBoxLayout(bar);
  row->setContentsMargins(6, 4, 6, 4);
  auto* label = new QLabel(ResText(kIdVisualizedData), bar);
  dataSel_ = new QComboBox(bar);
  dataSel_->setObjectName(QStringLiteral("ctl1231"));
  dataSel_->setAccessibleName(ResText(kIdVisualizedData));
  label->setBuddy(dataSel_);
  dataSel_->addItem(ResText(kIdNetstateOfNode));
  // Row r gets index r + 1 because index 0 is the node states; the index is thus the same number
  // as NetMapDataSel.
  for (int r = 0; r < kNodeStatRows; ++r) dataSel_->addItem(StatRowName(r));
  dataSel_->setMaxVisibleItems(20);
  // The list shows the long row names; the box itself leaves room for "Maximum".
  dataSel_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  dataSel_->setMinimumContentsLength(16);
  dataSel_->setCurrentIndex(EffectiveDataSel(g_Parameters.NetMapDataSel));
  maximumLabel_ = new QLabel(ResText(kIdMaximum), bar);
  maximum_ = new QLineEdit(bar);
  maximum_->setObjectName(QStringLiteral("ctl1232"));
  maximum_->setAccessibleName(ResText(kIdMaximum));
  maximum_->setReadOnly(true);
  maximumLabel_->setBuddy(maximum_);
  row->addWidget(label);
  row->addWidget(dataSel_, 1);
  row->addWidget(maximumLabel_);
  row->addWidget(maximum_);
  // The activated signal comes only from a choice by the user, so setting the index in code does
  // not write the settings again.
  connect(dataSel_, &QComboBox::activated, this, &CNetMapWnd::OnVisualizedDataSelChange);
  return bar;
}

// Brings the controls in line with the window's values. The commands that work on node states,
// including the refresh, are enabled only while states are shown, and the maximum appears only
// with a statistic. The check marks are set from displayMode_, which makes the three display
// commands one choice although no action group joins them.
void CNetMapWnd::UpdateCommandStates() {
  const bool states = EffectiveDataSel(g_Parameters.NetMapDataSel) == 0;
  for (uint32_t id : {kCmdClearInactive, kCmdResetErrors, kCmdAcknowledge, kCmdKeepChanges, kCmdRefresh})
    Action(id)->setEnabled(states);
  Action(kCmdHexadecimal)->setChecked(displayMode_ == 1);
  Action(kCmdDecimal)->setChecked(displayMode_ == 0);
  Action(kCmdMapping)->setChecked(displayMode_ == 2);
  Action(kCmdKeepChanges)->setChecked(keepChanges_);
  maximumLabel_->setVisible(!states);
  maximum_->setVisible(!states);
}

// The first request redraws at once and starts the timer; later ones only leave their mark.
// Requests at 0, 50 and 120 ms thus give one redraw at 0 and one at about 200 ms.
void CNetMapWnd::RequestUpdate() {
  updatePending_ = true;
  if (!capTimer_.isActive()) {
    UpdateNodes();
    capTimer_.start();  // further asks wait for it
  }
}

// Takes fresh copies of the shared data and then refreshes everything drawn from them. The copies
// keep a repaint consistent, since all cells are coloured from the same moment.
void CNetMapWnd::UpdateNodes() {
  updatePending_ = false;
  states_ = NodeStatesSnapshot();
  figures_ = NodeFiguresSnapshot();
  // Done while a statistic is shown as well, so states and change marks are up to date when the
  // user returns to the node states.
  for (int i = 0; i < kNetMapCells; ++i)
    ApplyNodeState(cells_[static_cast<std::size_t>(i)], i, states_[static_cast<std::size_t>(i)].State);
  const int sel = EffectiveDataSel(g_Parameters.NetMapDataSel);
  if (sel != 0) {
    // Selection 0 has no row, hence the test above; selection 1 reads the maximum of row 0.
    const auto max = static_cast<int64_t>(figures_.rowMax.at(static_cast<std::size_t>(sel - 1)));
    ShowMaximum(QString::fromStdString(FormatStatValue(g_StatNodeTemplate[sel - 1].Format, max)));
  }
  grid_->update();
  // The grid is painted later from the event loop, but an open pop-up gets its new text now, so
  // the copies must already be in place.
  grid_->RefreshQuickInfo();
}

void CNetMapWnd::ShowMaximum(const QString& text) {
  // The edit is as wide as its value; should the window be narrower, the
  // value shows from its first character.
  const int frame = maximum_->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, maximum_);
  const QMargins margins = maximum_->textMargins();
  // The sum is text, both frames, both margins and 8 spare pixels: a text of 60 pixels with a
  // frame of 2 and no margins needs 72.
  maximum_->setMinimumWidth(maximum_->fontMetrics().horizontalAdvance(text) + 2 * frame + margins.left() +
                            margins.right() + 8);
  maximum_->setText(text);
  maximum_->setCursorPosition(0);
}

QColor CNetMapWnd::CellColor(int i) const {
  const auto n = static_cast<std::size_t>(i);
  NetMapLook look;
  look.running = Running();
  look.keepChanges = keepChanges_;
  look.error = states_[n].Error != 0;
  look.dataSel = EffectiveDataSel(g_Parameters.NetMapDataSel);
  // Read only for a real selection, because with 0 the column would be -1 and wrap to a huge
  // index.
  if (look.dataSel != 0) look.percent = figures_.percent[n][static_cast<std::size_t>(look.dataSel - 1)];
  return NetMapCellColor(cells_[n], look);
}

QString CNetMapWnd::CellText(int i) const {
  const NetMapCell& cell = cells_.at(static_cast<std::size_t>(i));
  QString description;
  // An empty cell holds 300, which must not be used as an index into the table of node
  // descriptions.
  if (displayMode_ == 2 && cell.node <= 255) {
    description = g_NodeAlias.With([&](const NodeMapTable& t) {
      const std::string_view d = NodeDescriptionText(t[cell.node]);
      // The view points into the table, so the text is copied while With still gives access to it.
      return QString::fromLatin1(d.data(), static_cast<qsizetype>(d.size()));
    });
  }
  return NetMapCellText(cell, displayMode_, description);
}

QString CNetMapWnd::QuickInfo(int i) const {
  const NetMapCell& cell = cells_.at(static_cast<std::size_t>(i));
  // Keeps the number of an empty cell from indexing states_.
  if (cell.node > 255) return {};
  return NetMapQuickInfo(cell.node, states_[cell.node], figures_, EffectiveDataSel(g_Parameters.NetMapDataSel));
}

// Empties the cells of nodes that are out and have no error; a node with an error stays visible.
// The ID comes back with the next published state 2 or 3, when ApplyNodeState sets it again.
void CNetMapWnd::OnClearInactive() {
  for (std::size_t i = 0; i < cells_.size(); ++i)
    if (cells_[i].state == 0 && states_[i].Error == 0) cells_[i].node = kNoNodeShown;
  grid_->update();
}

void CNetMapWnd::OnResetErrors() {
  if (Running()) {
    g_bResetNodeErrors.store(1);  // the data fetch thread clears them with its next block
    return;
  }
  // While idle the window clears the flags in a copy and publishes the whole table. During a run
  // this could overwrite states published in between, which is why that case only leaves a
  // request.
  NodeTable table = NodeStatesSnapshot();
  for (S_NODE_STATE& s : table) s.Error = 0;
  PublishNodeStates(table);
  UpdateNodes();
}

// Removes the marks but keeps the states, so a cell is marked again only at its next change of
// state.
void CNetMapWnd::OnAcknowledgeChanges() {
  for (NetMapCell& c : cells_) c.changed = false;
  grid_->update();
}

void CNetMapWnd::OnKeepChanges() {
  keepChanges_ = !keepChanges_;
  // Cells are marked even while the switch is off. Clearing them here lets the display start with
  // changes from now on and not with old ones.
  for (NetMapCell& c : cells_) c.changed = false;
  UpdateCommandStates();
  grid_->update();
}

// Only commits the value; displayMode_, the check marks and the grid follow in OnSettingsChanged.
void CNetMapWnd::SetDisplayMode(uint32_t mode) {
  CommitSettings(SettingsGroup::NetMap, [mode](S_PARAMETERS& p) { p.NetMapDisplayMode = mode; });
}

void CNetMapWnd::OnVisualizedDataSelChange(int selection) {
  // A combo box without a selection reports -1, which is stored as the node states.
  const int sel = selection < 0 || selection > kNetMapRowSelections ? 0 : selection;
  CommitSettings(SettingsGroup::NetMap, [sel](S_PARAMETERS& p) { p.NetMapDataSel = static_cast<uint16_t>(sel); });
}

void CNetMapWnd::OnSettingsChanged() {
  const S_PARAMETERS p = SettingsSnapshot();
  toolBar_->SetToolTipsOn(p.ToolTipsOn != 0);
  const uint32_t mode = p.NetMapDisplayMode <= 2 ? p.NetMapDisplayMode : 0;
  // Other descriptions show in the mapping mode when the node map changed.
  NodeMapTable aliases = g_NodeAlias.Get();
  // A changed node map matters only in the description mode. The new table is kept in any case, so
  // the next comparison is with the latest one.
  const bool redraw = mode != displayMode_ || (mode == 2 && aliases != aliasesShown_);
  displayMode_ = mode;
  aliasesShown_ = std::move(aliases);
  const int sel = EffectiveDataSel(p.NetMapDataSel);
  if (dataSel_->currentIndex() != sel) {
    // The box follows the settings here, so its signals are held back while the index is set.
    const QSignalBlocker block(dataSel_);
    dataSel_->setCurrentIndex(sel);
  }
  // UpdateNodes repaints the grid and refreshes the pop-up itself, so a plain redraw is needed
  // only when the selection stayed the same.
  if (sel != dataSelShown_) {
    dataSelShown_ = sel;
    // While idle nobody else computes the percentages: once now (outside
    // ParamsMutex, which it takes itself).
    if (!Running()) UpdateNodePercentages();
    UpdateNodes();
  } else if (redraw) {
    grid_->update();
    grid_->RefreshQuickInfo();
  }
  // Comes last because the check marks depend on the displayMode_ set above.
  UpdateCommandStates();
}

void CNetMapWnd::OnCellActivated(int cell) {
  const uint16_t node = cells_.at(static_cast<std::size_t>(cell)).node;
  // An empty cell holds 300 and opens nothing. The node is taken from the cell's content and not
  // from its position.
  if (node <= 255) emit nodeStatisticsRequested(node);
}

// Makes the window available under its monitor kind; it must run before such a window is asked
// for. An owner is optional, and the window gets no parent here.
void RegisterNetMapWindow() {
  RegisterMonitorFactory(MonitorKind::NetMap, [](CMonitorOwner* owner) -> QWidget* {
    return new CNetMapWnd(owner ? owner->Host() : nullptr);
  });
}

}  // namespace vx::ui
