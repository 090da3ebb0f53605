/*
 * Runs the fingerprint window, which is either in list mode or, while creating_ is set, in
 * creating mode with a progress bar. Create starts the engine, the timer and the host's notices
 * poll its progress, and at 100 percent the finished list moves into the model; Load and Compare
 * fill the same model from files. One table of commands feeds the menus, the tool bar and the
 * keys, and UpdateToolbar() derives their state anew from creating_, the engine and the settings.
 * The engine is shared and may be absent, so its state is asked for at each use.
 */
#include "monitors/fingerprint/fingerprint_wnd.h"

#include <QAction>
#include <QCloseEvent>
#include <QEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QMenuBar>
#include <QMessageBox>
#include <QProgressBar>
#include <QScrollBar>
#include <QVBoxLayout>
#include <algorithm>

#include "common/common_status_bar.h"
#include "common/help_window.h"
#include "common/monitor_factory.h"
#include "common/monitor_owner.h"
#include "common/qt_host.h"
#include "common/res_text.h"
#include "common/status_indicators.h"
#include "common/status_pane_look.h"
#include "common/title_suffix.h"
#include "core/host.h"
#include "core/parameters.h"
#include "core/run_state.h"
#include "core/string_table.h"
#include "monitors/common/menu_keys.h"
#include "monitors/common/monitor_command.h"
#include "monitors/common/my_toolbar_ctrl.h"
#include "monitors/common/settings_follow.h"
#include "monitors/fingerprint/fingerprint_dialogs.h"
#include "monitors/fingerprint/fingerprint_ids.h"
#include "monitors/fingerprint/fingerprint_print.h"
#include "monitors/fingerprint/fingerprint_view.h"
#include "settings/settings_texts.h"

// The window's icons live in the UI library's resources.
static void InitFingerPrintResources() {
  // Q_INIT_RESOURCE declares a function of the global namespace and cannot be used inside another
  // one, so this helper stands before vx::ui opens.
  Q_INIT_RESOURCE(monitor_icons);
  Q_INIT_RESOURCE(fingerprint_icons);
}

namespace vx::ui {

namespace {

using ui::ResText;

constexpr int kTimerMs = 100;
constexpr int kMaxWidth = 642;            // the list's columns and the frame
constexpr int kMaxWidthWithScroll = 659;  // ... and the vertical scroll bar

CFingerPrint* Engine() { return GetFingerPrint(); }

// The id has three uses: it is the key in actions_, part of the action's object name and the
// string ID of the tooltip text.
struct Command {
  uint32_t id;
  uint32_t menuText;
  const char* icon;  // ":/..." path
  bool checkable;
};

// Menus, tool bar and keys fetch their actions by id, so a command used there needs an entry here;
// otherwise they would get a null action.
const Command kCommands[] = {
    {fp_ids::kCmdConnect, fp_ids::kMenuConnect, nullptr, false},
    {fp_ids::kCmdCreate, fp_ids::kMenuCreate, ":/fingerprint_icons/create.svg", false},
    {fp_ids::kCmdLoad, fp_ids::kMenuLoad, ":/monitor_icons/load.svg", false},
    {fp_ids::kCmdSave, fp_ids::kMenuSave, ":/monitor_icons/save.svg", false},
    {fp_ids::kCmdCompare, fp_ids::kMenuCompare, ":/fingerprint_icons/compare.svg", false},
    {fp_ids::kCmdPrint, fp_ids::kMenuPrint, ":/monitor_icons/print.svg", false},
    {fp_ids::kCmdInfo, fp_ids::kMenuInfo, ":/fingerprint_icons/info.svg", false},
    {fp_ids::kCmdHelp, fp_ids::kMenuHelp, ":/monitor_icons/help.svg", false},
    {fp_ids::kCmdCancel, fp_ids::kMenuCancel, ":/fingerprint_icons/cancel.svg", false},
    {fp_ids::kCmdNodeIdHex, fp_ids::kMenuHex, ":/monitor_icons/node_hex.svg", true},
    {fp_ids::kCmdNodeIdDecimal, fp_ids::kMenuDecimal, ":/monitor_icons/node_decimal.svg", true},
    {fp_ids::kCmdNodeIdAlias, fp_ids::kMenuAlias, ":/monitor_icons/node_alias.svg", true},
};

QString WithoutMnemonic(QString text) { return text.remove(QLatin1Char('&')); }

// Swallows the tooltip of a button whose command has no tooltip text (its
// accessible name still names it).
class NoToolTip : public QObject {
 public:
  using QObject::QObject;
  // True stops the event before the button sees it; events of other types pass on as usual.
  bool eventFilter(QObject* watched, QEvent* e) override {
    return e->type() == QEvent::ToolTip || QObject::eventFilter(watched, e);
  }
};

}  // namespace

// The order counts: menus and tool bar take their actions from what BuildActions() made, and
// UpdateToolbar() and Relayout() come last because they use the actions, the progress row and the
// list.
CFingerPrintWnd::CFingerPrintWnd(ui::CQtHost* host, QWidget* parent) : QMainWindow(parent) {
  InitFingerPrintResources();
  setObjectName(QStringLiteral("FingerPrintWnd"));
  baseTitle_ = QString::fromStdString(ui::WithTitleSuffix(ResString(fp_ids::kTitle)));
  setWindowTitle(baseTitle_);

  view_ = new CFingerPrintView(this);
  BuildActions();
  BuildMenus();
  BuildToolBar();

  dialogBar_ = new QWidget(this);
  dialogBar_->setObjectName(QStringLiteral("FingerPrintDialogBar"));
  auto* barLayout = new QHBoxLayout(dialogBar_);
  barLayout->setContentsMargins(5, 5, 5, 5);
  progress_ = new QProgressBar(dialogBar_);
  progress_->setObjectName(QStringLiteral("FingerPrintProgress"));
  progress_->setAccessibleName(ResText(fp_ids::kProgressName));
  progress_->setRange(0, 100);
  progress_->setValue(0);
  progress_->setTextVisible(false);
  progress_->setFixedHeight(12);
  barLayout->addWidget(progress_);
  dialogBar_->hide();

  auto* central = new QWidget(this);
  auto* column = new QVBoxLayout(central);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(dialogBar_);
  column->addWidget(view_, 1);
  statusBar_ = new ui::CCommonStatusBar(central);
  statusBar_->UpdatePanes(ui::kAllPanes);
  column->addWidget(statusBar_);
  setCentralWidget(central);
  resize(kMaxWidth, 400);

  connect(view_->verticalScrollBar(), &QScrollBar::rangeChanged, this, [this] { UpdateMaximumWidth(); });
  // Without a host no notices arrive, but the timer below still follows the progress.
  if (host) {
    connect(host, &ui::CQtHost::noticeArrived, this, [this](WindowNotice notice, int, int) {
      if (notice == WindowNotice::FingerprintProgress) OnProgressStep();
      else if (notice == WindowNotice::FingerprintCancelCreation) CancelCreation();
    });
  }
  connect(statusBar_, &ui::CCommonStatusBar::connectDisconnectRequested, this, [this](QWidget*) { raise(); });

  timer_.setInterval(kTimerMs);
  // OnProgressStep() returns at once in list mode, so the tick can call it every time.
  connect(&timer_, &QTimer::timeout, this, [this] {
    statusBar_->UpdatePanes(ui::kAllPanes);
    OnProgressStep();
    UpdateToolbar();  // the engine's data may change under a window in list mode
  });
  timer_.start();
  // What the list shows now is noted here, so that OnSettingsChanged() can tell whether its texts
  // are out of date.
  idModeShown_ = g_Parameters.FpIdDisplayMode;
  aliasesShown_ = g_NodeAlias.Get();
  ui::FollowSettings(this, {ui::SettingsGroup::Fingerprint, ui::SettingsGroup::Options, ui::SettingsGroup::NodeMap},
                     [this] { OnSettingsChanged(); });

  UpdateToolbar();
  Relayout();
  view_->setFocus();
}

CFingerPrintWnd::~CFingerPrintWnd() {
  // Set before CancelCreation(), which then only stops the engine: it neither shows a late result
  // nor touches the widgets.
  destroying_ = true;
  timer_.stop();
  // The list's scroll bar changes while the children go: this window is no
  // longer there to follow it.
  disconnect(view_->verticalScrollBar(), nullptr, this, nullptr);
  CancelCreation();
}

void CFingerPrintWnd::BuildActions() {
  for (const Command& c : kCommands) {
    auto* a = new QAction(this);
    a->setObjectName(QStringLiteral("cmd%1").arg(c.id));
    a->setText(ResText(c.menuText));
    // Print and Info have no tooltip text of their own: their menu text names
    // their buttons, which show no tooltip.
    const bool ownTip = c.id != fp_ids::kCmdPrint && c.id != fp_ids::kCmdInfo;
    a->setToolTip(ownTip ? ResText(c.id) : WithoutMnemonic(ResText(c.menuText)));
    if (c.icon) a->setIcon(QIcon(QString::fromLatin1(c.icon)));
    a->setCheckable(c.checkable);
    actions_[c.id] = a;
  }
  const std::pair<QKeySequence, uint32_t> keys[] = {
      {QKeySequence(Qt::Key_F2), fp_ids::kCmdConnect},
      {QKeySequence(Qt::CTRL | Qt::Key_H), fp_ids::kCmdNodeIdHex},
      {QKeySequence(Qt::CTRL | Qt::Key_D), fp_ids::kCmdNodeIdDecimal},
      {QKeySequence(Qt::CTRL | Qt::Key_M), fp_ids::kCmdNodeIdAlias},
  };
  for (const auto& [key, id] : keys) ui::AddWindowKey(*this, key, *actions_[id]);
  auto on = [this](uint32_t id, auto fn) { connect(actions_[id], &QAction::triggered, this, fn); };
  on(fp_ids::kCmdConnect, [this] { OnConnectDisconnect(); });
  on(fp_ids::kCmdCreate, [this] { OnCreateFingerPrint(); });
  on(fp_ids::kCmdLoad, [this] { OnLoadFingerPrint(); });
  on(fp_ids::kCmdSave, [this] { OnSaveFingerPrint(); });
  on(fp_ids::kCmdCompare, [this] { OnCompareFingerPrint(); });
  on(fp_ids::kCmdPrint, [this] { OnPrint(); });
  on(fp_ids::kCmdInfo, [this] { OnFingerPrintInfo(); });
  ui::SetHelpKey(actions_[fp_ids::kCmdHelp]);
  on(fp_ids::kCmdHelp, [this] { OnHelpTopic(); });
  on(fp_ids::kCmdCancel, [this] { OnCancelFingerPrint(); });
  // The numbers are the values of FpIdDisplayMode: 0 decimal, 1 hexadecimal, 2 alias.
  // UpdateToolbar() and OnSettingsChanged() use the same ones.
  on(fp_ids::kCmdNodeIdHex, [this] { OnNodeIdMode(1); });
  on(fp_ids::kCmdNodeIdDecimal, [this] { OnNodeIdMode(0); });
  on(fp_ids::kCmdNodeIdAlias, [this] { OnNodeIdMode(2); });
}

void CFingerPrintWnd::BuildMenus() {
  QMenu* program = menuBar()->addMenu(ResText(fp_ids::kMenuProgram));
  program->addAction(actions_[fp_ids::kCmdConnect]);
  QMenu* fingerprint = menuBar()->addMenu(ResText(fp_ids::kMenuFingerprint));
  for (uint32_t id : {fp_ids::kCmdCreate, fp_ids::kCmdLoad, fp_ids::kCmdSave, fp_ids::kCmdCompare})
    fingerprint->addAction(actions_[id]);
  fingerprint->addSeparator();
  for (uint32_t id : {fp_ids::kCmdPrint, fp_ids::kCmdInfo, fp_ids::kCmdHelp}) fingerprint->addAction(actions_[id]);
  fingerprint->addSeparator();
  fingerprint->addAction(actions_[fp_ids::kCmdCancel]);
  QMenu* display = menuBar()->addMenu(ResText(fp_ids::kMenuDisplayMode));
  for (uint32_t id : {fp_ids::kCmdNodeIdHex, fp_ids::kCmdNodeIdDecimal, fp_ids::kCmdNodeIdAlias})
    display->addAction(actions_[id]);
  ui::OpenFirstMenuByF10(*this);
}

void CFingerPrintWnd::BuildToolBar() {
  toolbar_ = new CMyToolBarCtrl(ResText(fp_ids::kToolBarName), this);
  addToolBar(Qt::TopToolBarArea, toolbar_);
  // A zero stands for a separator, so no command may have the id 0.
  const uint32_t order[] = {fp_ids::kCmdLoad,   fp_ids::kCmdSave,          fp_ids::kCmdPrint,      0,
                            fp_ids::kCmdCreate, fp_ids::kCmdCompare,       fp_ids::kCmdCancel,     fp_ids::kCmdInfo,
                            0,                  fp_ids::kCmdNodeIdHex,     fp_ids::kCmdNodeIdDecimal,
                            fp_ids::kCmdNodeIdAlias, 0,                    fp_ids::kCmdHelp};
  for (uint32_t id : order) {
    if (id == 0) toolbar_->addSeparator();
    else toolbar_->AddCommand(actions_[id]);
  }
  // The filter keeps no state, so one object serves both buttons; the tool bar owns it.
  auto* noTip = new NoToolTip(toolbar_);
  for (uint32_t id : {fp_ids::kCmdPrint, fp_ids::kCmdInfo})
    if (QWidget* button = toolbar_->widgetForAction(actions_[id])) button->installEventFilter(noTip);
  toolbar_->SetToolTipsOn(g_Parameters.ToolTipsOn != 0);
}

QAction* CFingerPrintWnd::Action(uint32_t id) const {
  // Looked up with find(), so that an unknown id gives null and adds no entry to the map.
  auto it = actions_.find(id);
  return it == actions_.end() ? nullptr : it->second;
}

void CFingerPrintWnd::Tell(const QString& text) {
  QMessageBox box(QMessageBox::NoIcon, ResText(fp_ids::kAppTitle), text, QMessageBox::Ok, this);
  box.setTextFormat(Qt::PlainText);
  box.exec();
}

QString CFingerPrintWnd::ChooseFingerPrintFile(bool save) {
  ui::FileChoice choice;
  choice.save = save;
  choice.defaultSuffix = QStringLiteral("csv");
  choice.filter = ui::FileDialogFilterOf(fp_ids::kFileFilter);
  // The callers take an empty path as no choice and stop without changing anything.
  return ui::ChooseFile(this, choice);
}

// ---------------------------------------------------------------------------
// State

void CFingerPrintWnd::UpdateToolbar() {
  // Nothing is remembered here, so the method may run at any time and any number of times, as it
  // does on each timer tick.
  const uint32_t mode = g_Parameters.FpIdDisplayMode;
  for (uint32_t id : {fp_ids::kCmdNodeIdHex, fp_ids::kCmdNodeIdDecimal, fp_ids::kCmdNodeIdAlias})
    actions_[id]->setEnabled(true);
  // A click toggles a checkable action by itself, even the one already chosen; these calls put the
  // marks back to the setting. setChecked() does not emit triggered, so OnNodeIdMode() is not
  // called again.
  actions_[fp_ids::kCmdNodeIdDecimal]->setChecked(mode == 0);
  actions_[fp_ids::kCmdNodeIdHex]->setChecked(mode == 1);
  actions_[fp_ids::kCmdNodeIdAlias]->setChecked(mode == 2);
  // Save and Compare need a current fingerprint in the engine.
  const CFingerPrint* engine = Engine();
  const bool data = engine && engine->HasCurrentData();
  // A creation asked for while no run was active waits in the engine: it can
  // be cancelled too (the window cannot close while the engine creates).
  actions_[fp_ids::kCmdCancel]->setEnabled(creating_ || (engine && engine->IsCreating()));
  for (uint32_t id : {fp_ids::kCmdLoad, fp_ids::kCmdCreate}) actions_[id]->setEnabled(!creating_);
  // These two need data as well: after a start without a fingerprint only Load and Create of the
  // four are enabled.
  for (uint32_t id : {fp_ids::kCmdSave, fp_ids::kCmdCompare}) actions_[id]->setEnabled(!creating_ && data);
}

void CFingerPrintWnd::UpdateTitle() {
  // With a.csv loaded and b.csv as reference the title is a.csv, the reference text, b.csv, then
  // the dash and the base title. An empty referenceFile_ drops the middle part.
  QString title = currentFile_;
  if (!referenceFile_.isEmpty()) title += ResText(fp_ids::kRefTitle) + referenceFile_;
  setWindowTitle(title + QStringLiteral(" - ") + baseTitle_);
}

// The cancel below comes back here through LeaveCreatingMode(), by then with creating_ false, so
// the recursion ends after one level.
void CFingerPrintWnd::Relayout() {
  dialogBar_->setVisible(creating_);
  // Creating mode exists only while a capture or a replay runs.
  if (creating_ && g_ConnectState.load() == RUN_IDLE) CancelCreation();
  UpdateMaximumWidth();
}

void CFingerPrintWnd::UpdateMaximumWidth() {
  // A maximum above 0 means there is something to scroll, so the bar needs its 17 pixels. When it
  // goes, Qt also narrows a window that is wider than 642.
  const bool scroll = view_->verticalScrollBar()->maximum() > 0;
  setMaximumWidth(scroll ? kMaxWidthWithScroll : kMaxWidth);
}

void CFingerPrintWnd::LeaveCreatingMode() {
  // Cleared before the early return, so no wait for a result survives in list mode.
  awaitingResult_ = false;
  if (!creating_) return;
  progress_->setValue(0);
  // This must come before the two calls below, which both read creating_; Relayout() would
  // otherwise show the progress row again.
  creating_ = false;
  UpdateToolbar();
  Relayout();
}

// ---------------------------------------------------------------------------
// Creation

void CFingerPrintWnd::OnCreateFingerPrint() {
  if (!creating_) {
    creating_ = true;
    UpdateToolbar();
    Relayout();  // while no run is active this is list mode again at once
  }
  // The start has to follow Relayout(): with no run active, the cancel in there would also stop a
  // request made before it. The new request then waits in the engine while the window is in list
  // mode.
  if (CFingerPrint* engine = Engine()) engine->StartCreation();
  // True only if creating mode survived Relayout(). It is set after the start, so that the cancel
  // in Relayout() cannot take the 100 percent of an earlier fingerprint for the new result.
  awaitingResult_ = creating_;
  view_->Model()->DeleteAllItems();
  currentFile_ = ResText(fp_ids::kNewFile);
  referenceFile_.clear();
  UpdateTitle();
  UpdateToolbar();
}

void CFingerPrintWnd::OnProgressStep() {
  if (!creating_) return;
  CFingerPrint* engine = Engine();
  if (!engine) return;
  const int p = engine->GetProgress();
  progress_->setValue(p);
  // FinishCreation() clears creating_ first, so when the notice and the timer both see 100, the
  // second call returns at the top and the list is filled once.
  if (p == 100) FinishCreation();
}

void CFingerPrintWnd::FinishCreation() {
  // List mode first: a message box below must not see creating mode again.
  LeaveCreatingMode();
  CFingerPrint* engine = Engine();
  // The flags go in before the rows, so the cells are right from their first drawing: no
  // comparison, everything within.
  view_->Model()->SetFlags(true, false);
  std::vector<S_FINGERPRINT> list;
  if (engine && engine->GetFingerPrintList(list)) {
    view_->Model()->DeleteAllItems();
    ShowFingerPrintList(list);
  } else {
    Tell(ResText(fp_ids::kNoInternalFingerprint));
  }
  UpdateToolbar();
}

// Three ends are possible: a result that is already complete is shown, a running or waiting
// creation is stopped in the engine, and the window returns to list mode. Relayout() calls this
// too, when it finds no run active.
void CFingerPrintWnd::CancelCreation() {
  CFingerPrint* engine = FingerPrintExists() ? GetFingerPrint() : nullptr;
  // The engine may have completed the print just before the run ended: the
  // result is shown, not dropped.
  if (!destroying_ && creating_ && awaitingResult_ && engine && !engine->IsCreating() &&
      engine->GetProgress() == 100) {
    FinishCreation();
    return;
  }
  // The engine is asked instead of creating_, because a request waiting for a run exists while the
  // window is in list mode.
  if (engine && engine->IsCreating()) engine->CancelCreation();
  if (destroying_) return;
  LeaveCreatingMode();
  UpdateToolbar();
}

// The rows are appended to what the model holds, so callers empty it first. An empty list changes
// neither rows nor flags.
void CFingerPrintWnd::ShowFingerPrintList(const std::vector<S_FINGERPRINT>& list) {
  if (list.empty()) return;
  view_->Model()->SetFlags(true, false);
  std::vector<S_FINGERPR_RESULT> rows;
  rows.reserve(list.size());
  for (const S_FINGERPRINT& f : list) {
    // Only the IDs and the three times are copied; the compare flag set to false above tells the
    // cell functions that these rows hold no comparison.
    S_FINGERPR_RESULT r;
    r.Sid = f.Sid;
    r.Did = f.Did;
    r.MinNs = f.MinNs;
    r.AvgNs = f.AvgNs;
    r.MaxNs = f.MaxNs;
    rows.push_back(r);
  }
  view_->Model()->Append(std::move(rows));
}

void CFingerPrintWnd::ShowCompareResult(const std::vector<S_FINGERPR_RESULT>& result) {
  // Without rows there is no verdict to tell; the caller has already emptied the list.
  if (result.empty()) return;
  // One row is enough: the states 0, 0 and 2 make differs true, and the model gets allWithin false
  // for the whole list.
  const bool differs =
      std::any_of(result.begin(), result.end(), [](const S_FINGERPR_RESULT& r) { return r.State != 0; });
  view_->Model()->SetFlags(!differs, true);
  view_->Model()->Append(result);
  // The message comes last, so the user sees the compared rows behind the box.
  Tell(ResText(differs ? fp_ids::kDifferent : fp_ids::kNoDifferences));
}

// ---------------------------------------------------------------------------
// Files

void CFingerPrintWnd::OnLoadFingerPrint() {
  if (creating_) return;
  const QString path = ChooseFingerPrintFile(false);
  if (path.isEmpty()) return;
  CFingerPrint* engine = Engine();
  if (!engine || !engine->LoadCurrent(path.toStdString())) {
    // Nothing changed: the fingerprint, the list and the title stay.
    Tell(ResText(fp_ids::kCannotLoad).replace(QLatin1String("%s"), path));
    UpdateToolbar();
    return;
  }
  currentFile_ = QFileInfo(path).fileName();
  // The rows shown next are a plain fingerprint, so the title must no longer name a reference.
  referenceFile_.clear();
  UpdateTitle();
  std::vector<S_FINGERPRINT> list;
  view_->Model()->DeleteAllItems();  // the list shows what the file holds, also nothing
  if (engine->GetFingerPrintList(list)) {
    ShowFingerPrintList(list);
  } else {
    Tell(ResText(fp_ids::kNoInternalFingerprint));
  }
  UpdateToolbar();
}

void CFingerPrintWnd::OnSaveFingerPrint() {
  CFingerPrint* engine = Engine();
  // The same conditions enable the action, but they are tested again here, since the engine's data
  // can change between two updates of the tool bar.
  if (creating_ || !engine || !engine->HasCurrentData()) return;
  const QString path = ChooseFingerPrintFile(true);
  if (path.isEmpty()) return;
  CFingerPrintDesription description(this);
  // The result of exec() is not used: leaving the dialog without OK does not stop the saving, the
  // file just gets empty texts.
  description.exec();  // closed without OK: both texts empty
  if (engine->WriteFile(path.toStdString(), description.Description().toStdString(),
                        description.Location().toStdString())) {
    currentFile_ = QFileInfo(path).fileName();
    UpdateTitle();
  } else {
    Tell(ResText(fp_ids::kCannotSave).replace(QLatin1String("%s"), path));
  }
  UpdateToolbar();
}

void CFingerPrintWnd::OnCompareFingerPrint() {
  CFingerPrint* engine = Engine();
  if (creating_ || !engine) return;
  const QString path = ChooseFingerPrintFile(false);
  if (path.isEmpty()) return;
  // The reference is loaded before anything on screen changes, so after a failure the list and the
  // title still belong together.
  if (!engine->LoadReference(path.toStdString())) {
    Tell(ResText(fp_ids::kCannotLoad).replace(QLatin1String("%s"), path));
    UpdateToolbar();
    return;
  }
  referenceFile_ = QFileInfo(path).fileName();
  UpdateTitle();
  std::vector<S_FINGERPR_RESULT> result;
  engine->Compare(result);
  // The old rows go before the result is shown, as ShowCompareResult() only appends.
  view_->Model()->DeleteAllItems();
  ShowCompareResult(result);
  UpdateToolbar();
}

// ---------------------------------------------------------------------------
// Other commands

void CFingerPrintWnd::OnPrint() { PrintFingerPrintView(*view_, this); }

void CFingerPrintWnd::OnFingerPrintInfo() {
  S_FINGERPR_INFO current, reference;
  // Without an engine the dialog opens with both records as they were initialised.
  if (const CFingerPrint* engine = Engine()) {
    current = engine->GetCurrentInfo();
    reference = engine->GetReferenceInfo();
  }
  CRefInfoDialog dialog(current, reference, this);
  dialog.exec();
}

void CFingerPrintWnd::OnHelpTopic() { ui::ShowHelpTopic(QString::fromLatin1(fp_ids::kHelpTopic)); }

void CFingerPrintWnd::OnNodeIdMode(uint32_t mode) {
  // Nothing is redrawn here: the window follows this settings group, and OnSettingsChanged()
  // updates the marks and the texts.
  ui::CommitSettings(ui::SettingsGroup::Fingerprint, [mode](S_PARAMETERS& p) { p.FpIdDisplayMode = mode; });
}

void CFingerPrintWnd::OnSettingsChanged() {
  const S_PARAMETERS p = ui::SettingsSnapshot();
  toolbar_->SetToolTipsOn(p.ToolTipsOn != 0);
  UpdateToolbar();
  // The list's node IDs: another display mode, or other descriptions in the
  // mapping mode.
  NodeMapTable aliases = g_NodeAlias.Get();
  // Other aliases matter only in mode 2. If they change in mode 1, they are just noted below, and
  // a later switch to mode 2 renews the texts because the mode differs. The comparison must come
  // before the move that empties aliases.
  const bool otherAliases = p.FpIdDisplayMode == 2 && aliases != aliasesShown_;
  aliasesShown_ = std::move(aliases);
  if (p.FpIdDisplayMode != idModeShown_ || otherAliases) {
    idModeShown_ = p.FpIdDisplayMode;
    view_->Model()->InvalidateTexts();
    // The delegate paints from the model's values, so the visible cells are drawn again with the
    // new texts.
    view_->viewport()->update();
  }
}

void CFingerPrintWnd::OnConnectDisconnect() {
  emit connectDisconnectRequested();
  raise();
  // The signal goes out first, so if the engine completes the fingerprint while the run ends,
  // CancelCreation() can still show it.
  if (creating_) CancelCreation();
}

void CFingerPrintWnd::closeEvent(QCloseEvent* e) {
  // Only creating mode keeps the window open. A request that waits in the engine does not; the
  // destructor cancels it.
  if (creating_) {
    // Without ignore() the event would stay accepted and the window would close after the message.
    e->ignore();
    Tell(ResText(fp_ids::kCancelBeforeClose));
    return;
  }
  QMainWindow::closeEvent(e);
}

// ---------------------------------------------------------------------------

void RegisterFingerPrintWindow() {
  ui::RegisterMonitorFactory(ui::MonitorKind::FingerPrint, [](ui::CMonitorOwner* owner) -> QWidget* {
    // An owner is optional, and without one the window gets no host and lives on its timer. It has
    // no parent here, so nothing in this function deletes it.
    auto* wnd = new CFingerPrintWnd(owner ? owner->Host() : nullptr);
    // The window is also the context object, so the connection ends with it and the lambda never
    // runs with a dangling pointer.
    QObject::connect(wnd, &CFingerPrintWnd::connectDisconnectRequested, wnd,
                     [wnd] { emit ui::CStatusIndicators::Instance().connectDisconnectRequested(wnd); });
    return wnd;
  });
}

}  // namespace vx::ui
