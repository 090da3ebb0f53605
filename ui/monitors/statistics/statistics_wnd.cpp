/*
 * Runs the statistics window in its two roles, one window for the global table and one per node,
 * around a CStatView that does the counting work. The command table is turned into actions first,
 * and the menus, toolbar and keys then share them; most commands are passed straight to the view.
 * Display levels take a longer way: a level command only writes the settings block, and the change
 * comes back through OnSettingsChanged to the view. Host messages and run state changes trigger
 * refreshes and enable the snapshot buttons. Export asks for options, stores them, asks for a path
 * and writes from the stored options.
 */
#include "monitors/statistics/statistics_wnd.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFile>
#include <QGuiApplication>
#include <QMenuBar>
#include <QMessageBox>
#include <QVBoxLayout>
#include <array>

#include "common/common_status_bar.h"
#include "common/help_window.h"
#include "common/icons.h"
#include "common/monitor_factory.h"
#include "common/offscreen.h"
#include "common/placement_fit.h"
#include "common/plain_message_box.h"
#include "common/qt_host.h"
#include "common/res_text.h"
#include "common/status_indicators.h"
#include "common/status_pane_look.h"
#include "common/title_suffix.h"
#include "common/user_file.h"
#include "common/window_placements.h"
#include "core/host.h"
#include "core/parameters.h"
#include "core/run_state.h"
#include "core/string_table.h"
#include "monitors/common/central_column.h"
#include "monitors/common/monitor_command.h"
#include "monitors/common/my_toolbar_ctrl.h"
#include "monitors/common/settings_follow.h"
#include "monitors/statistics/stat_export.h"
#include "monitors/statistics/stat_export_dialogs.h"
#include "monitors/statistics/stat_texts.h"
#include "monitors/statistics/stat_view.h"
#include "network/stat_entry.h"
#include "settings/settings_texts.h"

// The window's pictures live in the UI library's resources.
static void InitStatisticsResources() { Q_INIT_RESOURCE(statistics_icons); }

namespace vx::ui {

namespace {

using namespace stat_ids;



// One slot per node number. QPointer goes null by itself when its window is destroyed, so a closed
// window leaves a free slot without any bookkeeping here.
std::array<QPointer<CStatisticsWnd>, 256>& NodeWindows() {
  static std::array<QPointer<CStatisticsWnd>, 256> windows;
  return windows;
}

// The id serves three purposes: key of the action maps, part of the object name, and string id of
// the tooltip (Close excepted).
struct Command {
  uint32_t id;
  uint32_t menuText;
  const char* icon;  // toolbar picture, null: menu only
  QKeySequence key;
  bool checkable;
};

// Every id passed to Action() needs a row here, since callers use the returned pointer unchecked.
// The level rows rely on four consecutive menu text ids starting at kMenuLevel0.
const Command kCommands[] = {
    {kCmdConnect, kMenuConnect, nullptr, QKeySequence(Qt::Key_F2), false},
    {kCmdHold, kMenuHold, "hold", QKeySequence(Qt::Key_F5), true},
    {kCmdExport, kMenuExport, "export", {}, false},
    {kCmdHelp, kMenuHelp, "help", QKeySequence(Qt::Key_F1), false},
    {kCmdClose, kMenuClose, nullptr, {}, false},
    {kCmdResetSelected, kMenuResetSelected, "reset_selected", QKeySequence(Qt::Key_F8), false},
    {kCmdResetAll, kMenuResetAll, "reset_all", QKeySequence(Qt::SHIFT | Qt::Key_F8), false},
    {kCmdResetAllStatistics, kMenuResetAllStatistics, "reset_all_statistics",
     QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F8), false},
    {kCmdResetSelectedAllNodes, kMenuResetSelectedAllNodes, "reset_selected_all_nodes", {}, false},
    {kCmdResetAllItemsAllNodes, kMenuResetAllItemsAllNodes, "reset_all_items_all_nodes", {}, false},
    {kCmdSnapshotSelected, kMenuSnapshotSelected, "snapshot_selected", QKeySequence(Qt::Key_F7), false},
    {kCmdSnapshotAll, kMenuSnapshotAll, "snapshot_all", QKeySequence(Qt::SHIFT | Qt::Key_F7), false},
    {kCmdLevel0, kMenuLevel0, "level0", QKeySequence(Qt::Key_F9), true},
    {kCmdLevel1, kMenuLevel0 + 1, "level1", QKeySequence(Qt::Key_F10), true},
    {kCmdLevel2, kMenuLevel0 + 2, "level2", QKeySequence(Qt::Key_F11), true},
    {kCmdLevel3, kMenuLevel0 + 3, "level3", QKeySequence(Qt::Key_F12), true},
};

// The index is the bit number in the level mask, so mask 5 (binary 0101) checks kCmdLevel0 and
// kCmdLevel2.
constexpr uint32_t kLevelCommands[4] = {kCmdLevel0, kCmdLevel1, kCmdLevel2, kCmdLevel3};

QIcon ToolBarIcon(const char* name) {
  return QIcon(QStringLiteral(":/statistics_icons/%1.svg").arg(QLatin1String(name)));
}

// The number is shown in decimal and in hex of at least two digits: node 18 ends in "18 (0x12)",
// node 5 in "5 (0x05)".
QString NodeTitle(int node) {
  std::string title = ResString(kNodeCaption);
  if (!TitleSuffix().empty()) title += " " + TitleSuffix();
  char buf[32];
  std::snprintf(buf, sizeof buf, "%u (0x%02x)", static_cast<unsigned>(node), static_cast<unsigned>(node));
  return QString::fromStdString(title + buf);
}

// Null when the host is of another type; the constructor then connects no host signals.
CQtHost* TheQtHost() { return dynamic_cast<CQtHost*>(&vx::Host()); }

}  // namespace

// A node outside 0 to 255 becomes -1, the global role, so node_ is a valid index whenever
// IsGlobal() is false. The order of the steps matters: actions before the menus and toolbar that
// look them up, and the view's initial update before the host signals and stored levels reach it.
CStatisticsWnd::CStatisticsWnd(int node, QWidget* parent)
    : QMainWindow(parent), node_(node >= 0 && node < 256 ? node : -1) {
  // Must come before BuildActions, which loads the icons. The function stands outside the
  // namespace because Q_INIT_RESOURCE cannot be used inside one.
  InitStatisticsResources();
  setObjectName(IsGlobal() ? QStringLiteral("globalStatisticsWnd") : QStringLiteral("nodeStatisticsWnd"));
  setWindowTitle(IsGlobal() ? QString::fromStdString(WithTitleSuffix(ResString(kGlobalCaption))) : NodeTitle(node_));
  setWindowIcon(ApplicationIcon());

  view_ = new CStatView(node_, this);
  BuildActions();
  BuildMenus();
  BuildToolBar();

  QVBoxLayout* column = ui::SetCentralColumn(*this);
  column->addWidget(view_, 1);
  auto* status = new CCommonStatusBar(column->parentWidget());
  column->addWidget(status);

  // setChecked does not emit triggered, so showing the view's state on the actions never runs the
  // level command again.
  connect(view_, &CStatView::levelMaskChanged, this, [this](uint32_t mask) {
    for (int bit = 0; bit < 4; ++bit) Action(kLevelCommands[bit])->setChecked((mask >> bit) & 1);
  });
  connect(view_, &CStatView::holdChanged, this, [this](bool held) { Action(kCmdHold)->setChecked(held); });
  // Matches the view's starting mask of 1, until the stored levels are applied further down.
  Action(kCmdLevel0)->setChecked(true);
  // Needed before the host connections below: the view ignores RequestUpdate until its initial
  // update is done.
  view_->OnInitialUpdate();

  UpdateSnapshotButtons();
  // The indicator number is ignored; UpdateSnapshotButtons reads the run state itself.
  connect(&CStatusIndicators::Instance(), &CStatusIndicators::indicatorRedrawn, this,
          [this](int) { UpdateSnapshotButtons(); });
  status->UpdatePanes(kAllPanes);

  if (CQtHost* host = TheQtHost()) {
    // The role decides which message counts. The other arguments are ignored, so a node message
    // refreshes every open node window, whatever its node.
    connect(host, &CQtHost::postArrived, this, [this](uint32_t message, uint32_t, qint64) {
      // While idle a refresh message means new rows (a record file's
      // statistics were read): every column again, the times included.
      if (message == (IsGlobal() ? WM_GLOBAL_STAT_UPDATE : WM_NODE_STAT_UPDATE))
        view_->RequestUpdate(g_ConnectState.load() == RUN_IDLE);
    });
    connect(host, &CQtHost::noticeArrived, this, [this](WindowNotice notice, int, int) {
      if (notice == WindowNotice::StatRequestUpdate) {
        view_->RequestUpdate(false);
        UpdateSnapshotButtons();
      }
    });
    connect(host, &CQtHost::runFinished, this, [this] { UpdateSnapshotButtons(); });
  }

  // The stored levels replace the view's starting mask. Only node windows place themselves here,
  // from the rectangle StorePlacement wrote.
  if (IsGlobal()) {
    SetDisplayLevels(g_Parameters.GlobalStatLevels);
  } else {
    PlaceWindow(this, g_WindowPlacements.NodeStat.at(static_cast<std::size_t>(node_)), QSize(760, 460));
    SetDisplayLevels(g_Parameters.NodeStatLevels[node_]);
  }
  // Covers changes made elsewhere as well as this window's own level commands, which rely on it to
  // reach the view.
  FollowSettings(this, {SettingsGroup::Statistics, SettingsGroup::Options}, [this] { OnSettingsChanged(); });
  view_->setFocus();
}

// Deleting a window directly, as CloseAllNodeStatisticsWnds does, sends no close event, so the
// placement is stored here too.
CStatisticsWnd::~CStatisticsWnd() { StorePlacement(); }

uint16_t CStatisticsWnd::StoredLevels(const S_PARAMETERS& p) const {
  return IsGlobal() ? p.GlobalStatLevels : p.NodeStatLevels[node_];
}

// Works on one snapshot of the block, so the tooltip switch and the levels belong together.
void CStatisticsWnd::OnSettingsChanged() {
  const S_PARAMETERS p = SettingsSnapshot();
  toolBar_->SetToolTipsOn(p.ToolTipsOn != 0);
  const uint16_t levels = StoredLevels(p);
  // The view keeps just the low four bits, so the comparison masks the stored value: 0x13 against
  // a mask of 3 counts as equal. Without the mask, such a value would rebuild the list on every
  // settings change.
  if ((levels & 0xF) != view_->LevelMask()) SetDisplayLevels(levels);
}

// Flips one bit and stores the result: mask 1 with bit 2 gives 5, and again gives 1. The view is
// not touched here; OnSettingsChanged finds the difference and applies it.
void CStatisticsWnd::OnLevel(int bit) {
  const auto levels = static_cast<uint16_t>(view_->LevelMask() ^ (1u << bit));
  CommitSettings(SettingsGroup::Statistics, [this, levels](S_PARAMETERS& p) {
    (IsGlobal() ? p.GlobalStatLevels : p.NodeStatLevels[node_]) = levels;
  });
}

// Has to run before BuildMenus and BuildToolBar, which fetch their actions from the map filled
// here.
void CStatisticsWnd::BuildActions() {
  for (const Command& c : kCommands) {
    auto* a = new QAction(ResText(c.menuText), this);
    a->setObjectName(QStringLiteral("cmd%1").arg(c.id));
    a->setToolTip(c.id == kCmdClose ? ResText(c.menuText) : ResText(c.id));
    a->setCheckable(c.checkable);
    if (c.icon) a->setIcon(ToolBarIcon(c.icon));
    if (!c.key.isEmpty()) ui::AddWindowKey(*this, c.key, *a);
    addAction(a);
    actions_[c.id] = a;
  }
  // The commands of all nodes belong to node windows, the command of all
  // statistics to the global window: disabled in the other role, whatever
  // route asks for them.
  Action(kCmdResetSelectedAllNodes)->setEnabled(!IsGlobal());
  Action(kCmdResetAllItemsAllNodes)->setEnabled(!IsGlobal());
  Action(kCmdResetAllStatistics)->setEnabled(IsGlobal());

  // Connects to triggered rather than toggled, so a command runs when it is invoked and not when
  // code updates its check mark.
  auto on = [this](uint32_t id, auto fn) { connect(Action(id), &QAction::triggered, this, fn); };
  on(kCmdConnect, [this] {
    emit CStatusIndicators::Instance().connectDisconnectRequested(this);
    raise();
  });
  on(kCmdHold, [this] { view_->OnHold(); });
  on(kCmdExport, [this] { OnExport(); });
  // The signal goes out in every case; the help window itself opens only when the application is
  // not offscreen.
  on(kCmdHelp, [this] {
    const QString topic = QString::fromLatin1(IsGlobal() ? kGlobalHelpTopic : kNodeHelpTopic);
    emit helpRequested(topic);
    if (!Offscreen()) ShowHelpTopic(topic);
  });
  on(kCmdClose, [this] { close(); });
  on(kCmdResetSelected, [this] { view_->OnResetSelected(); });
  on(kCmdResetAll, [this] { view_->OnResetAll(); });
  on(kCmdResetAllStatistics, [this] { view_->ResetAllNodes(); });
  on(kCmdResetSelectedAllNodes, [this] { view_->OnResetSelectedAllNodes(); });
  on(kCmdResetAllItemsAllNodes, [this] { view_->OnResetAllItemsAllNodes(); });
  on(kCmdSnapshotSelected, [this] { view_->OnSnapshotSelected(); });
  on(kCmdSnapshotAll, [this] { view_->OnSnapshotAll(); });
  for (int bit = 0; bit < 4; ++bit) on(kLevelCommands[bit], [this, bit] { OnLevel(bit); });

  // The snapshot buttons have actions of their own: only the buttons follow
  // the run state.
  for (uint32_t id : {kCmdSnapshotSelected, kCmdSnapshotAll}) {
    // The button forwards to the menu action, so both run the same handler. Disabling the button
    // leaves the menu entry and its key usable.
    QAction* menu = Action(id);
    auto* button = new QAction(menu->icon(), menu->text(), this);
    button->setToolTip(menu->toolTip());
    button->setObjectName(QStringLiteral("button%1").arg(id));
    connect(button, &QAction::triggered, menu, &QAction::trigger);
    toolBarActions_[id] = button;
  }
}

void CStatisticsWnd::BuildMenus() {
  QMenu* program = menuBar()->addMenu(ResText(kMenuProgram));
  program->addAction(Action(kCmdConnect));
  QMenu* statistics = menuBar()->addMenu(ResText(kMenuStatistics));
  statistics->addAction(Action(kCmdHold));
  statistics->addSeparator();
  statistics->addAction(Action(kCmdExport));
  statistics->addSeparator();
  statistics->addAction(Action(kCmdHelp));
  statistics->addSeparator();
  statistics->addAction(Action(kCmdClose));
  QMenu* reset = menuBar()->addMenu(ResText(kMenuReset));
  // Both roles list all five resets; the ones belonging to the other role show as disabled. The
  // toolbar leaves those out instead.
  for (uint32_t id : {kCmdResetSelected, kCmdResetAll, kCmdResetAllStatistics, kCmdResetSelectedAllNodes,
                      kCmdResetAllItemsAllNodes})
    reset->addAction(Action(id));
  QMenu* snapshot = menuBar()->addMenu(ResText(kMenuSnapshot));
  snapshot->addAction(Action(kCmdSnapshotSelected));
  snapshot->addAction(Action(kCmdSnapshotAll));
  QMenu* levels = menuBar()->addMenu(ResText(kMenuDisplayMode));
  for (uint32_t id : kLevelCommands) levels->addAction(Action(id));
}

void CStatisticsWnd::BuildToolBar() {
  toolBar_ = new CMyToolBarCtrl(ResText(kToolBarName), this);
  addToolBar(Qt::TopToolBarArea, toolBar_);
  // A 0 in this list stands for a separator, so no command may have the id 0.
  std::vector<uint32_t> order = {kCmdExport, 0, kCmdResetSelected, kCmdResetAll};
  if (IsGlobal()) {
    order.push_back(kCmdResetAllStatistics);
  } else {
    order.push_back(kCmdResetSelectedAllNodes);
    order.push_back(kCmdResetAllItemsAllNodes);
  }
  for (uint32_t id : {0u, kCmdHold, kCmdSnapshotSelected, kCmdSnapshotAll, 0u, kCmdLevel0, kCmdLevel1, kCmdLevel2,
                      kCmdLevel3, 0u, kCmdHelp})
    order.push_back(id);
  for (uint32_t id : order) {
    if (id == 0) toolBar_->addSeparator();
    else toolBar_->AddCommand(ToolBarAction(id));
  }
  toolBar_->SetToolTipsOn(g_Parameters.ToolTipsOn != 0);
}

// Null for an id that is not in kCommands.
QAction* CStatisticsWnd::Action(uint32_t command) const {
  const auto it = actions_.find(command);
  return it == actions_.end() ? nullptr : it->second;
}

// Prefers the separate button action, which exists only for the two snapshot commands; other ids
// fall back to the shared action.
QAction* CStatisticsWnd::ToolBarAction(uint32_t command) const {
  const auto it = toolBarActions_.find(command);
  return it == toolBarActions_.end() ? Action(command) : it->second;
}

// The setters only record what is wanted, and UpdateStatistics serves it: at once when idle,
// during a run at the next periodic refresh. The mask therefore has to be set before the update is
// asked for.
void CStatisticsWnd::SetDisplayLevels(uint16_t levels) {
  view_->SetLevelMask(levels);
  view_->RequestRebuild();
  view_->RequestForcedRedraw();
  if (g_ConnectState.load() == RUN_IDLE) view_->UpdateStatistics();
  // Reads the mask back from the view, so the check marks show the four bits it kept rather than
  // the raw argument.
  for (int bit = 0; bit < 4; ++bit) Action(kLevelCommands[bit])->setChecked((view_->LevelMask() >> bit) & 1);
}

uint16_t CStatisticsWnd::GetDisplayLevels() const { return static_cast<uint16_t>(view_->LevelMask()); }

// Only idle, online and simulation decide; in any other state the buttons keep what they had.
void CStatisticsWnd::UpdateSnapshotButtons() {
  const uint32_t state = g_ConnectState.load();
  bool enabled;
  if (state == RUN_IDLE) enabled = false;
  else if (state == RUN_ONLINE || state == RUN_SIMULATION) enabled = true;
  else return;
  for (uint32_t id : {kCmdSnapshotSelected, kCmdSnapshotAll}) ToolBarAction(id)->setEnabled(enabled);
}

void CStatisticsWnd::RequestRefresh(bool forced) { view_->RequestUpdate(forced); }

void CStatisticsWnd::StorePlacement() {
  // The levels are in the block already (a level command stores them): a
  // window that goes while a loaded parameter file is being shown leaves
  // the file's levels as they are. The global window's rectangle is kept by
  // the monitor registry.
  if (!IsGlobal() && !isMinimized() && !isMaximized()) {
    // Right and bottom are position plus size: a 760 by 460 window at (100, 50) is stored as 100,
    // 50, 860, 510. A minimized or maximized window is skipped, which keeps the last normal
    // rectangle.
    const QPoint at = pos();
    g_WindowPlacements.NodeStat.at(static_cast<std::size_t>(node_)) =
        PlacementRect{at.x(), at.y(), at.x() + width(), at.y() + height()};
  }
}

void CStatisticsWnd::closeEvent(QCloseEvent* event) {
  StorePlacement();
  QMainWindow::closeEvent(event);
}

// ---------------------------------------------------------------------------
// Export

void CStatisticsWnd::OnExport() {
  // The options are committed as soon as their dialog is accepted, so they stay stored even if the
  // file choice is then cancelled. ExportToFile reads them from the block, not from the dialog, so
  // the commit has to come first.
  if (IsGlobal()) {
    CGlobalStatisticsExport dialog(g_Parameters.GlobalStatExportLevels, this);
    if (dialog.exec() != QDialog::Accepted) return;
    CommitSettings(SettingsGroup::Statistics,
                   [levels = dialog.Levels()](S_PARAMETERS& p) { p.GlobalStatExportLevels = levels; });
  } else {
    CLocalStatisticsExport dialog(g_Parameters.NodeStatExportLevels, g_Parameters.NodeStatExportFormat, this);
    if (dialog.exec() != QDialog::Accepted) return;
    CommitSettings(SettingsGroup::Statistics, [levels = dialog.Levels(), format = dialog.Format()](S_PARAMETERS& p) {
      p.NodeStatExportLevels = levels;
      p.NodeStatExportFormat = static_cast<uint32_t>(format);
    });
  }
  FileChoice choice;
  choice.save = true;
  choice.defaultSuffix = QStringLiteral("txt");
  choice.filter = FileDialogFilterOf(kExportFilter);
  const QString path = ChooseFile(this, choice);
  if (path.isEmpty()) return;
  ExportToFile(path);
}

// The signal is emitted even offscreen, where no box can appear. owned selects whether the box has
// this window as its parent.
void CStatisticsWnd::ReportWriteFailure(bool owned) {
  const QString text = ResText(kWriteFailure);
  emit errorReported(text);
  if (Offscreen()) return;  // no one to answer a box
  ShowPlainMessage(owned ? this : nullptr, QMessageBox::Critical, ResText(kErrorCaption), text);
}

void CStatisticsWnd::ExportToFile(const QString& path) {
  // Opens one file, lets the callback write it and reports either failure. The QFile is local, so
  // it closes when the lambda returns, before the next file is opened.
  auto writeOne = [this](const QString& name, auto&& write) {
    QFile file;
    if (!OpenUserFile(file, name, FileAccess::ReadWriteNew)) {
      ReportWriteFailure(true);
      return;
    }
    if (!write(file)) ReportWriteFailure(false);
  };
  if (IsGlobal()) {
    const uint32_t levels = g_Parameters.GlobalStatExportLevels;
    writeOne(path, [&](QFile& f) { return ExportGlobalStatistics(f, g_StatGlobal, levels); });
    return;
  }
  const uint32_t levels = g_Parameters.NodeStatExportLevels;
  // Format 0 writes this window's node, 1 a separate file per present node, 2 and 3 a single file
  // from ExportLocalStatistics, which gets no node number. Any other value writes nothing.
  switch (g_Parameters.NodeStatExportFormat) {
    case 0:
      writeOne(path, [&](QFile& f) { return ExportGlobalStatistics(f, g_StatNode[node_], levels); });
      break;
    case 1:
      // Starts at 1, so node 0 gets no file here. A failure does not end the loop: each failing
      // file is reported and the remaining nodes are still written.
      for (int n = 1; n <= 255; ++n) {
        if (!NodePresentForExport(g_StatNode, n)) continue;
        writeOne(NodeExportFileName(path, n), [&](QFile& f) { return ExportGlobalStatistics(f, g_StatNode[n], levels); });
      }
      break;
    case 2:
    case 3: {
      const bool columns = g_Parameters.NodeStatExportFormat == 3;
      writeOne(path, [&](QFile& f) { return ExportLocalStatistics(f, levels, columns); });
      break;
    }
    default: break;
  }
}

// ---------------------------------------------------------------------------
// The windows

CStatisticsWnd* OpenNodeStatisticsWnd(int node) {
  // At most one window per node: an open one is restored from minimized and brought to the front,
  // otherwise a new one is made. Numbers outside 0 to 255 give null.
  if (node < 0 || node > 255) return nullptr;
  QPointer<CStatisticsWnd>& slot = NodeWindows()[static_cast<std::size_t>(node)];
  if (slot) {
    slot->showNormal();
    slot->raise();
    slot->activateWindow();
    return slot;
  }
  auto* wnd = new CStatisticsWnd(node);
  // Closing destroys the window, which clears its slot, so the next call for this node builds a
  // fresh one from the stored placement and levels.
  wnd->setAttribute(Qt::WA_DeleteOnClose);
  slot = wnd;
  wnd->show();
  return wnd;
}

// Null when the node is out of range or has no open window; callers must check.
CStatisticsWnd* NodeStatisticsWnd(int node) {
  return node >= 0 && node < 256 ? NodeWindows()[static_cast<std::size_t>(node)].data() : nullptr;
}

CStatView* NodeStatisticsView(int node) {
  CStatisticsWnd* wnd = NodeStatisticsWnd(node);
  return wnd ? wnd->View() : nullptr;
}

void CloseAllNodeStatisticsWnds() {
  // Deleting a null pointer does nothing, so empty slots need no test. Each destructor still
  // stores its window's placement.
  for (QPointer<CStatisticsWnd>& w : NodeWindows()) delete w.data();
}

void RegisterStatisticsWindows() {
  // The global window is made through the monitor factory and takes no slot in NodeWindows, so
  // CloseAllNodeStatisticsWnds does not touch it.
  RegisterMonitorFactory(MonitorKind::GlobalStatistics, [](CMonitorOwner*) -> QWidget* { return new CStatisticsWnd(-1); });
}

}  // namespace vx::ui
