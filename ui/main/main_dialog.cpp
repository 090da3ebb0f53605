/*
 * Builds the analyzer's main window and keeps its controls in step with the run state and the
 * operating mode. The constructor creates the monitor registry, then the controls, then the
 * helpers that look controls up by ID; that order matters. Requests to connect or disconnect end
 * in CConnectControl, and the dialog answers state changes by recomputing its enabling in
 * UpdateControls. Posts and notices of the workers arrive through the host's signals and go to the
 * status indicators, which have the first say on a notice. Exit button, Escape and the window's
 * close box share OnExit, which refuses while a run is under way or a monitor window blocks the
 * exit.
 */
#include "main/main_dialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWhatsThis>

#include "acquisition/data_fetch.h"
#include "common/common_status_bar.h"
#include "common/help_window.h"
#include "common/icons.h"
#include "common/monitor_owner.h"
#include "common/qt_host.h"
#include "common/res_text.h"
#include "common/status_indicators.h"
#include "core/parameters.h"
#include "core/run_state.h"
#include "files/node_map.h"
#include "files/record_file.h"
#include "main/about_dialog.h"
#include "main/connect_control.h"
#include "main/drop_file_edit.h"
#include "main/monitor_registry.h"
#include "main/plugin_control.h"
#include "main/settings_text.h"
#include "main/splash.h"
#include "settings/main_dialog_settings.h"
#include "settings/plugin_rights.h"
#include "settings/settings_changes.h"
#include "settings/trigger_settings.h"

namespace vx::ui {

namespace {

// Set through SetMainDialog and not by the constructor; null before that and after the registered
// dialog is destroyed.
CQarnDlg* g_pMainDlg = nullptr;

// Texts of the main dialog (string-table IDs).
enum : uint32_t {
  // Entries without a value count on from the one before: kTxtMode is 21002, so
  // kTxtProtocolMonitor, 15 places later, is 21017. An entry inserted inside such a row shifts the
  // IDs after it, and those controls would show other texts.
  kTxtMode = 21002, kTxtFunctions, kTxtCurrentSettings, kTxtSramMemory, kTxtCurrentSimultime, kTxtOnline,
  kTxtSimul, kTxtFile, kTxtRecord, kTxtRealtime, kTxtTrigger, kTxtRecordTimed, kTxtInfo, kTxtAutoname,
  kTxtNetMap, kTxtProtocolMonitor,
  kTxtPlugin = 21020, kTxtReset, kTxtConnectKey, kTxtConnect, kTxtDisconnect, kTxtSettings, kTxtExtSignal,
  kTxtExtAlarm, kTxtUseGlobalNodemap, kTxtNodemap, kTxtVersionInfo, kTxtHelp, kTxtExit, kTxtLwlMeasure,
  kTxtRecordFile = 21044, kTxtSimulationFile, kTxtReplayPosition, kTxtLoadCurrent, kTxtLoadPeak,
  kTxtPluginList, kTxtRecordFolder, kTxtSimulationFolder,
  kTxtWhatsThis = 21053,
  kTxtInfoAbout = 21001,
  kTxtGlobalStatistics = 2002, kTxtLog = 2003, kTxtFingerprint = 2004,
};

// The visible name of a text with a mnemonic.
QString Plain(QString text) { return text.remove('&'); }

// What the monitor windows may ask of this dialog.
class CMainDialogOwner final : public CMonitorOwner {
 public:
  explicit CMainDialogOwner(CQarnDlg* dialog) : CMonitorOwner(dialog), dialog_(dialog) {}
  CQtHost* Host() const override { return dialog_->Host(); }
  // Raises the same signal as F2 and the Connect button, so a monitor window's request takes the
  // same way as the dialog's own.
  void ConnectDisconnect() override { emit dialog_->connectDisconnectRequested(); }
  // The flag alone changes nothing on screen; UpdateControls carries it to the Exit button. OnExit
  // checks it as well, for Escape and the close box.
  void SetExitBlocked(bool blocked) override {
    dialog_->SetExitAllowed(!blocked);
    dialog_->UpdateControls();
  }

 private:
  CQarnDlg* dialog_;
};

}  // namespace

CQarnDlg* MainDialog() { return g_pMainDlg; }
void SetMainDialog(CQarnDlg* dialog) { g_pMainDlg = dialog; }

// The registry has to exist before BuildControls, which binds the monitor check boxes to it. The
// plug-in control, the settings buttons and the Wire methods come after BuildControls, because the
// controls they work on are created there. A null host leaves the dialog without posts and notices
// but otherwise built.
CQarnDlg::CQarnDlg(CQtHost* host, QWidget* parent) : QDialog(parent), host_(host) {
  setObjectName("mainDialog");
  setWindowTitle(ResText(21000));
  setWindowIcon(ApplicationIcon());
  setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                 Qt::WindowCloseButtonHint);
  auto* monitorOwner = new CMainDialogOwner(this);
  monitors_ = new CMonitorRegistry(this, monitorOwner);
  BuildControls();
  // The settings dialogs: settings, trigger, signal and alarm outputs, node
  // map. What they change shows through the settings changes (options,
  // indicators 7 and 8: settings_refresh.cpp).
  ConnectSettingsButtons(this);
  connect(&CStatusIndicators::Instance(), &CStatusIndicators::triggerSettingsRequested, this,
          [this] { RunTriggerSettings(0, this); });
  connection_ = new CConnectControl(this, host_);
  // The monitor windows learn of a started run through their owner, so they need not know the
  // connect control.
  connect(connection_, &CConnectControl::runStarted, monitorOwner, &CMonitorOwner::runStarted);
  plugins_ = new CPluginControl(ControlAs<QComboBox>(IDC_PLUGIN_LIST), ControlAs<QCheckBox>(IDC_PLUGIN), this, host_);
  InstallPluginRightsOpener();
  WireReplayControls();
  WireModeControls();
  WireSettingsChanges();
  connect(this, &CQarnDlg::connectDisconnectRequested, this, &CQarnDlg::OnConnectDisconnectKey);
  // The indicators name the window that asked, and it is passed on so that the "Please wait...."
  // window of a stop belongs to it. The signal in the connection above carries no such window.
  connect(&CStatusIndicators::Instance(), &CStatusIndicators::connectDisconnectRequested, this,
          [this](QWidget* asking) { ConnectDisconnect(asking); });
  if (host_) {
    host_->SetMainWindow(this);
    connect(host_, &CQtHost::postArrived, this, &CQarnDlg::OnPost);
    connect(host_, &CQtHost::noticeArrived, this, &CQarnDlg::OnNotice);
  }
}

CQarnDlg::~CQarnDlg() {
  // Cleared just when it still points here, so destroying this dialog does not unregister another
  // one that was set since.
  if (g_pMainDlg == this) g_pMainDlg = nullptr;
  // After an ordinary exit OnExit has already called Shutdown, so Shutdown has to bear a second
  // call.
  Shutdown();
}

void CQarnDlg::ConnectDisconnect(QWidget* askingWindow) { connection_->ConnectDisconnect(askingWindow); }

// Gives null for an ID that was not registered. UpdateControls uses the result directly, so each
// ID in its table must have been through Register.
QWidget* CQarnDlg::Control(int id) const { return controls_.value(id); }

// Makes a control findable by its ID, for the dialog through controls_ and from outside through
// the object name: ID 1005 would become "ctl1005". The accessible name loses its ampersands, so
// "&Connect" is read out as "Connect". Registering an ID twice makes the later control the one
// that is found.
void CQarnDlg::Register(int id, QWidget* control, const QString& accessibleName) {
  control->setObjectName(QStringLiteral("ctl%1").arg(id));
  control->setProperty("controlId", id);
  control->setAccessibleName(Plain(accessibleName));
  SetControlId(control, id);  // its pop-up help
  controls_.insert(id, control);
}

// ---------------------------------------------------------------------------
// Controls

void CQarnDlg::BuildControls() {
  auto* top = new QVBoxLayout(this);
  // The dialog is never narrower than its controls need (nor than 680).
  top->setSizeConstraint(QLayout::SetMinimumSize);
  top->addStrut(680);
  top->setContentsMargins(10, 6, 10, 0);
  top->setSpacing(8);
  BuildMenu();
  // BuildMenu must have run, since it creates menuBar_. As the layout's menu bar it stays outside
  // the margins set above.
  top->setMenuBar(menuBar_);

  auto* upper = new QHBoxLayout;
  upper->setSpacing(10);
  // The stretch factors share spare width 3 to 2 between the mode group and the functions group;
  // the settings and load groups below use the same ratio.
  upper->addWidget(BuildModeGroup(), 3);
  upper->addWidget(BuildFunctionsGroup(), 2);
  top->addLayout(upper);
  top->addWidget(BuildSettingsAndLoad());
  top->addWidget(BuildButtons());

  // The status bar's place: the common status bar (child 185) goes here.
  statusArea_ = new QWidget(this);
  statusArea_->setObjectName("statusBarArea");
  auto* statusLayout = new QHBoxLayout(statusArea_);
  statusLayout->setContentsMargins(0, 0, 0, 0);
  top->addWidget(statusArea_);
  InstallContextHelp(this);

  // A shortcut works wherever the focus is inside this window. Unlike the Connect button it is not
  // disabled during a stop; CConnectControl ignores requests while a start or stop is under way.
  auto* f2 = new QShortcut(QKeySequence(Qt::Key_F2), this);
  connect(f2, &QShortcut::activated, this, &CQarnDlg::connectDisconnectRequested);
}

void CQarnDlg::BuildMenu() {
  menuBar_ = new QMenuBar(this);
  QMenu* help = menuBar_->addMenu(ResText(kTxtHelp));
  // F1 opens the page of the dialog; Shift+F1 the pop-up of the focused
  // control.
  SetHelpKey(help->addAction(Plain(ResText(kTxtHelp)), this, &CQarnDlg::OnHelpTopic));
  QAction* whatsThis = help->addAction(ResText(kTxtWhatsThis), this, [] { QWhatsThis::enterWhatsThisMode(); });
  whatsThis->setShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F1));
  whatsThis->setShortcutContext(Qt::WidgetShortcut);  // shown in the menu; the key itself is the pop-up's
  help->addSeparator();
  // The system menu's "Inf&o about Velmorantix..." (when the text is not empty).
  if (!ResText(kTxtInfoAbout).isEmpty()) help->addAction(ResText(kTxtInfoAbout), this, &CQarnDlg::OnVersionInfo);
}

// Lays the group out on a grid of four columns: row 0 the modes, 1 and 2 the record file, 3 a
// line, 4 and 5 the simulation file, 6 the replay time, 7 the slider, 8 the node map. A new row in
// between means renumbering those below it.
QWidget* CQarnDlg::BuildModeGroup() {
  auto* group = new QGroupBox(ResText(kTxtMode), this);
  group->setAccessibleName(ResText(kTxtMode));
  auto* grid = new QGridLayout(group);
  grid->setHorizontalSpacing(8);
  grid->setVerticalSpacing(6);

  // Both radio buttons have the group box as parent, which is what makes Qt switch one off when
  // the other is chosen.
  auto* online = new QRadioButton(ResText(kTxtOnline), group);
  auto* simul = new QRadioButton(ResText(kTxtSimul), group);
  Register(IDC_ONLINE, online, ResText(kTxtOnline));
  Register(IDC_SIMUL, simul, ResText(kTxtSimul));
  auto* modes = new QHBoxLayout;
  modes->addWidget(online);
  modes->addSpacing(16);
  modes->addWidget(simul);
  modes->addStretch();
  grid->addLayout(modes, 0, 0, 1, 4);

  // A file's name with its "File..." button on one grid row, and under it
  // the mode's own check box, "Autoname" and the autoname folder; the caller
  // adds its buttons to that second row and places it over the whole width
  // (a row of its own keeps every control's minimum width, so the folder
  // never covers a button). The folder keeps its place while it is hidden:
  // "Autoname" shows it without moving a control or growing the group.
  struct FileRows {
    int editId, browseId;
    uint32_t fileText;
    int optionId;
    uint32_t optionText;
    int autoId, folderId;
    uint32_t folderText;
  };
  // Fills grid row "row" and returns the second row's layout, which has no parent yet: the caller
  // must add it to the grid at row + 1. Called with 1, it puts name and button on row 1, and the
  // caller places the options on row 2. The edit is passed in because the simulation file needs
  // one that takes drops.
  auto addFileRows = [&](int row, QLineEdit* edit, const FileRows& ids) {
    edit->setPlaceholderText(ResText(ids.fileText));
    auto* browse = new QPushButton(ResText(kTxtFile), group);
    Register(ids.editId, edit, ResText(ids.fileText));
    Register(ids.browseId, browse, ResText(kTxtFile));
    // Both "File..." buttons carry the same text; the description tells a screen reader which file
    // each one is for. The two "Autoname" boxes are told apart in the same way.
    browse->setAccessibleDescription(ResText(ids.fileText));
    grid->addWidget(edit, row, 0, 1, 3);
    grid->addWidget(browse, row, 3);

    auto* option = new QCheckBox(ResText(ids.optionText), group);
    auto* autoName = new QCheckBox(ResText(kTxtAutoname), group);
    auto* folder = new QLineEdit(group);
    folder->setReadOnly(true);
    // Wide enough to show a folder's name, not a few letters of it.
    folder->setMinimumWidth(folder->fontMetrics().averageCharWidth() * 20);
    // The policy is read, changed and set back, so the line edit's usual stretching is kept and
    // just the hidden state changes.
    QSizePolicy keepPlace = folder->sizePolicy();
    keepPlace.setRetainSizeWhenHidden(true);
    folder->setSizePolicy(keepPlace);
    Register(ids.optionId, option, ResText(ids.optionText));
    Register(ids.autoId, autoName, ResText(kTxtAutoname));
    autoName->setAccessibleDescription(ResText(ids.fileText));
    Register(ids.folderId, folder, ResText(ids.folderText));
    auto* options = new QHBoxLayout;
    options->addWidget(option);
    options->addWidget(autoName);
    options->addWidget(folder, 1);
    return options;
  };

  // Record file: name, "File...", "Record", "Autoname" with its folder,
  // "Trigger..." and "Record..." (timed recording).
  QHBoxLayout* recordRow = addFileRows(1, new QLineEdit(group),
                                       {IDC_RECORD_FILE, IDC_RECORD_FILE_BROWSE, kTxtRecordFile, IDC_RECORD,
                                        kTxtRecord, IDC_RECORD_AUTONAME, IDC_RECORD_FOLDER, kTxtRecordFolder});
  auto* trigger = new QPushButton(ResText(kTxtTrigger), group);
  auto* recordTimed = new QPushButton(ResText(kTxtRecordTimed), group);
  Register(IDC_TRIGGER, trigger, ResText(kTxtTrigger));
  Register(IDC_RECORD_TIME, recordTimed, ResText(kTxtRecordTimed));
  recordRow->addWidget(trigger);
  recordRow->addWidget(recordTimed);
  grid->addLayout(recordRow, 2, 0, 1, 4);

  auto* line = new QFrame(group);
  line->setFrameShape(QFrame::HLine);
  line->setFrameShadow(QFrame::Sunken);
  grid->addWidget(line, 3, 0, 1, 4);

  // Simulation file: name (a dropped file is taken), "File...",
  // "Realtime", "Autoname" with its folder, "Info...".
  QHBoxLayout* simRow = addFileRows(4, new CDragDropFileEdit(group),
                                    {IDC_SIMULATION_FILE, IDC_SIMULATION_FILE_BROWSE, kTxtSimulationFile,
                                     IDC_REALTIME, kTxtRealtime, IDC_SIMULATION_AUTONAME, IDC_SIMULATION_FOLDER,
                                     kTxtSimulationFolder});
  auto* info = new QPushButton(ResText(kTxtInfo), group);
  Register(IDC_SIMULATION_INFO, info, ResText(kTxtInfo));
  simRow->addWidget(info);
  grid->addLayout(simRow, 5, 0, 1, 4);

  auto* timeLabel = new QLabel(ResText(kTxtCurrentSimultime), group);
  auto* simTime = new QLineEdit(group);
  simTime->setReadOnly(true);
  simTime->setFixedWidth(170);
  timeLabel->setBuddy(simTime);
  Register(IDC_SIMULTIME, simTime, ResText(kTxtCurrentSimultime));
  auto* slider = new QSlider(Qt::Horizontal, group);
  // An empty range stands for "no position to choose": UpdateControls enables the slider just when
  // its maximum is above 0.
  slider->setRange(0, 0);
  Register(IDC_SLIDER, slider, ResText(kTxtReplayPosition));
  auto* timeRow = new QHBoxLayout;
  timeRow->addWidget(timeLabel);
  timeRow->addWidget(simTime);
  timeRow->addStretch();
  grid->addLayout(timeRow, 6, 0, 1, 4);
  grid->addWidget(slider, 7, 0, 1, 4);

  auto* useGlobal = new QCheckBox(ResText(kTxtUseGlobalNodemap), group);
  auto* nodemap = new QPushButton(ResText(kTxtNodemap), group);
  Register(IDC_USE_GLOBAL_NODEMAP, useGlobal, ResText(kTxtUseGlobalNodemap));
  Register(IDC_NODEMAP, nodemap, ResText(kTxtNodemap));
  auto* mapRow = new QHBoxLayout;
  mapRow->addWidget(useGlobal);
  mapRow->addStretch();
  mapRow->addWidget(nodemap);
  grid->addLayout(mapRow, 8, 0, 1, 4);
  // Spare width goes to column 0 and so to the file names; the "File..." buttons in column 3 keep
  // their own width.
  grid->setColumnStretch(0, 1);
  return group;
}

QWidget* CQarnDlg::BuildFunctionsGroup() {
  auto* group = new QGroupBox(ResText(kTxtFunctions), this);
  group->setAccessibleName(ResText(kTxtFunctions));
  auto* box = new QVBoxLayout(group);
  box->setSpacing(5);
  // One entry for each monitor window: control ID, text and kind. The loop below turns an entry
  // into a check box and binds it, so a further monitor needs a further entry here and no code of
  // its own.
  const struct {
    int id;
    uint32_t text;
    MonitorKind kind;
  } monitors[] = {
      {IDC_NETMAP, kTxtNetMap, MonitorKind::NetMap},
      {IDC_PROTOCOL_MONITOR, kTxtProtocolMonitor, MonitorKind::ProtocolMonitor},
      {IDC_GLOBAL_STATISTICS, kTxtGlobalStatistics, MonitorKind::GlobalStatistics},
      {IDC_LOG, kTxtLog, MonitorKind::Log},
      {IDC_FINGERPRINT, kTxtFingerprint, MonitorKind::FingerPrint},
  };
  for (const auto& m : monitors) {
    auto* check = new QCheckBox(ResText(m.text), group);
    Register(m.id, check, ResText(m.text));
    box->addWidget(check);
    // From here on the registry ties the check box to its kind of window; the dialog adds no
    // handler itself.
    monitors_->Bind(m.kind, check);
  }
  auto* lwl = new QCheckBox(ResText(kTxtLwlMeasure), group);  // kept hidden, without a handler
  Register(IDC_LWL_MEASURE, lwl, ResText(kTxtLwlMeasure));
  lwl->hide();
  box->addSpacing(6);

  auto* pluginList = new QComboBox(group);
  pluginList->setMinimumContentsLength(12);
  auto* plugin = new QCheckBox(ResText(kTxtPlugin), group);
  Register(IDC_PLUGIN_LIST, pluginList, ResText(kTxtPluginList));
  Register(IDC_PLUGIN, plugin, ResText(kTxtPlugin));
  auto* pluginRow = new QHBoxLayout;
  pluginRow->addWidget(pluginList, 1);
  pluginRow->addWidget(plugin);
  box->addLayout(pluginRow);
  box->addStretch();

  auto* settings = new QPushButton(ResText(kTxtSettings), group);
  auto* extSignal = new QPushButton(ResText(kTxtExtSignal), group);
  auto* extAlarm = new QPushButton(ResText(kTxtExtAlarm), group);
  // These three buttons are only created and registered here. The constructor connects them
  // afterwards through ConnectSettingsButtons.
  Register(IDC_SETTINGS, settings, ResText(kTxtSettings));
  Register(IDC_EXT_SIGNAL_OUTPUT, extSignal, ResText(kTxtExtSignal));
  Register(IDC_EXT_ALARM_OUTPUT, extAlarm, ResText(kTxtExtAlarm));
  box->addWidget(settings);
  auto* extRow = new QHBoxLayout;
  extRow->addWidget(extSignal);
  extRow->addWidget(extAlarm);
  box->addLayout(extRow);
  return group;
}

QWidget* CQarnDlg::BuildSettingsAndLoad() {
  auto* row = new QWidget(this);
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(10);

  auto* settingsGroup = new QGroupBox(ResText(kTxtCurrentSettings), row);
  settingsGroup->setAccessibleName(ResText(kTxtCurrentSettings));
  auto* settingsText = new QLineEdit(settingsGroup);
  settingsText->setReadOnly(true);
  Register(IDC_SETTINGS_TEXT, settingsText, ResText(kTxtCurrentSettings));
  (new QVBoxLayout(settingsGroup))->addWidget(settingsText);
  layout->addWidget(settingsGroup, 3);

  auto* loadGroup = new QGroupBox(ResText(kTxtSramMemory), row);
  loadGroup->setAccessibleName(ResText(kTxtSramMemory));
  auto* current = new QProgressBar(loadGroup);
  auto* peak = new QProgressBar(loadGroup);
  for (QProgressBar* bar : {current, peak}) {
    // The bars take the load on a scale of one byte: 128 fills about half and 255 the whole bar.
    // Both start empty.
    bar->setRange(0, 255);
    bar->setValue(0);
    bar->setTextVisible(false);
    bar->setFixedHeight(16);
  }
  auto* reset = new QPushButton(ResText(kTxtReset), loadGroup);
  Register(IDC_LOAD_CURRENT, current, ResText(kTxtLoadCurrent));
  Register(IDC_LOAD_PEAK, peak, ResText(kTxtLoadPeak));
  Register(IDC_RESET_PEAK, reset, ResText(kTxtReset));
  auto* loadLayout = new QHBoxLayout(loadGroup);
  loadLayout->addWidget(current, 1);
  loadLayout->addWidget(peak, 1);
  loadLayout->addWidget(reset);
  layout->addWidget(loadGroup, 2);
  return row;
}

QWidget* CQarnDlg::BuildButtons() {
  auto* row = new QWidget(this);
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 4);
  auto* connectButton = new QPushButton(ResText(kTxtConnectKey), row);
  // Enter presses this button. The buttons created below switch autoDefault off; otherwise focus
  // on one of them would take the default role away and Enter would, for instance, open the help
  // instead of connecting.
  connectButton->setDefault(true);
  connectButton->setMinimumWidth(120);
  Register(IDC_CONNECT, connectButton, ResText(kTxtConnectKey));
  connect(connectButton, &QPushButton::clicked, this, &CQarnDlg::connectDisconnectRequested);
  layout->addWidget(connectButton);

  whatsThisButton_ = MakeWhatsThisButton(row);
  // Hidden until ApplyContextHelpButton turns it on; the stretch before it keeps it with the
  // right-hand buttons.
  whatsThisButton_->hide();
  layout->addStretch();
  layout->addWidget(whatsThisButton_);

  auto* versionInfo = new QPushButton(ResText(kTxtVersionInfo), row);
  auto* help = new QPushButton(ResText(kTxtHelp), row);
  auto* exitButton = new QPushButton(ResText(kTxtExit), row);
  Register(IDC_VERSION_INFO, versionInfo, ResText(kTxtVersionInfo));
  Register(IDC_HELP, help, ResText(kTxtHelp));
  Register(IDC_EXIT, exitButton, ResText(kTxtExit));
  connect(versionInfo, &QPushButton::clicked, this, &CQarnDlg::OnVersionInfo);
  connect(help, &QPushButton::clicked, this, &CQarnDlg::OnHelpTopic);
  connect(exitButton, &QPushButton::clicked, this, [this] { OnExit(); });
  for (QPushButton* b : {versionInfo, help, exitButton}) {
    b->setAutoDefault(false);
    layout->addWidget(b);
  }
  return row;
}

// ---------------------------------------------------------------------------
// Texts and enabling

void CQarnDlg::UpdateSettingsText() {
  // Works on a snapshot of the parameters, so the text is put together from one consistent state.
  const S_PARAMETERS p = SettingsSnapshot();
  const std::string text = SettingsText(SettingsTextInputOf(p, g_FileInfo.Get()));
  ControlAs<QLineEdit>(IDC_SETTINGS_TEXT)->setText(QString::fromStdString(text));
}

// Recomputes the state of the run-dependent controls from the run state, the parameters and the
// dialog's flags, not from what the controls showed before. It can therefore be called after any
// change and as often as wanted. Code that changes one of these inputs has to call it, or the
// window keeps showing the earlier state.
void CQarnDlg::UpdateControls() {
  const uint32_t state = g_ConnectState.load();
  const bool idle = state == RUN_IDLE;
  // A connect control that does not exist yet counts as "not stopping".
  const bool stopping = connection_ && connection_->Stopping();
  uint32_t mode = MODE_SIMULATION;
  bool recordToFile = false;
  {
    // Held just for the two reads; the widget calls below can set off handlers, which must be free
    // to take the lock themselves.
    std::lock_guard lock(ParamsMutex());
    mode = g_Parameters.OperatingMode;
    recordToFile = g_Parameters.RecordToFile != 0;
  }
  const bool online = mode == MODE_ONLINE;
  const bool simulIdle = idle && !online;
  const bool onlineIdle = idle && online;
  const bool slider = ControlAs<QSlider>(IDC_SLIDER)->maximum() > 0;
  // One row for each control with the condition that enables it. When idle in online mode with a
  // usable adapter but RecordToFile at 0, "Record" is enabled while "Trigger...", "Autoname" and
  // "Record..." stay grey; setting RecordToFile enables those three at the next call. The global
  // node map choice is the one entry that names a running state: it stays open during an online
  // run, but not during a replay.
  const struct {
    int id;
    bool on;
  } table[] = {
      {IDC_ONLINE, idle && adapterUsable_},
      {IDC_SIMUL, idle},
      {IDC_REALTIME, simulIdle},
      {IDC_SIMULATION_FILE_BROWSE, simulIdle},
      {IDC_SIMULATION_AUTONAME, simulIdle},
      {IDC_SIMULATION_FILE, simulIdle},
      {IDC_SIMULATION_INFO, simulIdle},
      {IDC_SLIDER, simulIdle && slider},
      {IDC_USE_GLOBAL_NODEMAP, simulIdle || state == RUN_ONLINE},
      {IDC_NODEMAP, idle},
      {IDC_EXIT, idle && exitAllowed_},
      {IDC_RECORD_FILE, onlineIdle},
      {IDC_RECORD_FILE_BROWSE, onlineIdle && adapterUsable_},
      {IDC_RECORD, onlineIdle && adapterUsable_},
      {IDC_TRIGGER, onlineIdle && adapterUsable_ && recordToFile},
      {IDC_RECORD_AUTONAME, onlineIdle && adapterUsable_ && recordToFile},
      {IDC_RECORD_TIME, onlineIdle && adapterUsable_ && recordToFile},
      {IDC_EXT_SIGNAL_OUTPUT, adapterUsable_},
      {IDC_EXT_ALARM_OUTPUT, adapterUsable_},
  };
  // A stop under way overrides the whole table, including the output buttons, which otherwise
  // depend on the adapter alone.
  for (const auto& row : table) Control(row.id)->setEnabled(row.on && !stopping);
  // The file names cannot change during a run: read-only, and no drops.
  for (int id : {IDC_RECORD_FILE, IDC_SIMULATION_FILE}) {
    auto* edit = ControlAs<QLineEdit>(id);
    edit->setReadOnly(!idle || stopping);
    // The simulation edit already refuses drops while read-only; the record edit is a plain
    // QLineEdit, and this treats both alike.
    edit->setAcceptDrops(idle && !stopping);
  }
  auto* connectButton = ControlAs<QPushButton>(IDC_CONNECT);
  // The text follows the run state and not the stop, so during a stop the button reads as the
  // disconnect text, greyed, until the state is idle again.
  connectButton->setText(idle ? ResText(kTxtConnectKey) : ResText(kTxtDisconnect));
  // Register stored the name of the first text, so it has to be renewed whenever the button's text
  // changes.
  connectButton->setAccessibleName(Plain(connectButton->text()));
  // A stop under way: no further run command until the run has ended.
  connectButton->setEnabled(!stopping);
  // The time belongs to a replay; a value left from one would be misleading in online mode.
  if (online) ControlAs<QLineEdit>(IDC_SIMULTIME)->clear();
  const bool recordAuto = ControlAs<QCheckBox>(IDC_RECORD_AUTONAME)->isChecked();
  const bool simAuto = ControlAs<QCheckBox>(IDC_SIMULATION_AUTONAME)->isChecked();
  // The folder is shown just while its "Autoname" is checked, even when that box is disabled. Its
  // place is kept while hidden, so nothing moves.
  Control(IDC_RECORD_FOLDER)->setVisible(recordAuto);
  Control(IDC_SIMULATION_FOLDER)->setVisible(simAuto);
}

// ---------------------------------------------------------------------------
// Messages of the workers

void CQarnDlg::OnPost(uint32_t message, uint32_t, qint64) {
  // WM_SRAM_LOAD_UPDATE and WM_INDICATORS_UPDATE: the load bars and the
  // indicator refreshers. WM_NETMAP_UPDATE and the statistics refreshes
  // reach the open monitor windows, which listen to the host themselves.
  CStatusIndicators::Instance().OnPost(message);
}

void CQarnDlg::OnNotice(WindowNotice notice, int arg, int arg2) {
  // The indicators see each notice first, and true from them means it is dealt with. A notice that
  // they take does not reach the cases below.
  if (CStatusIndicators::Instance().OnNotice(notice, arg, arg2)) return;
  switch (notice) {
    case WindowNotice::SettingsText: {
      // A replay's header has been read: its node map, unless the global
      // one is chosen.
      UpdateSettingsText();
      // The choice is read under the lock and acted on after it is released, so the parameter lock
      // is not held while the node map is replaced.
      bool fileMap = false;
      {
        std::lock_guard lock(ParamsMutex());
        fileMap = g_Parameters.OperatingMode == MODE_SIMULATION && !g_Parameters.UseGlobalNodeMap;
      }
      // The mode alone is not enough: simulation can be chosen while nothing runs, and the file's
      // map is taken over just during a replay. With the global map chosen, g_NodeAlias stays as
      // it is.
      if (fileMap && g_ConnectState.load() == RUN_SIMULATION) g_NodeAlias.Set(g_FileNodeMap.Get());
      break;
    }
    case WindowNotice::ReplayTime: ShowReplayTime(); break;
    default: break;
  }
}

// ---------------------------------------------------------------------------
// Help and version information

void CQarnDlg::OnHelpTopic() { ShowHelpTopic(QStringLiteral("::/html/idd_qarn_dialog.htm")); }

void CQarnDlg::OnVersionInfo() {
  CAboutDlg about(this);
  about.exec();
}

void CQarnDlg::ApplyContextHelpButton(bool on) {
  // The context-help caption button becomes the "?" button; with it the
  // window has no minimize box.
  whatsThisButton_->setVisible(on);
  // Qt hides a visible window when its flags change, so a caller that switches this on an open
  // dialog has to show it again. When the flag already has the wanted value, nothing happens.
  setWindowFlag(Qt::WindowMinimizeButtonHint, !on);
}

// ---------------------------------------------------------------------------
// Exit

void CQarnDlg::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // The splash belongs to the first showing. The flag is cleared before the splash opens, so a
  // later show event, such as one after a change of window flags, does not bring it up again.
  if (!splashPending_) return;
  splashPending_ = false;
  CSplashWnd::ShowSplash(this);
}

// QDialog's own reject would hide the dialog at once, even during a run; the way through OnExit
// keeps it open when the exit is refused.
void CQarnDlg::reject() {
  // Escape is "Exit" (its button has the cancel ID).
  OnExit();
}

void CQarnDlg::closeEvent(QCloseEvent* event) {
  // Once shut down, a close is accepted without asking again. Otherwise OnExit decides, and a
  // refusal ignores the event, which leaves the window open.
  if (shutDown_ || OnExit()) {
    event->accept();
    return;
  }
  event->ignore();
}

// Returns true when the dialog has been shut down, now or earlier, and false when it must stay
// open. Starting and Stopping are asked besides the run state because they cover its edges: a
// start that is still being prepared, and a stopped run whose end has not yet reached the connect
// control.
bool CQarnDlg::OnExit() {
  if (shutDown_) return true;
  // A run being started or stopped still uses the stores the shutdown frees.
  const bool runUnderWay = g_ConnectState.load() != RUN_IDLE || DataFetchActive() ||
                           connection_->Starting() || connection_->Stopping();
  // Both refusals give just a beep and change nothing, so the user can try again after the run has
  // ended or the monitor window has released the exit.
  if (runUnderWay || !exitAllowed_) {
    QApplication::beep();
    return false;
  }
  // Shutdown comes before done: done closes the dialog, and with that the program goes on to its
  // end.
  Shutdown();
  done(QDialog::Rejected);
  return true;
}

}  // namespace vx::ui
