/*
 * Builds the log window once and then keeps it in step with three sources: the update machine, the
 * settings block and the run state. The machine reads entries into the model on its ticks and
 * calls back through the LogUpdateHooks overrides for the pages, the scrolling and the toolbar. A
 * command that changes a display setting only commits it; OnSettingsChanged then compares the
 * block with shown_ and decides what to redraw. Loading, saving and printing test for idle again,
 * whatever the buttons show, because g_Log is shared with the running engine.
 */
#include "monitors/log/log_list_wnd.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QPrinter>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

#include "common/common_status_bar.h"
#include "common/help_window.h"
#include "common/offscreen.h"
#include "common/qt_host.h"
#include "common/res_text.h"
#include "common/status_pane_look.h"
#include "core/parameters.h"
#include "core/run_state.h"
#include "core/text_format.h"
#include "files/log_store.h"
#include "files/node_map.h"
#include "monitors/common/central_column.h"
#include "monitors/common/menu_keys.h"
#include "monitors/common/monitor_command.h"
#include "monitors/common/my_toolbar_ctrl.h"
#include "monitors/common/print_target.h"
#include "monitors/common/settings_follow.h"
#include "monitors/log/log_list_model.h"
#include "monitors/log/log_list_view.h"
#include "monitors/log/log_string_ids.h"
#include "settings/log_properties.h"
#include "settings/log_view_filter_properties.h"
#include "settings/settings_texts.h"

// Stands outside the namespaces because Q_INIT_RESOURCE declares an external function and does not
// work inside one.
static void InitLogWindowResources() {
  Q_INIT_RESOURCE(monitor_icons);
  Q_INIT_RESOURCE(log_icons);
}

namespace vx::ui {

namespace {

using ui::ResText;
using ui::Offscreen;
constexpr const char* kHelpTopic = "::/html/idw_log.htm";

}  // namespace

// The order matters: the model comes before the view and the machine that use it, the actions
// before the menus and toolbar that share them, and the combo and file name before the hooks that
// write to them.
CLogListWnd::CLogListWnd(QWidget* parent) : QMainWindow(parent) {
  InitLogWindowResources();
  setObjectName(QStringLiteral("LogWindow"));
  setWindowTitle(ResText(log_ids::kTitle));
  model_ = new CLogListModel(this);
  view_ = new CLogListView(model_, this);
  // The window passes itself as the hooks, so the machine must not tick once the widgets are going
  // away. It gets no Qt parent; the unique_ptr alone owns it.
  machine_ = std::make_unique<LogUpdateMachine>(g_Log, *model_, *this);
  // Each click on the column header steps to the next of three displays and wraps round: mode 0
  // gives 1, 1 gives 2, and 2 gives (2 + 1) % 3 = 0.
  connect(view_, &CLogListView::nodeIdColumnClicked, this,
          [this] { OnNodeIdMode((g_Parameters.LogIdDisplayMode + 1) % 3); });
  // The late form of the warning in SyncToTime: there the answer is known at once, here the target
  // was left with the model until its entry is read.
  connect(model_, &CLogListModel::syncItemNotVisible, this,
          [this] { Inform(log_ids::kSyncItemNotVisible, log_ids::kWarning); });

  BuildActions();
  BuildMenus();
  BuildToolBar();

  QVBoxLayout* column = ui::SetCentralColumn(*this);
  column->addWidget(BuildDialogBar());
  column->addWidget(view_, 1);
  statusBar_ = new ui::CCommonStatusBar(this);
  statusBar_->UpdatePanes(ui::kAllPanes);
  connect(statusBar_, &ui::CCommonStatusBar::connectDisconnectRequested, this,
          [this](QWidget*) { emit connectDisconnectRequested(); });
  column->addWidget(statusBar_);
  resize(800, 450);

  // The baseline must be taken before following the settings, or the first notice would be
  // compared with default values and refill the list for nothing.
  shown_ = {g_Parameters.LogIdDisplayMode, g_Parameters.LogViewFilter, g_Parameters.LogAutoScroll != 0,
            std::string(ParamText(g_Parameters.LogFileName)), g_NodeAlias.Get()};
  ui::FollowSettings(this, {ui::SettingsGroup::Log, ui::SettingsGroup::Options, ui::SettingsGroup::NodeMap},
                     [this] { OnSettingsChanged(); });

  UpdateToolbar();
  UpdatePageCombo();
  view_->setFocus();
  // Comes last because a tick may call any of the hooks, which use the actions, the combo and the
  // view.
  machine_->Start();
}

// Also needed when the window is deleted without being closed. No tick may reach the hooks while
// members and child widgets are being destroyed.
CLogListWnd::~CLogListWnd() { machine_->Stop(); }

void CLogListWnd::BuildActions() {
  using namespace log_ids;
  // Each row gives the command ID (also its tooltip text), the menu text, the icon, the key and a
  // flag. The flag is true for the commands whose checked state this window sets. A menu text of 0
  // leaves the text to be set after the loop.
  const ui::MonitorCommand cmds[] = {
      {kCmdConnect, kCmdConnect, nullptr, QKeySequence(Qt::Key_F2), false},
      {kCmdSave, kMenuSave, "save", {}, false},
      {kCmdLoad, kMenuLoad, "load", {}, false},
      {kCmdPrint, kMenuPrint, "print", {}, false},
      {kCmdClear, kMenuClear, nullptr, QKeySequence(Qt::Key_F6), false},
      {kCmdHelp, kMenuHelp, "help", {}, false},
      {kCmdClose, kMenuClose, nullptr, {}, false},
      {kCmdSettings, kMenuSettings, "settings", {}, true},
      {kCmdViewFilter, kMenuViewFilter, "view_filter", {}, true},
      {kCmdNewestVisible, kMenuNewestVisible, "newest_visible", {}, true},
      {kCmdSyncToApe, kMenuSyncToApe, "sync_to_log", {}, false},
      {kCmdNodeIdHex, 0, "node_hex", {}, true},
      {kCmdNodeIdDecimal, 0, "node_decimal", {}, true},
      {kCmdNodeIdAlias, 0, "node_alias", {}, true},
  };
  for (const ui::MonitorCommand& c : cmds) {
    QAction* a = ui::MakeCommandAction(*this, c);
    if (c.menuText) a->setText(ResText(c.menuText));
    const QString tip = ResText(c.id);
    a->setToolTip(tip);
    if (c.icon) {
      // Only the view filter's icon lies in the log window's own resource; the other icons come
      // from the set named for the monitors.
      const QString prefix = QLatin1String(c.icon) == QLatin1String("view_filter") ? QStringLiteral(":/log_icons/")
                                                                                   : QStringLiteral(":/monitor_icons/");
      a->setIcon(QIcon(prefix + QLatin1String(c.icon) + QStringLiteral(".svg")));
    }
    actions_[c.id] = a;
  }
  // The node-ID buttons have no tooltip; their names are for assistive users.
  actions_[kCmdNodeIdHex]->setText(ResText(kNodeIdHexName));
  actions_[kCmdNodeIdDecimal]->setText(ResText(kNodeIdDecimalName));
  actions_[kCmdNodeIdAlias]->setText(ResText(kNodeIdAliasName));
  // "Clear" has no handler: shown disabled, its key does nothing.
  actions_[kCmdClear]->setEnabled(false);

  // Listens to triggered, not toggled: setChecked in UpdateToolbar does not emit triggered, so
  // showing a state never runs its command. The ID must be in the table above, since actions_[id]
  // would insert a null action for an unknown one.
  auto on = [this](uint32_t id, auto fn) { connect(actions_[id], &QAction::triggered, this, fn); };
  on(kCmdConnect, [this] {
    emit connectDisconnectRequested();
    raise();
  });
  on(kCmdSave, [this] { OnSaveLog(); });
  on(kCmdLoad, [this] { OnLoadLog(); });
  on(kCmdPrint, [this] { OnPrintLog(); });
  ui::SetHelpKey(actions_[kCmdHelp]);
  // The signal goes out in either case; the help window itself is opened only when there is a
  // screen.
  on(kCmdHelp, [this] {
    emit helpRequested(QLatin1String(kHelpTopic));
    if (!Offscreen()) ui::ShowHelpTopic(QLatin1String(kHelpTopic));
  });
  on(kCmdClose, [this] { close(); });
  on(kCmdSettings, [this] { OnSettings(); });
  on(kCmdViewFilter, [this] { OnViewFilter(); });
  on(kCmdNewestVisible, [this] { OnNewestVisible(); });
  on(kCmdSyncToApe, [this] { emit syncToProtocolMonitorRequested(); });
  on(kCmdNodeIdHex, [this] { OnNodeIdMode(kLogIdHex); });
  on(kCmdNodeIdDecimal, [this] { OnNodeIdMode(kLogIdDecimal); });
  on(kCmdNodeIdAlias, [this] { OnNodeIdMode(kLogIdDescription); });
}

void CLogListWnd::BuildMenus() {
  using namespace log_ids;
  menuBar()->addMenu(ResText(kMenuProgram))->addAction(actions_[kCmdConnect]);
  QMenu* log = menuBar()->addMenu(ResText(kMenuLog));
  log->addAction(actions_[kCmdSave]);
  log->addAction(actions_[kCmdLoad]);
  log->addSeparator();
  log->addAction(actions_[kCmdPrint]);
  log->addSeparator();
  log->addAction(actions_[kCmdClear]);
  log->addSeparator();
  log->addAction(actions_[kCmdHelp]);
  log->addSeparator();
  log->addAction(actions_[kCmdClose]);
  QMenu* specials = menuBar()->addMenu(ResText(kMenuSpecials));
  specials->addAction(actions_[kCmdSettings]);
  specials->addAction(actions_[kCmdViewFilter]);
  specials->addAction(actions_[kCmdNewestVisible]);
  specials->addSeparator();
  specials->addAction(actions_[kCmdSyncToApe]);
  // The node-ID buttons' twins, for the keyboard.
  specials->addSeparator();
  for (uint32_t id : {kCmdNodeIdHex, kCmdNodeIdDecimal, kCmdNodeIdAlias}) specials->addAction(actions_[id]);
  ui::OpenFirstMenuByF10(*this);
}

void CLogListWnd::BuildToolBar() {
  using namespace log_ids;
  toolbar_ = new CMyToolBarCtrl(ResText(kToolBarName), this);
  addToolBar(Qt::TopToolBarArea, toolbar_);
  // 0 stands for a separator: eleven commands and five separators make the sixteen places.
  const uint32_t order[] = {kCmdLoad, kCmdSave, 0, kCmdPrint, 0, kCmdSettings, kCmdViewFilter, kCmdNewestVisible, 0,
                            kCmdSyncToApe, 0, kCmdNodeIdHex, kCmdNodeIdDecimal, kCmdNodeIdAlias, 0, kCmdHelp};
  static_assert(std::size(order) == 16);
  for (uint32_t id : order) {
    if (id == 0) {
      toolbar_->addSeparator();
      continue;
    }
    QAction* a = actions_[id];
    const bool nodeId = id == kCmdNodeIdHex || id == kCmdNodeIdDecimal || id == kCmdNodeIdAlias;
    if (nodeId) a->setToolTip(a->text());  // the button's name
    toolbar_->AddCommand(a);
    // widgetForAction finds a button only after the action is on the toolbar, so the filter is
    // installed after AddCommand.
    if (nodeId) toolbar_->widgetForAction(a)->installEventFilter(this);
  }
  toolbar_->SetToolTipsOn(g_Parameters.ToolTipsOn != 0);
}

QWidget* CLogListWnd::BuildDialogBar() {
  auto* bar = new QWidget(this);
  bar->setObjectName(QStringLiteral("LogDialogBar"));
  auto* lay = new QHBoxLayout(bar);
  lay->setContentsMargins(4, 2, 4, 2);
  pageCombo_ = new QComboBox(bar);
  pageCombo_->setObjectName(QStringLiteral("ctl1142"));
  pageCombo_->setAccessibleName(ResText(log_ids::kPageComboName));
  pageCombo_->setMinimumContentsLength(44);
  // The width follows the 44 characters set above and not the items, so pages added during a run
  // do not shift the file name beside it.
  pageCombo_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  fileName_ = new QLineEdit(bar);
  fileName_->setObjectName(QStringLiteral("ctl1143"));
  fileName_->setAccessibleName(ResText(log_ids::kFileNameEditName));
  fileName_->setReadOnly(true);
  ShowFileName(ui::FromStoredText(ParamText(g_Parameters.LogFileName)));
  lay->addWidget(pageCombo_);
  lay->addWidget(fileName_, 1);
  // activated reports only a choice made by the user. setCurrentIndex, called when the machine
  // changes the page, does not come back here as a request.
  connect(pageCombo_, &QComboBox::activated, this, &CLogListWnd::OnPageSelChange);
  return bar;
}

bool CLogListWnd::eventFilter(QObject* watched, QEvent* e) {
  // The node-ID buttons show no tooltip.
  if (e->type() == QEvent::ToolTip && qobject_cast<QToolButton*>(watched)) return true;
  return QMainWindow::eventFilter(watched, e);
}

// Uses find, so that asking for an unknown ID gives null and adds no entry to the map.
QAction* CLogListWnd::Action(uint32_t id) const {
  auto it = actions_.find(id);
  return it == actions_.end() ? nullptr : it->second;
}

// The signal is emitted before the box, because exec returns only when the user has answered. The
// caption also picks the icon: kInformation and kWarning have their own, and other captions, such
// as kError and kAppName, get the critical one.
void CLogListWnd::Inform(uint32_t textId, uint32_t captionId) {
  const QString text = ResText(textId), caption = ResText(captionId);
  emit informed(text, caption);
  if (Offscreen()) return;  // no one to answer a box
  QMessageBox box(captionId == log_ids::kInformation ? QMessageBox::Information
                  : captionId == log_ids::kWarning   ? QMessageBox::Warning
                                                     : QMessageBox::Critical,
                  caption, text, QMessageBox::Ok, this);
  // Without this, Qt guesses the format and could take a text containing tags for rich text.
  box.setTextFormat(Qt::PlainText);
  box.exec();
}

void CLogListWnd::ShowFileName(const QString& text) { fileName_->setText(text); }

bool CLogListWnd::Idle() const { return g_ConnectState.load() == RUN_IDLE; }

void CLogListWnd::closeEvent(QCloseEvent* e) {
  // Closing need not delete the window, so the ticks are ended here and not left to the
  // destructor.
  machine_->Stop();
  QMainWindow::closeEvent(e);
}

// ---------------------------------------------------------------------------
// Toolbar and pages

void CLogListWnd::UpdateToolbar() {
  using namespace log_ids;
  const uint32_t mode = g_Parameters.LogIdDisplayMode;
  actions_[kCmdNodeIdDecimal]->setChecked(mode == kLogIdDecimal);
  actions_[kCmdNodeIdHex]->setChecked(mode == kLogIdHex);
  actions_[kCmdNodeIdAlias]->setChecked(mode == kLogIdDescription);
  const bool idle = Idle();
  actions_[kCmdLoad]->setEnabled(idle);
  actions_[kCmdPrint]->setEnabled(idle);
  actions_[kCmdSettings]->setEnabled(idle);
  // Saving also needs an open store. The machine calls this hook when the connect state changes,
  // which moves these buttons at the start and end of a run.
  actions_[kCmdSave]->setEnabled(idle && g_Log.IsOpen());
  // During a run the engine's log is the one shown, so its name replaces that of a file loaded
  // earlier for viewing.
  if (!idle) ShowFileName(ui::FromStoredText(ParamText(g_Parameters.LogFileName)));
  actions_[kCmdNewestVisible]->setChecked(g_Parameters.LogAutoScroll != 0);
  // These two open dialogs and have no lasting state, but a click toggles a checkable action, so
  // the mark is taken off again.
  actions_[kCmdSettings]->setChecked(false);
  actions_[kCmdViewFilter]->setChecked(false);
}

QString CLogListWnd::PageText(uint64_t firstTime, uint64_t lastTime) {
  return QString::fromStdString(FormatTimeStamp(firstTime, true) + " - " + FormatTimeStamp(lastTime, true));
}

void CLogListWnd::UpdatePageCombo() {
  // A closed store (a load that failed, logging switched off) keeps the
  // pages shown.
  if (!g_Log.IsOpen()) return;
  const std::vector<S_LOG_PAGE> pages = g_Log.Pages();
  int n = static_cast<int>(pages.size());
  // While the combo is empty, a first page with time 0 counts as no page at all. Once the combo
  // has items the pages are updated even then.
  if (n > 0 && pages[0].FirstTime == 0 && pageCombo_->count() == 0) n = 0;
  const QSignalBlocker block(pageCombo_);
  while (pageCombo_->count() > n) pageCombo_->removeItem(pageCombo_->count() - 1);
  // Works in place instead of clearing and refilling. With 3 items and 5 pages, items 0 to 2 are
  // compared and items 3 and 4 added; with 2 pages the third item was already removed above.
  for (int i = 0; i < n; ++i) {
    const QString text = PageText(pages[static_cast<std::size_t>(i)].FirstTime, pages[static_cast<std::size_t>(i)].LastTime);
    if (i < pageCombo_->count()) {
      if (pageCombo_->itemText(i) != text) pageCombo_->setItemText(i, text);
    } else {
      pageCombo_->addItem(text);
    }
  }
  pageCombo_->setEnabled(n > 0);
  const int page = static_cast<int>(machine_->CurrentPage());
  // The machine's page may have no item yet, for instance when n was set to 0; the index then
  // stays as it is.
  if (page < pageCombo_->count()) pageCombo_->setCurrentIndex(page);
}

// Called by the machine's Restart. Leaving the combo empty also makes UpdatePageCombo test the
// first page's time again.
void CLogListWnd::ClearPageCombo() {
  const QSignalBlocker block(pageCombo_);
  pageCombo_->clear();
}

void CLogListWnd::OnPageSelChange(int index) {
  if (index < 0 || static_cast<uint32_t>(index) == machine_->CurrentPage()) return;
  // The machine may have stopped between two entries of the old page. Paused, it looks for a page
  // change before reading on, so no further entry of the old page is added.
  machine_->Suspend();
  machine_->ShowPage(static_cast<uint32_t>(index));
}

// With 4 pages the newest has index 3. After a switch the list is still to be filled, so the
// scroll below acts on the rows there now; the machine calls this hook again when it has caught up
// with the new page.
void CLogListWnd::ShowNewestPage() {
  if (!g_Parameters.LogAutoScroll) return;
  const int n = pageCombo_->count();
  if (n > 0 && machine_->CurrentPage() != static_cast<uint32_t>(n - 1)) {
    machine_->ShowPage(static_cast<uint32_t>(n - 1));
    const QSignalBlocker block(pageCombo_);
    pageCombo_->setCurrentIndex(n - 1);
  }
  view_->ScrollToLastRow();
}

// The notice carries the generation as an int, so the machine's is cast before comparing. Equal
// values mean it has already restarted; doing so again would empty the list and drop a pending
// sync target.
void CLogListWnd::OnLogReset(int generation) {
  // The machine may have seen the reopened log at a tick already.
  if (static_cast<int32_t>(machine_->Generation()) != generation) machine_->Restart();
  UpdateToolbar();
}

void CLogListWnd::OnSettingsChanged() {
  const S_PARAMETERS p = ui::SettingsSnapshot();
  const Shown now{p.LogIdDisplayMode, p.LogViewFilter, p.LogAutoScroll != 0, std::string(ParamText(p.LogFileName)),
                  g_NodeAlias.Get()};
  toolbar_->SetToolTipsOn(p.ToolTipsOn != 0);
  UpdateToolbar();
  // Compared with the last setting, not with the text shown, so an unrelated change while idle
  // leaves the name of a loaded file in place.
  if (now.fileName != shown_.fileName) ShowFileName(ui::FromStoredText(now.fileName));
  // Another filter shows other entries: the pause keeps the machine from
  // reading on with the old one until the refill.
  if (now.viewFilter != shown_.viewFilter) machine_->Suspend();
  // Changed aliases alter the rows only while node IDs are shown as descriptions; in the other two
  // modes the list is left alone.
  const bool aliases = now.idMode == kLogIdDescription && now.aliases != shown_.aliases;
  // Refill reads the current page again from its first entry and does not change the page.
  if (now.viewFilter != shown_.viewFilter || now.idMode != shown_.idMode || aliases) machine_->Refill();
  // Must be worked out before shown_ is overwritten. Only switching on jumps to the newest page;
  // switching off leaves the view where it is.
  const bool scrollOn = now.autoScroll && !shown_.autoScroll;
  shown_ = now;
  if (scrollOn) ShowNewestPage();
}

// ---------------------------------------------------------------------------
// Commands

void CLogListWnd::OnNewestVisible() {
  // Flips the value inside the commit, on the block it is given. The button's mark and the jump to
  // the newest page follow from OnSettingsChanged.
  ui::CommitSettings(ui::SettingsGroup::Log, [](S_PARAMETERS& p) { p.LogAutoScroll = p.LogAutoScroll ? 0 : 1; });
}

void CLogListWnd::OnNodeIdMode(uint32_t mode) {
  ui::CommitSettings(ui::SettingsGroup::Log, [mode](S_PARAMETERS& p) { p.LogIdDisplayMode = mode; });
}

void CLogListWnd::ApplyViewFilter(uint32_t filter) {
  // OK reads the list again even with the filter it had (the refresh does
  // so only for a change).
  if (filter == shown_.viewFilter) {
    machine_->Suspend();
    machine_->Refill();
    return;
  }
  // No refill here: the commit comes back through OnSettingsChanged, which sees the new filter,
  // pauses the machine and refills.
  ui::CommitSettings(ui::SettingsGroup::Log, [filter](S_PARAMETERS& p) { p.LogViewFilter = filter; });
}

void CLogListWnd::OnViewFilter() {
  if (const std::optional<uint32_t> filter = ui::EditLogViewFilter(this)) ApplyViewFilter(*filter);
  actions_[log_ids::kCmdViewFilter]->setChecked(false);
}

void CLogListWnd::OnSettings() {
  // Protocol recording blocks the settings too, which the button's enabled state does not show.
  // The click has already set the mark, so it is removed before leaving.
  if (g_bApeRecording.load() || !Idle()) {
    actions_[log_ids::kCmdSettings]->setChecked(false);
    return;
  }
  if (ui::EditLogSettings(this)) ShowFileName(ui::FromStoredText(ParamText(g_Parameters.LogFileName)));
  UpdateToolbar();
}

bool CLogListWnd::LoadLog(const QString& path) {
  if (!Idle()) return false;
  uint32_t count = 0;
  const QByteArray name = path.toLocal8Bit();
  // A failed attempt can still change the store's generation. The machine adopts it, because
  // otherwise its next tick would take this for a new log and restart with an empty list.
  if (!g_Log.Open(false, name.constData(), &count, true)) {
    // A file that cannot be opened or is no log leaves the open log, the
    // list, the file name and the pages as they were.
    machine_->AdoptGeneration();
    // The store may be closed after the failure, and Save must then be disabled.
    UpdateToolbar();
    return false;
  }
  // Only the display changes; LogFileName in the settings keeps the name of the log that runs use.
  ShowFileName(path);
  // The count must be stored before Restart, as the machine reads entries up to this number. With
  // the old count it could stop early or try entries the file does not have.
  g_LogItemCount.store(count);
  machine_->Restart();
  // Restart emptied the combo; this fills it at once from the new file.
  UpdatePageCombo();
  UpdateToolbar();
  return true;
}

void CLogListWnd::OnLoadLog() {
  if (!Idle()) {
    UpdateToolbar();
    return;
  }
  ui::FileChoice choice;
  choice.caption = ResText(log_ids::kMenuLoad);
  choice.defaultSuffix = QStringLiteral("qal");
  choice.filter = ui::FileDialogFilterOf(log_ids::kLogFilter);
  const QString path = ui::ChooseFile(this, choice);
  // An empty path means nothing was chosen. LoadLog tests for idle itself, since a run may have
  // started while the dialog was open.
  if (!path.isEmpty()) LoadLog(path);
  UpdateToolbar();
}

LogExportResult CLogListWnd::SaveLog(const QString& path) {
  // The export runs on the GUI thread and blocks it, so the notice has to be visible beforehand.
  // The count passed is that of the whole log, not of the page shown.
  QWidget* info = ui::ShowInfoWindowNow(this, ResText(log_ids::kPleaseWait));
  const uint32_t mode = g_Parameters.LogIdDisplayMode;
  const NodeMapTable aliases = g_NodeAlias.Get();
  const LogExportResult result =
      ExportLogText(g_Log, g_LogItemCount.load(), path.toLocal8Bit().toStdString(), mode, aliases);
  // Removed before a message box opens, so that the wait notice does not stay up beside an error.
  delete info;
  if (result == LogExportResult::NotCreated) Inform(log_ids::kExportNotCreated, log_ids::kError);
  if (result == LogExportResult::WriteError) Inform(log_ids::kExportWriteError, log_ids::kError);
  return result;
}

void CLogListWnd::OnSaveLog() {
  // The menu follows the toolbar's rule: while idle, with a log open.
  if (!Idle() || !g_Log.IsOpen()) {
    UpdateToolbar();
    return;
  }
  ui::FileChoice choice;
  choice.save = true;
  choice.caption = ResText(log_ids::kMenuSave);
  choice.defaultSuffix = QStringLiteral("txt");
  choice.filter = ui::FileDialogFilterOf(log_ids::kTextFilter);
  const QString path = ui::ChooseFile(this, choice);
  if (!path.isEmpty()) SaveLog(path);
}

bool CLogListWnd::PrintLog(QPrinter& printer, bool selection) {
  switch (view_->PrintRows(printer, selection)) {
    case CLogListView::PrintResult::Printed:
      return true;
    case CLogListView::PrintResult::NothingSelected:
      Inform(log_ids::kSelectRangeFirst, log_ids::kInformation);
      return false;
    case CLogListView::PrintResult::NoInit:
      Inform(log_ids::kPrinterNoInit, log_ids::kAppName);
      return false;
    case CLogListView::PrintResult::NoPage:
      Inform(log_ids::kPrinterNoPage, log_ids::kAppName);
      return false;
  }
  return false;
}

void CLogListWnd::OnPrintLog() {
  if (!Idle()) {
    UpdateToolbar();
    return;
  }
  QPrinter printer(QPrinter::HighResolution);
  // Without a printer the log goes to a PDF file.
  const ui::FileChoice choice =
      ui::PdfFileChoice(ResText(log_ids::kPrintToPdfCaption), ui::FileDialogFilterOf(log_ids::kPdfFilter));
  bool selection = false;
  // The selected row tells the dialog whether printing a selection can be offered; the user's
  // answer comes back in selection.
  if (!ui::ChoosePrintTarget(printer, this, choice, view_->FirstSelectedRow() >= 0, selection)) return;
  PrintLog(printer, selection);
}

// ---------------------------------------------------------------------------
// Synchronisation

std::optional<uint64_t> CLogListWnd::GetSelectedEntryTime() const { return view_->GetSelectedEntryTime(); }

// Ends in one of four ways: the entry is on another page, in the list, not read yet, or read but
// hidden. The first and third leave a target with the model and report Done before anything is
// selected.
LogSyncResult CLogListWnd::SyncToTime(uint64_t time) {
  const uint32_t count = g_LogItemCount.load();
  if (count == 0 || !g_Log.IsOpen()) return LogSyncResult::Nothing;
  const int64_t found = FindLogEntryAtTime(g_Log, count, time);
  if (found < 0) return LogSyncResult::Nothing;
  const auto d = static_cast<uint32_t>(found);
  // Integer division gives the page: if a page held 1000 entries, entry 2500 would be on page 2,
  // which starts at entry 2000.
  const uint32_t page = d / kLogPageEntries;
  if (page != machine_->CurrentPage()) {
    // Set before the page is shown, so the target is in place when its entry is read.
    model_->SetSyncTarget(d);
    machine_->Suspend();
    machine_->ShowPage(page);
    return LogSyncResult::Done;
  }
  if (view_->SelectByNumber(d)) return LogSyncResult::Done;
  if (machine_->NextEntry() <= d) {
    // Not read yet: selected when it arrives.
    model_->SetSyncTarget(d);
    return LogSyncResult::Done;
  }
  // The machine is already past this entry and the list has no row for it, so waiting would not
  // help.
  Inform(log_ids::kSyncItemNotVisible, log_ids::kWarning);
  return LogSyncResult::NotVisible;
}

LogSyncResult CLogListWnd::SyncToSelectedElement(std::optional<uint64_t> time) {
  // Tests whether there is a time, not its value: a time of 0 is still passed on to SyncToTime.
  if (!time) {
    Inform(log_ids::kSelectProtocolItem, log_ids::kInformation);
    return LogSyncResult::SelectFirst;
  }
  return SyncToTime(*time);
}

}  // namespace vx::ui
