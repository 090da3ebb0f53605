/*
 * Runs the protocol monitor's window: it starts and stops recordings into the element ring, pages
 * and searches through the ring, and keeps buttons, slider and status panes in step with the
 * settings. It does not add rows itself: a navigation step clears the list, puts the wanted start
 * into state_ and wakes the update machine, which fills the list through the model. Steps that
 * move the page suspend the machine first. Row numbers count from state_.firstIndex, while the
 * slider counts elements that pass the view filter in tens. The ring is cleared under ParamsMutex,
 * between two blocks of the fetch thread.
 */
#include "monitors/protocol_monitor/ape_list_wnd.h"

#include <QAction>
#include <QActionGroup>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QSlider>
#include <QStatusBar>
#include <QVBoxLayout>

#include <ctime>

#include "common/common_status_bar.h"
#include "common/help_window.h"
#include "common/icons.h"
#include "common/offscreen.h"
#include "common/plain_message_box.h"
#include "common/res_text.h"
#include "common/status_pane.h"
#include "core/parameters.h"
#include "core/run_state.h"
#include "core/string_ids.h"
#include "core/timed_recording.h"
#include "monitors/common/central_column.h"
#include "monitors/common/monitor_command.h"
#include "monitors/common/my_toolbar_ctrl.h"
#include "monitors/common/settings_follow.h"
#include "monitors/protocol_monitor/ape_list_model.h"
#include "monitors/protocol_monitor/ape_list_view.h"
#include "monitors/protocol_monitor/ape_search_dialog.h"
#include "monitors/protocol_monitor/ape_slider_bar.h"
#include "monitors/protocol_monitor/ape_string_ids.h"
#include "settings/settings_changes.h"

// The window's icons live in the UI library's resources.
static void InitMonitorResources() {
  // Qt's macro declares a function of its own and does not work inside a namespace, so this helper
  // stands outside vx::ui.
  Q_INIT_RESOURCE(monitor_icons);
}

namespace vx::ui {

namespace {

using ui::ResText;

bool TriggerTargetIsMonitor() { return g_Parameters.TriggerSettings.TriggerTarget == 1; }

// Pairs a view button with its element type bit. The bit is tested against both the recording
// filter and the view filter.
struct ViewType {
  uint32_t command;
  uint16_t bit;
};
// Toolbar order of the view-type buttons.
constexpr ViewType kViewTypes[] = {
    {ape_ids::kCmdViewPac, APE_TYPE_PAC},     {ape_ids::kCmdViewAck, APE_TYPE_ACK},
    {ape_ids::kCmdViewNak, APE_TYPE_NAK},     {ape_ids::kCmdViewFbe, APE_TYPE_FBE},
    {ape_ids::kCmdViewItt, APE_TYPE_ITT},     {ape_ids::kCmdViewRecon, APE_TYPE_RECON},
    {ape_ids::kCmdViewUnknown, APE_TYPE_UNKNOWN}, {ape_ids::kCmdViewExtin, APE_TYPE_EXTIN},
};

// A disabled limit and a time that localtime_r cannot convert both give the "no time" text, so the
// result can go straight into a status text.
QString TimeText(bool enabled, int64_t seconds) {
  if (!enabled) return ResText(ape_ids::kTimedNoTime);
  const std::time_t t = static_cast<std::time_t>(seconds);
  std::tm tm{};
  if (!localtime_r(&t, &tm)) return ResText(ape_ids::kTimedNoTime);
  char buf[64];
  std::strftime(buf, sizeof buf, "%c", &tm);
  return QString::fromLocal8Bit(buf);
}

}  // namespace

// A null ring selects TheApeRing(), and programRing_ remembers that choice. The order of the steps
// matters: the machine needs model and view, the menus and tool bar need the actions, and the
// machine starts last, when the controls it may affect exist.
CAPEListWnd::CAPEListWnd(ApeRing* ring, QWidget* parent)
    : QMainWindow(parent), ring_(ring ? ring : TheApeRing()), programRing_(ring == nullptr) {
  InitMonitorResources();
  setObjectName(QStringLiteral("ProtocolMonitor"));
  setWindowTitle(ResText(ape_ids::kTitle));
  // Closing leaves the object alive, so the owner can show the window again; closeEvent therefore
  // stops the machine itself instead of relying on the destructor.
  setAttribute(Qt::WA_DeleteOnClose, false);
  // Remembers the filter the ring's contents were recorded with, apart from the setting, which may
  // change afterwards. The view buttons and the shortcut in CountFiltered depend on it.
  rememberedRecordFilter_ = g_Parameters.ApeRecordFilter;
  lastRebuildFilter_ = g_Parameters.ApeViewFilter;

  model_ = new CApeListModel(ring_, state_, this);
  view_ = new CAPEListView(model_, this);
  machine_ = std::make_unique<ApeUpdateMachine>(*model_, state_, *this);
  // Steps through the display modes in the order decimal 0, hexadecimal 1, alias 2, and back to 0:
  // from mode 2, (2 + 1) % 3 gives 0.
  connect(view_, &CAPEListView::nodeIdColumnClicked, this,
          [this] { OnNodeIdMode((g_Parameters.NodeIdDisplayMode + 1) % 3); });
  connect(view_, &CAPEListView::pacDetailRequested, this, &CAPEListWnd::OnPacDetail);
  // Told after the update machine's tick: its box must not run inside it.
  connect(
      model_, &CApeListModel::syncItemNotVisible, this, [this] { Inform(ape_ids::kSyncItemNotVisible, vx::ids::kWarning); },
      Qt::QueuedConnection);

  BuildActions();
  BuildMenus();
  BuildToolBar();

  QVBoxLayout* column = ui::SetCentralColumn(*this);
  auto* lay = new QHBoxLayout;
  lay->setSpacing(0);
  BuildSliderBar();
  lay->addWidget(slider_->parentWidget());
  lay->addWidget(view_, 1);
  column->addLayout(lay, 1);
  BuildStatusBar();
  column->addWidget(statusBar_);
  resize(900, 500);

  AllocPreTriggerRing();
  // The monitor opens on an empty ring.
  ResetRing(false);
  if (TriggerTargetIsMonitor()) g_bTriggerOccurred.store(0);
  state_.windowLastRecording = true;
  UpdateToolBarState();
  UpdateStatusIcons();
  shown_ = ShownOf(g_Parameters);
  // Recording to file enables the Trigger button; the recording filters and
  // the trigger show in the view buttons, the panes and the pre-trigger
  // buffer; the node descriptions in the rows.
  ui::FollowSettings(this,
                     {SettingsGroup::ProtocolMonitor, SettingsGroup::Options, SettingsGroup::Mode,
                      SettingsGroup::Recording, SettingsGroup::NodeMap},
                     [this] { FollowSettings(); });
  view_->setFocus();
  machine_->Start();
}

CAPEListWnd::~CAPEListWnd() {
  // The machine stops before anything else, so no further tick works on the ring or the model. The
  // ring is not deleted here, but its pre-trigger memory is given back.
  machine_->Stop();
  if (ring_) ring_->FreePreTrigger();
  if (TriggerTargetIsMonitor()) g_bTriggerOccurred.store(0);
}

// Replaces the pre-trigger buffer by one of the set size. The old buffer is freed first, so that
// old and new are not needed in memory together. When memory runs out the monitor goes on without
// a pre-trigger buffer and reports it.
void CAPEListWnd::AllocPreTriggerRing() {
  if (!ring_) return;
  ring_->FreePreTrigger();
  // Tried once per size: a size that did not fit is not asked for again at
  // every change of the settings.
  preTriggerSlots_ = g_Parameters.TriggerSettings.PreTriggerApe;
  try {
    ring_->AllocatePreTrigger(preTriggerSlots_);
  } catch (const std::bad_alloc&) {
    // Gives back whatever the failed allocation may have left, before the message is shown.
    ring_->FreePreTrigger();
    const QString text =
        ResText(ape_ids::kNotEnoughMemory) + QLatin1Char('\n') + ResText(ape_ids::kTriggerModeNotAvailable);
    // The signal is sent in either case; the message box is left out when running offscreen, where
    // nobody could close it.
    emit informed(text, ResText(vx::ids::kWarning));
    if (!ui::Offscreen())
      ui::ShowPlainMessage(this, QMessageBox::Warning, ResText(vx::ids::kWarning), text);
  }
}

bool CAPEListWnd::Recording() const { return g_bApeRecording.load() != 0; }

void CAPEListWnd::BuildActions() {
  using namespace ape_ids;
  const ui::MonitorCommand cmds[] = {
      {kCmdConnect, 4760, nullptr, QKeySequence(Qt::Key_F2), false},
      {kCmdStartStop, 4761, "start_stop", QKeySequence(Qt::Key_F8), true},
      {kCmdSave, 4762, "save", {}, false},
      {kCmdLoad, 4763, "load", {}, false},
      {kCmdPrint, 4764, "print", {}, false},
      {kCmdUpdate, 4765, "update", QKeySequence(Qt::Key_F5), false},
      {kCmdHelp, 4766, "help", {}, false},
      {kCmdClose, 4767, nullptr, {}, false},
      {kCmdViewPac, 4768, "view_pac", {}, true},
      {kCmdViewAck, 4769, "view_ack", {}, true},
      {kCmdViewNak, 4770, "view_nak", {}, true},
      {kCmdViewFbe, 4771, "view_fbe", {}, true},
      {kCmdViewRecon, 4772, "view_recon", {}, true},
      {kCmdViewItt, 4773, "view_itt", {}, true},
      {kCmdViewUnknown, 4774, "view_unknown", {}, true},
      {kCmdViewExtin, 4775, "view_extin", {}, true},
      {kCmdRingBuffer, 4776, "ring_buffer", {}, true},
      {kCmdStopWhenFull, 4777, "stop_when_full", {}, true},
      {kCmdSearch, 4778, "search", QKeySequence(Qt::Key_F4), false},
      {kCmdSearchNext, 4779, "search_next", QKeySequence(Qt::Key_F3), false},
      {kCmdSearchPrevious, 4780, "search_previous", QKeySequence(Qt::SHIFT | Qt::Key_F3), false},
      {kCmdClear, 4781, "clear", QKeySequence(Qt::Key_F6), false},
      {kCmdRecordingFilter, 4782, "recording_filter", QKeySequence(Qt::Key_F10), true},
      {kCmdSettings, 4783, "settings", QKeySequence(Qt::Key_F9), true},
      {kCmdTrigger, 4784, "trigger", {}, true},
      {kCmdTimedRecording, 4785, "timed_recording", {}, true},
      {kCmdNewestVisible, 4786, "newest_visible", {}, true},
      {kCmdSyncToLog, 4787, "sync_to_log", {}, false},
      {kCmdNodeIdHex, 0, "node_hex", {}, true},
      {kCmdNodeIdDecimal, 0, "node_decimal", {}, true},
      {kCmdNodeIdAlias, 0, "node_alias", {}, true},
  };
  for (const ui::MonitorCommand& c : cmds) {
    QAction* a = ui::MakeCommandAction(*this, c);
    // A command with menu text 0, such as the node ID modes, uses the text of its own id for the
    // menu as well as for the tool tip.
    a->setText(c.menuText ? ResText(c.menuText) : ResText(c.id));
    a->setToolTip(ResText(c.id));
    if (c.icon) a->setIcon(QIcon(QStringLiteral(":/monitor_icons/%1.svg").arg(QLatin1String(c.icon))));
    // The menus and the tool bar look actions up with actions_[id], which would silently insert a
    // null action for an unknown id. A new command therefore needs its row in the table above
    // first.
    actions_[c.id] = a;
  }
  ui::SetHelpKey(actions_[kCmdHelp]);
  auto on = [this](uint32_t id, auto fn) { connect(actions_[id], &QAction::triggered, this, fn); };
  on(kCmdConnect, [this] { emit connectDisconnectRequested(); });
  on(kCmdStartStop, [this] { OnStartStop(); });
  // Commands that run a modal dialog or box start it once the request that
  // triggered them is over: a click or an assistive tool's "Press" returns
  // at once instead of waiting for the dialog to close.
  auto later = [this](uint32_t id, void (CAPEListWnd::*fn)()) {
    connect(actions_[id], &QAction::triggered, this, fn, Qt::QueuedConnection);
  };
  later(kCmdSave, &CAPEListWnd::OnSaveTrace);
  later(kCmdLoad, &CAPEListWnd::OnLoadTrace);
  later(kCmdPrint, &CAPEListWnd::OnPrint);
  on(kCmdUpdate, [this] { OnRefresh(); });
  on(kCmdHelp, [this] {
    emit helpRequested(QStringLiteral("::/html/idw_pm.htm"));
    if (!ui::Offscreen()) ui::ShowHelpTopic(QStringLiteral("::/html/idw_pm.htm"));
  });
  on(kCmdClose, [this] { close(); });
  for (const ViewType& v : kViewTypes) on(v.command, [this, bit = v.bit] { OnViewType(bit); });
  on(kCmdRingBuffer, [this] { OnRecordMode(1); });
  on(kCmdStopWhenFull, [this] { OnRecordMode(0); });
  on(kCmdSearch, [this] { OnSearch(); });
  on(kCmdSearchNext, [this] { OnSearchNextMarked(); });
  on(kCmdSearchPrevious, [this] { OnSearchPreviousMarked(); });
  on(kCmdClear, [this] { OnClearBuffer(); });
  // The dialogs of these two commands change the block through the one
  // place; the window hears of it as of every other change.
  on(kCmdRecordingFilter, [this] { emit recordingFilterRequested(); });
  on(kCmdSettings, [this] { OnSettings(); });
  on(kCmdTrigger, [this] { emit triggerRequested(); });
  on(kCmdTimedRecording, [this] { OnTimedRecording(); });
  on(kCmdNewestVisible, [this] { OnNewestVisible(); });
  on(kCmdSyncToLog, [this] { emit syncToLogRequested(); });
  on(kCmdNodeIdHex, [this] { OnNodeIdMode(1); });
  on(kCmdNodeIdDecimal, [this] { OnNodeIdMode(0); });
  on(kCmdNodeIdAlias, [this] { OnNodeIdMode(2); });
}

// Menus and tool bar share the same QAction objects, so a state set once in UpdateToolBarState
// shows in both, and BuildActions has to run before either is built.
void CAPEListWnd::BuildMenus() {
  using namespace ape_ids;
  QMenu* file = menuBar()->addMenu(ResText(kMenuFile));
  for (uint32_t id : {kCmdConnect, kCmdStartStop, kCmdSave, kCmdLoad, kCmdPrint, kCmdUpdate}) file->addAction(actions_[id]);
  file->addSeparator();
  file->addAction(actions_[kCmdClose]);
  QMenu* filter = menuBar()->addMenu(ResText(kMenuViewFilter));
  for (uint32_t id : {kCmdViewPac, kCmdViewAck, kCmdViewNak, kCmdViewFbe, kCmdViewRecon, kCmdViewItt, kCmdViewUnknown,
                      kCmdViewExtin})
    filter->addAction(actions_[id]);
  QMenu* mode = menuBar()->addMenu(ResText(kMenuRecordMode));
  mode->addAction(actions_[kCmdRingBuffer]);
  mode->addAction(actions_[kCmdStopWhenFull]);
  QMenu* specials = menuBar()->addMenu(ResText(kMenuSpecials));
  for (uint32_t id : {kCmdSearch, kCmdSearchNext, kCmdSearchPrevious, kCmdClear, kCmdRecordingFilter, kCmdSettings,
                      kCmdTrigger, kCmdTimedRecording, kCmdNewestVisible, kCmdSyncToLog})
    specials->addAction(actions_[id]);
  QMenu* help = menuBar()->addMenu(ResText(kMenuHelp));
  help->addAction(actions_[kCmdHelp]);
}

void CAPEListWnd::BuildToolBar() {
  using namespace ape_ids;
  toolbar_ = new CMyToolBarCtrl(ResText(kToolBarName), this);
  addToolBar(Qt::TopToolBarArea, toolbar_);
  // An id of 0 stands for a separator.
  const uint32_t order[] = {kCmdLoad, kCmdSave, 0, kCmdPrint, 0, kCmdStartStop, 0,
                            kCmdViewPac, kCmdViewAck, kCmdViewNak, kCmdViewFbe, kCmdViewItt, kCmdViewRecon,
                            kCmdViewUnknown, kCmdViewExtin, 0, kCmdClear, kCmdUpdate, kCmdNewestVisible, 0,
                            kCmdSettings, kCmdRecordingFilter, kCmdTrigger, kCmdTimedRecording, 0,
                            kCmdRingBuffer, kCmdStopWhenFull, 0, kCmdSearch, kCmdSearchPrevious, kCmdSearchNext, 0,
                            kCmdSyncToLog, 0, kCmdNodeIdHex, kCmdNodeIdDecimal, kCmdNodeIdAlias, 0, kCmdHelp};
  // Counts the separators too, so an entry added or lost by accident stops the build.
  static_assert(std::size(order) == 39);
  for (uint32_t id : order) {
    if (id == 0) toolbar_->addSeparator();
    else toolbar_->AddCommand(actions_[id]);
  }
  toolbar_->SetToolTipsOn(g_Parameters.ToolTipsOn != 0);
  // In a narrow window the last buttons (Help among them) are behind the
  // tool bar's "More buttons".
}

void CAPEListWnd::BuildSliderBar() {
  sliderBar_ = new CAPESliderDlgBar(this);
  slider_ = sliderBar_->Slider();
  back_ = sliderBar_->PageBack();
  forward_ = sliderBar_->PageForward();
  connect(back_, &QPushButton::clicked, this, &CAPEListWnd::OnPageBack);
  connect(forward_, &QPushButton::clicked, this, &CAPEListWnd::OnPageForward);
  connect(sliderBar_, &CAPESliderDlgBar::thumbMoved, this, [this] { RefreshView(0); });
}

QSlider* CAPEListWnd::Slider() const { return slider_; }

void CAPEListWnd::BuildStatusBar() {
  statusBar_ = new ui::CCommonStatusBar(this);
  statusBar_->UpdatePanes(ui::kAllPanes);
  connect(statusBar_, &ui::CCommonStatusBar::apeTimedRecordingRequested, this, [this] {
    // The pane is not tied to the timed recording action, so the rule that it is blocked during a
    // recording has to be checked here again.
    if (!Recording()) OnTimedRecording();
  });
  connect(statusBar_, &ui::CCommonStatusBar::connectDisconnectRequested, this,
          [this](QWidget*) { emit connectDisconnectRequested(); });
}

QAction* CAPEListWnd::Action(uint32_t id) const {
  // Uses find instead of the index operator, so asking for an unknown id returns null and leaves
  // the map unchanged.
  auto it = actions_.find(id);
  return it == actions_.end() ? nullptr : it->second;
}

void CAPEListWnd::Inform(uint32_t textId, uint32_t captionId) { InformText(ResText(textId), captionId); }

// ---------------------------------------------------------------------------
// Recording

void CAPEListWnd::SuspendUpdate() { machine_->Suspend(); }

void CAPEListWnd::ResetRing(bool rearmTrigger) {
  if (!ring_) return;
  {
    // The fetch thread stores elements inside its per-block section: the
    // ring is reset between two blocks.
    std::lock_guard lock(ParamsMutex());
    ring_->Clear();
    // Requested under the same lock as the clear, so the fetch thread cannot store a block between
    // the two.
    if (rearmTrigger && TriggerTargetIsMonitor()) ring_->RequestTriggerRearm();
  }
  // The old indices pointed at elements that are gone; page start and numbering base begin again
  // at slot 0.
  state_.viewStart = state_.displayIndex = state_.firstIndex = 0;
}

void CAPEListWnd::OnStartStop() {
  if (Recording()) {
    // The flag is cleared before the list is rebuilt, because UpdateSliderSelection asks
    // Recording() for the page length: still set in ring mode, it would mark one screen page
    // instead of ApeMaxViewElements.
    g_bApeRecording.store(0);
    SuspendUpdate();
    RebuildFromSlider();
    UpdateToolBarState();
    return;
  }
  if (TriggerTargetIsMonitor()) g_bTriggerOccurred.store(0);
  UpdateStatusIcons();
  SuspendUpdate();
  model_->ClearList();
  loadedTrace_.clear();
  // From here on the ring can hold just these types. Taking the filter later would let the view
  // buttons and the slider count follow the previous recording.
  rememberedRecordFilter_ = g_Parameters.ApeRecordFilter;
  lastRebuildFilter_ = g_Parameters.ApeViewFilter;
  if (ring_) {
    std::lock_guard lock(ParamsMutex());  // between two blocks of the fetch thread
    ring_->Clear();
    if (TriggerTargetIsMonitor()) ring_->RequestTriggerRearm();
    // Set last and inside the lock: the fetch thread's next block finds the ring empty, the re-arm
    // requested and the recording on, and not some mixture of old and new state.
    g_bApeRecording.store(1);
  }
  state_.viewStart = state_.displayIndex = state_.firstIndex = 0;
  state_.lastRecording = true;
  state_.refill = false;
  state_.restart = true;
  // Woken after the state above is complete, so that the machine does not start from the previous
  // recording's indices or a pending refill.
  machine_->Wake();
  UpdateSliderRange();
  UpdateSliderSelection();
  UpdateToolBarState();
}

void CAPEListWnd::OnClearBuffer() {
  if (Recording()) return;
  SuspendUpdate();
  ResetRing(true);
  loadedTrace_.clear();
  g_bTriggerOccurred.store(0);
  // The ring is empty now, so nothing recorded under the older filter remains and the current
  // setting can take over.
  rememberedRecordFilter_ = g_Parameters.ApeRecordFilter;
  model_->ClearList();
  {
    std::lock_guard lock(ParamsMutex());  // the fetch thread follows the live record
    // Works out the live timed recording state again from the current reference time.
    // UpdateStatusIcons below shows the result in its pane, so it has to come later.
    GetTimedRecordingState(g_ApeTimedRecordingLive, ApeTimedReferenceTicks());
  }
  UpdateToolBarState();
  UpdateStatusIcons();
  UpdateSliderRange();
  UpdateSliderSelection();
}

// During a recording without timed update this fetches the newest page by hand. Otherwise the page
// is rebuilt from the slider, just as after a stop.
void CAPEListWnd::OnRefresh() {
  if (Recording() && g_Parameters.ApeTimedUpdate == 0) {
    RefreshView(2);
  } else {
    SuspendUpdate();
    RebuildFromSlider();
  }
}

void CAPEListWnd::ScrollToEnd() { view_->ScrollToLastRow(); }

void CAPEListWnd::closeEvent(QCloseEvent* e) {
  // A running recording refuses the close, since the window is where it is stopped; the Close
  // command is disabled for the same time.
  if (Recording()) {
    e->ignore();
    return;
  }
  machine_->Stop();
  QMainWindow::closeEvent(e);
}

// ---------------------------------------------------------------------------
// Toolbar and status

void CAPEListWnd::UpdateToolBarState() {
  using namespace ape_ids;
  const bool rec = Recording();
  const bool ring = ApeRecordsInRing(g_Parameters.ApeRecordMode);
  const uint32_t mode = g_Parameters.NodeIdDisplayMode;
  actions_[kCmdNodeIdDecimal]->setChecked(mode == 0);
  actions_[kCmdNodeIdHex]->setChecked(mode == 1);
  actions_[kCmdNodeIdAlias]->setChecked(mode == 2);
  for (const ViewType& v : kViewTypes) {
    QAction* a = actions_[v.command];
    // A type that was not recorded cannot be in the ring, so its button is disabled and unchecked
    // even if the view filter has its bit. With PAC and ACK recorded and every type in the view
    // filter, the NAK button stays off.
    a->setEnabled(rememberedRecordFilter_ & v.bit);
    a->setChecked((rememberedRecordFilter_ & v.bit) && (g_Parameters.ApeViewFilter & v.bit));
  }
  actions_[kCmdNewestVisible]->setEnabled(!ring);
  actions_[kCmdNewestVisible]->setChecked(!ring && g_Parameters.ApeAutoScroll);
  actions_[kCmdRingBuffer]->setChecked(ring);
  actions_[kCmdStopWhenFull]->setChecked(!ring);
  actions_[kCmdRingBuffer]->setEnabled(!rec || ring);
  actions_[kCmdStopWhenFull]->setEnabled(!rec || !ring);
  if (rec) {
    actions_[kCmdRingBuffer]->setEnabled(false);
    actions_[kCmdStopWhenFull]->setEnabled(false);
  }
  for (uint32_t id : {kCmdSettings, kCmdClear, kCmdUpdate, kCmdPrint, kCmdSave, kCmdLoad, kCmdTrigger,
                      kCmdRecordingFilter, kCmdSearch, kCmdSearchNext, kCmdSearchPrevious, kCmdSyncToLog,
                      kCmdTimedRecording, kCmdClose})
    actions_[id]->setEnabled(!rec);
  if (rec) {
    back_->setEnabled(!ring);
    forward_->setEnabled(!ring);
    // The exception to the block above: in ring mode without timed update the list is refreshed by
    // this command, so it has to work during the recording.
    if (ring && g_Parameters.ApeTimedUpdate == 0) actions_[kCmdUpdate]->setEnabled(true);
    slider_->setEnabled(false);
  } else {
    // The trigger cannot be edited while it serves an active recording to file: online, recording
    // to file switched on, trigger active and aimed at the file.
    const bool fileTrigger = g_ConnectState.load() == RUN_ONLINE && g_Parameters.RecordToFile &&
                             g_Parameters.TriggerSettings.TriggerActive && !TriggerTargetIsMonitor();
    actions_[kCmdTrigger]->setEnabled(!fileTrigger);
    actions_[kCmdSyncToLog]->setEnabled(ring_ && ring_->Count() > 0);
    // Switched on first, because UpdateSliderRange below switches the three off again when fewer
    // than ten elements pass the view filter. In the other order short buffers would get controls
    // that lead nowhere.
    back_->setEnabled(true);
    forward_->setEnabled(true);
    slider_->setEnabled(true);
    UpdateSliderRange();
    UpdateSliderPosition();
    UpdateSliderSelection();
  }
  actions_[kCmdStartStop]->setEnabled(true);
  actions_[kCmdStartStop]->setChecked(rec);
  if (search_) search_->SetSearchEnabled(!rec);
  // These commands are checkable but open dialogs or send requests. A click toggles their check
  // mark, and this takes it away again.
  for (uint32_t id : {kCmdSettings, kCmdRecordingFilter, kCmdTrigger, kCmdTimedRecording})
    actions_[id]->setChecked(false);
}

// Merges requests: while one refresh is waiting in the event queue, further calls return at once.
// The refresh itself runs queued in the window's thread, so the caller need not be in that thread.
void CAPEListWnd::PostStatusRefresh() {
  if (statusRefreshPending_.exchange(true)) return;
  QMetaObject::invokeMethod(
      this,
      [this] {
        // Cleared before the update, not after it, so a change that arrives while the panes are
        // being drawn posts a new refresh instead of being lost.
        statusRefreshPending_.store(false);
        UpdateStatusIcons();
      },
      Qt::QueuedConnection);
}

void CAPEListWnd::UpdateStatusIcons() {
  const bool tips = g_Parameters.ToolTipsOn != 0;
  auto look = [tips](int icon, const QString& tip) {
    ui::PaneLook l;
    l.icon = icon;
    l.tip = tips ? tip : QString();
    return l;
  };
  // A default PaneLook empties the pane, so a filter that was switched off leaves no icon behind.
  statusBar_->SetPaneLook(9, g_Parameters.PacFilterActive
                                 ? look(ui::icon::kPacFilter, ResText(ape_ids::kPacFilterActive))
                                 : ui::PaneLook{});
  statusBar_->SetPaneLook(10, g_Parameters.FbeFilterActive
                                  ? look(ui::icon::kFbeFilter, ResText(ape_ids::kFbeFilterActive))
                                  : ui::PaneLook{});
  // Pane 7 is the monitor's while its trigger targets the monitor; with the
  // record file as target the common bar draws it.
  if (TriggerTargetIsMonitor()) {
    ui::PaneLook trigger;
    if (g_Parameters.TriggerSettings.TriggerActive)
      trigger = g_bTriggerOccurred.load() ? look(ui::icon::kTriggerFired, ResText(ape_ids::kMonitorTriggerFired))
                                          : look(ui::icon::kTriggerArmed, ResText(ape_ids::kMonitorTriggerArmed));
    statusBar_->Pane(7)->SetLook(trigger);
  }
  const S_TIMED_RECORDING& t = g_ApeTimedRecordingLive;
  uint32_t id = 0;
  int icon = ui::icon::kNeutral;
  switch (t.TimedState) {
    case kTimedWaiting: id = ape_ids::kTimedPrepared; icon = ui::icon::kApeTimedPrepared; break;
    case kTimedRecording: id = ape_ids::kTimedActive; icon = ui::icon::kApeTimedActive; break;
    case kTimedFinished: id = ape_ids::kTimedFinished; icon = ui::icon::kApeTimedFinished; break;
    default: break;
  }
  // In a state without a text the id stays 0 and the pane is emptied. Otherwise the two
  // placeholders get the start and end times, each of which may be the "no time" text.
  if (id) {
    QString text = ResText(id);
    text.replace(QLatin1String("%1%"), TimeText(t.TimedFromEnabled, t.TimedFromTime));
    text.replace(QLatin1String("%2%"), TimeText(t.TimedToEnabled, t.TimedToTime));
    statusBar_->SetPaneLook(11, look(icon, text));
  } else {
    statusBar_->SetPaneLook(11, ui::PaneLook{});
  }
}

QString CAPEListWnd::PaneText(int pane) const {
  // Answers for the trigger pane 7 and the panes 9 to 11 that UpdateStatusIcons fills. The text is
  // the pane's tip, so these panes give an empty one while tool tips are off.
  if (pane != 7 && (pane < 9 || pane > 11)) return {};
  return statusBar_->Look(pane).tip;
}

// ---------------------------------------------------------------------------
// Paging

bool CAPEListWnd::TypeAt(uint32_t index, uint16_t& type) const {
  ApeSlotCopy c;
  if (!ring_ || !ring_->ReadSlot(index, c)) return false;
  type = c.element.Type;
  return true;
}

// True means that the element passes the view filter and is shown, not that it is hidden. A slot
// that cannot be read counts as not shown.
bool CAPEListWnd::Filtered(uint32_t index) const {
  uint16_t type = 0;
  return TypeAt(index, type) && (type & g_Parameters.ApeViewFilter);
}

void CAPEListWnd::RequestRefill(uint32_t viewStart) {
  // Both fields are set before the machine wakes and reads them. Callers clear the list first, or
  // the new rows would follow the old page.
  state_.viewStart = viewStart;
  state_.refill = true;
  machine_->Wake();
}

// Mode 0 rebuilds the page at the slider, 2 shows the newest page and 3 starts at the oldest
// element; other values do nothing.
void CAPEListWnd::RefreshView(int mode) {
  if (!ring_) return;
  const uint32_t cap = ring_->Capacity();
  if (mode == 0) {
    SuspendUpdate();
    RebuildFromSlider();
  } else if (mode == 2) {
    model_->ClearList();
    // The search below stops at the match number p + 1, one less than the rows on a page, which
    // leaves room for the end-of-buffer row: 30 rows give p = 28 and 29 elements.
    const int p = std::max(view_->RowsPerPage() - 2, 0);
    state_.firstIndex = ring_->OldestIndex();
    const uint32_t count = ring_->Count();
    // In a nearly full ring the oldest 1,001 positions are left out, as a recording that wraps
    // overwrites those first. With capacity 10,000 and count 9,000 the search covers positions
    // 8,999 down to 1,001.
    const uint32_t low = (cap > 1000 && count >= cap - 1000) ? 1001 : 0;
    uint32_t start = state_.firstIndex;
    int found = 0;
    // The position is signed, so an empty ring starts at -1 and skips the loop, and counting down
    // past 0 ends it.
    for (int64_t pos = int64_t{count} - 1; pos >= int64_t{low}; --pos) {
      const uint32_t idx = RingAdd(state_.firstIndex, static_cast<uint64_t>(pos), cap);
      if (!Filtered(idx)) continue;
      start = idx;
      if (++found == p + 1) break;
    }
    RequestRefill(start);
  } else if (mode == 3) {
    model_->ClearList();
    state_.firstIndex = ring_->OldestIndex();
    slider_->setValue(0);
    // Noted here too, or the next rebuild would take the filter for a changed one and jump back to
    // the oldest element.
    lastRebuildFilter_ = g_Parameters.ApeViewFilter;
    UpdateSliderRange();
    UpdateSliderSelection();
    RequestRefill(state_.firstIndex);
  }
}

// Chooses the page start in one of three ways: at the oldest element after a change of the view
// filter, at the last page when the thumb is at the end of the marked part, or else by counting
// shown elements from the oldest up to the thumb.
void CAPEListWnd::RebuildFromSlider() {
  model_->ClearList();
  if (!ring_) return;
  const uint32_t cap = ring_->Capacity();
  uint32_t viewStart = state_.viewStart;
  const int t = slider_->value();
  const int s1 = slider_->SelectionStart(), s2 = slider_->SelectionEnd();
  bool lastPage = false;
  if (g_Parameters.ApeViewFilter != lastRebuildFilter_) {
    // The thumb counts elements under the old filter, so its value means nothing under the new
    // one.
    state_.firstIndex = ring_->OldestIndex();
    viewStart = state_.firstIndex;
  } else if (t == s2 && s1 != s2) {
    // The thumb was put at the end of the shown part: the last page (the
    // numbering base stays).
    viewStart = LastPageStart(g_Parameters.ApeMaxViewElements);
    lastPage = true;
  } else {
    state_.firstIndex = ring_->OldestIndex();
    viewStart = state_.firstIndex;
    if (t != 0) {
      // A thumb step stands for ten shown elements before the page, so thumb 3 looks for the 31st
      // shown element.
      const uint64_t wanted = uint64_t{10} * static_cast<uint64_t>(t) + 1;
      uint64_t seen = 0;
      for (uint32_t pos = 0; pos < ring_->Count(); ++pos) {
        const uint32_t idx = RingAdd(state_.firstIndex, pos, cap);
        if (Filtered(idx) && ++seen == wanted) {
          viewStart = idx;
          break;
        }
      }
      if (seen < wanted) viewStart = state_.viewStart;  // fewer: unchanged
    }
  }
  if (viewStart == state_.firstIndex) slider_->setValue(0);
  lastRebuildFilter_ = g_Parameters.ApeViewFilter;
  state_.viewStart = viewStart;
  // The order counts: the range step refreshes keptCount_, which the other two use, and the
  // selection starts at the thumb, so the thumb has to be placed before it.
  UpdateSliderRange();
  if (lastPage) UpdateSliderPosition();
  UpdateSliderSelection();
  RequestRefill(viewStart);
}

// Walks back from the newest element until enough shown ones are found and returns the earliest of
// them. With fewer than rows the page starts at the first shown element; with none it is
// state_.firstIndex. The ring must exist.
uint32_t CAPEListWnd::LastPageStart(uint32_t rows) const {
  const uint32_t cap = ring_->Capacity();
  const uint32_t count = ring_->Count();
  uint32_t start = state_.firstIndex;
  uint32_t found = 0;
  for (int64_t pos = int64_t{count} - 1; pos >= 0 && found < rows; --pos) {
    const uint32_t idx = RingAdd(ring_->OldestIndex(), static_cast<uint64_t>(pos), cap);
    if (!Filtered(idx)) continue;
    start = idx;
    ++found;
  }
  return start;
}

void CAPEListWnd::OnPageBack() {
  if (!ring_ || ring_->Count() == 0) return;
  const uint32_t cap = ring_->Capacity();
  state_.firstIndex = ring_->OldestIndex();
  if (state_.viewStart == state_.firstIndex) return;
  uint32_t idx = state_.viewStart;
  uint32_t passed = 0;
  // Goes back slot by slot, from slot 0 to the last slot of the ring, and counts shown elements
  // until a page is full or the oldest element is reached.
  while (idx != state_.firstIndex && passed < g_Parameters.ApeMaxViewElements) {
    idx = idx == 0 ? cap - 1 : idx - 1;
    if (Filtered(idx)) ++passed;
  }
  if (idx == state_.viewStart) return;
  // The list is touched only once a new start is known, so the early returns above leave the page
  // as it was.
  SuspendUpdate();
  model_->ClearList();
  // Comes before the slider steps because it stores the new page start, from which
  // UpdateSliderPosition computes the thumb.
  RequestRefill(idx);
  UpdateSliderRange();
  UpdateSliderPosition();
  UpdateSliderSelection();
}

void CAPEListWnd::OnPageForward() {
  if (!ring_ || model_->rowCount() == 0) return;
  const uint32_t cap = ring_->Capacity();
  state_.firstIndex = ring_->OldestIndex();
  // A row's number is its distance from the numbering base, so the next page starts at the first
  // row's number plus the page length: 0 + 1,000 = 1,000. With a count of 1,000 that lies past the
  // end and nothing happens. Signed 64-bit values allow the -1 used for an end-of-buffer row.
  const int64_t n = model_->IsEndOfBufferRow(0) ? -1 : static_cast<int64_t>(*model_->NumberAt(0));
  const int64_t next = n + g_Parameters.ApeMaxViewElements;
  if (next >= int64_t{ring_->Count()}) return;
  const uint32_t target = RingAdd(state_.firstIndex, static_cast<uint64_t>(next), cap);
  // Compared with the numbering base, not with slot 0: in a wrapped ring the
  // first page starts elsewhere.
  if (target == state_.firstIndex || target == state_.viewStart) return;
  SuspendUpdate();
  model_->ClearList();
  RequestRefill(target);
  UpdateSliderRange();
  UpdateSliderPosition();
  UpdateSliderSelection();
}

void CAPEListWnd::SelectAndShow(uint32_t f, uint32_t viewStart) {
  if (!ring_) return;
  const uint32_t number = RingDistance(state_.firstIndex, f, ring_->Capacity());
  // An element already in the list is just selected, which spares a refill and keeps the page
  // where it is.
  if (view_->SelectRowByNumber(number)) return;
  model_->ClearList();
  // Set before the refill wakes the machine, so the request is known when the element's row is
  // added or passed over by the filter.
  state_.syncIndex = f;
  RequestRefill(viewStart);
  UpdateSliderPosition();
  UpdateSliderSelection();
}

// Looks for the nearest element of the selected element's type, before or after it, and stops at
// the ends of the buffer without wrapping round to the other side.
void CAPEListWnd::QuickSearch(bool forward) {
  SuspendUpdate();
  const std::optional<ApeListRow> sel = view_->GetSelectedElement();
  uint16_t type = 0;
  if (!ring_ || !sel || !TypeAt(sel->index, type)) {
    Inform(ape_ids::kHighlightFirst, vx::ids::kInformation);
    return;
  }
  const uint32_t cap = ring_->Capacity();
  const uint32_t oldest = ring_->OldestIndex();
  const uint32_t pos = RingDistance(oldest, sel->index, cap);
  const uint32_t count = ring_->Count();
  // The selected element lies outside the current contents. Without this check the unsigned step
  // count for a forward search would wrap to a huge number.
  if (pos >= count) {
    Inform(ape_ids::kSearchNotFound, vx::ids::kInformation);
    return;
  }
  // With 100 elements and position 30, a forward search has 69 steps and a backward search 30.
  const uint32_t steps = forward ? count - 1 - pos : pos;
  uint32_t idx = sel->index;
  for (uint32_t i = 0; i < steps; ++i) {
    idx = forward ? RingAdd(idx, 1, cap) : (idx == 0 ? cap - 1 : idx - 1);
    uint16_t t = 0;
    if (TypeAt(idx, t) && t == type) {
      // The view start counts in positions from the oldest element, so it
      // stays inside the ring's current contents also after a wrap.
      const uint32_t fpos = RingDistance(oldest, idx, cap);
      // Starts the page up to ten positions before the match, so that its surroundings show:
      // position 25 starts at 15, position 4 at 0.
      SelectAndShow(idx, RingAdd(oldest, fpos >= 10 ? fpos - 10 : 0, cap));
      return;
    }
  }
  Inform(ape_ids::kSearchNotFound, vx::ids::kInformation);
}

// ---------------------------------------------------------------------------
// Slider (positions in tens of view-filtered elements from the oldest)

uint64_t CAPEListWnd::CountFiltered(uint32_t from, uint32_t n) const {
  // The shortcut returns n unchecked, so callers must keep n within the ring's contents. Otherwise
  // each of the n slots is read, which is costly in a large ring.
  if (!ring_) return 0;
  // The ring holds only recorded types: when the view shows every one of
  // them, nothing needs reading.
  if ((g_Parameters.ApeViewFilter & rememberedRecordFilter_) == rememberedRecordFilter_) return n;
  const uint32_t cap = ring_->Capacity();
  uint64_t count = 0;
  for (uint32_t pos = 0; pos < n; ++pos)
    if (Filtered(RingAdd(from, pos, cap))) ++count;
  return count;
}

// Counts the elements that pass the view filter from the numbering base on, reading just the new
// ones where it can. With 5,000 elements tallied earlier and 5,200 now, 200 slots are looked at. A
// wrapped ring has lost its oldest elements, so it is counted afresh each time.
uint64_t CAPEListWnd::CountKept() {
  const uint32_t cap = ring_->Capacity();
  const uint32_t first = state_.firstIndex;
  const uint32_t count = ring_->Count();
  // Serials are never reused by a ring, so unchanged end slots of an unwrapped
  // ring mean the counted elements are still there. They are read before the
  // count: a clear meanwhile leaves serials that no longer match.
  const bool grows = count > 0 && !ring_->Wrapped() && first == ring_->OldestIndex();
  const uint64_t firstSerial = grows ? ring_->SlotSerial(first) : 0;
  const uint64_t lastSerial = grows ? ring_->SlotSerial(RingAdd(first, count - 1, cap)) : 0;
  KeptTally& c = keptCache_;
  uint32_t from = 0;
  uint64_t kept = 0;
  // The earlier tally counts only if its start, both filters and the serials at its two ends are
  // unchanged. A different filter would make the stored sum wrong, and a different serial means
  // that the elements were replaced.
  if (grows && c.n > 0 && c.n <= count && c.first == first && c.viewFilter == g_Parameters.ApeViewFilter &&
      c.recordFilter == rememberedRecordFilter_ && firstSerial == c.firstSerial &&
      ring_->SlotSerial(RingAdd(first, c.n - 1, cap)) == c.lastSerial) {
    from = c.n;
    kept = c.kept;
  }
  kept += CountFiltered(RingAdd(first, from, cap), count - from);
  // A serial of 0 at either end leaves no way to recognise the elements later, so the tally is
  // dropped rather than stored.
  if (grows && firstSerial != 0 && lastSerial != 0)
    c = {first, count, kept, g_Parameters.ApeViewFilter, rememberedRecordFilter_, firstSerial, lastSerial};
  else
    c = {};
  return kept;
}

void CAPEListWnd::UpdateSliderRange() {
  if (!ring_ || ring_->Count() == 0) {
    keptCount_ = 0;
    // The thumb is moved by the program here, so the slider's signals are held back and nothing
    // reacts as if the user had moved it.
    QSignalBlocker block(slider_);
    slider_->setValue(0);
    slider_->setRange(0, 0);
    slider_->setEnabled(false);
    back_->setEnabled(false);
    forward_->setEnabled(false);
    return;
  }
  keptCount_ = CountKept();
  // Rounds down: 57 shown elements give a range of 0 to 5, and 9 give 0, which disables the slider
  // and the page buttons below.
  const int r = static_cast<int>(keptCount_ / 10);
  if (r != slider_->maximum()) {
    QSignalBlocker block(slider_);
    // A thumb beyond the new range goes to the start; setRange alone would pull it to the new end.
    if (r < slider_->value()) slider_->setValue(0);
    slider_->setRange(0, r);
  }
  // During a recording the controls keep the state UpdateToolBarState gave them, and the slider is
  // only repainted.
  if (Recording() && r > 0) {
    slider_->update();
    return;
  }
  slider_->setEnabled(r > 0);
  back_->setEnabled(r > 0);
  forward_->setEnabled(r > 0);
}

void CAPEListWnd::UpdateSliderSelection() {
  const int p = slider_->value();
  uint64_t v = g_Parameters.ApeMaxViewElements;
  // In a ring recording the list holds one screen page, so the marked part covers that many rows
  // instead of the set page length. It relies on keptCount_ being up to date.
  if (Recording() && ApeRecordsInRing(g_Parameters.ApeRecordMode)) v = static_cast<uint64_t>(std::max(view_->RowsPerPage(), 0));
  slider_->SetSelection(p, ApeSliderSelectionEnd(keptCount_, p, v));
}

void CAPEListWnd::UpdateSliderPosition() {
  uint64_t before = 0;
  if (ring_ && ring_->Count() > 0 && state_.viewStart != ring_->OldestIndex()) {
    const uint32_t pos = RingDistance(ring_->OldestIndex(), state_.viewStart, ring_->Capacity());
    // The thumb follows from the shown elements before the page. The distance is capped at the
    // count, because a page start outside the current contents would otherwise count slots beyond
    // the newest element.
    before = CountFiltered(ring_->OldestIndex(), std::min(pos, ring_->Count()));
  }
  QSignalBlocker block(slider_);
  slider_->setValue(ApeSliderThumb(before, keptCount_, slider_->maximum()));
}

}  // namespace vx::ui
