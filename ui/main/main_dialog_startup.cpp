// The main dialog's start-up (the start-up of the whole analyzer; its
// shutdown is in shutdown.cpp). Everything here runs on the GUI thread.
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLayout>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <algorithm>
#include <memory>

#include "acquisition/data_fetch.h"
#include "acquisition/program_start.h"
#include "common/common_status_bar.h"
#include "common/help_window.h"
#include "common/placement_fit.h"
#include "common/qt_host.h"
#include "common/qt_pool_threads.h"
#include "common/res_text.h"
#include "common/status_indicators.h"
#include "common/title_suffix.h"
#include "common/window_placements.h"
#include "core/parameters.h"
#include "core/replay_points.h"
#include "core/run_state.h"
#include "core/string_ids.h"
#include "core/string_table.h"
#include "decode/ape_ring.h"
#include "decode/ape_ring_create.h"
#include "driver/adapter_bringup.h"
#include "files/log_store.h"
#include "files/node_map.h"
#include "files/parameter_file.h"
#include "files/record_file.h"
#include "main/app.h"
#include "main/main_dialog.h"
#include "main/monitor_registry.h"
#include "main/plugin_control.h"
#include "main/splash.h"
#include "main/startup_stores.h"
#include "platform/device.h"
#include "platform/folders.h"
#include "platform/named_sync.h"
#include "platform/private_folder.h"
#include "platform/registry_file.h"
#include "platform/system_info.h"
#include "plugins/plugin_server.h"
#include "settings/settings_changes.h"

namespace vx::ui {

namespace {

constexpr uint32_t kCaptionId = 21000;          // "VELMORANTIX"
constexpr uint32_t kCreateHandleErrorId = 21039; // "Internal Error (CreateHandle)"
constexpr uint32_t kWarningId = 111;  // "Warning"
constexpr uint32_t kPleaseWaitId = vx::ids::kPleaseWait;

bool SupportedOsCode(uint32_t code) { return code == 1 || code == 2 || code == 4 || (code >= 8 && code <= 16); }

// The named events of the run, with their initial states.
constexpr struct {
  const char* name;
  bool set;
} kNamedEvents[] = {
    {"APEUpdateFinished", true},     {"APEUpdateSuspended", false}, {"LogUpdateFinished", true},
    {"LogUpdateSuspended", false},   {"DataFetchThreadFinished", false}, {"PluginConnection", true},
    {"PluginConnectionThreadFinished", false},
};

constexpr uint32_t kNameTooLongId = 21054;  // the command line's file name does not fit

// A stored file name as the file system spells it.
QString FileNameText(std::string_view name) { return QFile::decodeName(QByteArray(name.data(), qsizetype(name.size()))); }

}  // namespace

void CQarnDlg::Warn(const QString& text) {
  startupWarnings_ << text;
  vx::Host().ShowMessage({text.toStdString(), ResString(kWarningId), BoxIcon::Warning, kMainWindow});
}

void CQarnDlg::Startup(const StartupOptions& options) {
  started_ = true;
  settling_ = true;  // the start-up shows the settings itself
  // 1. The splash: it comes with the dialog's first showing, over it, for a
  // moment, and goes at the first key or click; the GUI thread does not
  // sleep for it.
  CSplashWnd::EnableSplash(options.splash);
  splashPending_ = options.splash;
  // 3-4. The Help menu carries "Inf&o about Velmorantix..."; the icon is set.
  // 5. The name tables are read from the string table where they are used.

  // 6-32. The engine's start-up, the same as the program without windows':
  // the run state and the default settings, the parameter file, the element
  // ring, the log file and the node map; then this dialog's own steps; last
  // the plug-in connection server. No window shows the settings yet; this
  // dialog shows them once they are settled.
  ProgramStartOptions startup;
  startup.parameterFile = DefaultParameterFilePath();
  startup.startPluginServer = SupportedOsCode(kLinuxOsCode) && options.startPlugins;
  startup.frontEndThreads = QtPoolThreads();
  startup.beforePluginServer = [this, &options](const ProgramStart& start) { StartWindows(options, start); };
  pluginsStarted_ = StartUpProgram(startup).pluginServerStarted;

  CheckStartupSimulationFile(options);
  // 33. The caption with the suffix.
  setWindowTitle(QString::fromStdString(WithTitleSuffix(ResString(kCaptionId))));
  // 34.
  UpdateControls();
  settling_ = false;  // from here on the dialog follows every change
  PlaceAtStartup();
}

void CQarnDlg::StartWindows(const StartupOptions& options, const ProgramStart& start) {
  StartupPlacements();
  TakeCommandLineFile(options.arguments);
  ShowStartupOptions();
  // 13. The dialog's position (its size is its own): placed at the end, when
  // its size is known. 14. The load bars (range 0 to 255 from their
  // construction). 15-16. No monitor window is open; the named events.
  CreateNamedObjects();
  // 17-18. The element store (made by the engine's start-up) and the log
  // page store; 19. the log file has been opened there; 20. every node's
  // statistics rows have been taken from the template.
  CreateStores(start.ring);
  // 21. The status bar; from here on the windows reach this dialog.
  CreateStatusBar();
  SetMainDialog(this);
  // 22. The capture adapter. A refused runtime folder is said once: the
  // adapter emulator, when it is in the devices' place, cannot run without
  // it, and neither can plug-ins.
  if (!start.runtimeFolderRefused.empty()) {
    vx::Host().ShowMessage({PrivateFolderRefusedText(start.runtimeFolderRefused), ResString(vx::ids::kError),
                            BoxIcon::Error, kMainWindow});
  }
  const bool emulatorRefused = !start.runtimeFolderRefused.empty() && HasDeviceProvider();
  if (options.bringUpAdapter && !emulatorRefused) BringUpAdapterWithInfo();
  // 23. Plug-ins, for a supported system.
  StartupPluginList();
  // 24. Without an adapter: simulation only.
  ApplySimulationOnlyRule();
  ShowStartupSettings();
}

void CQarnDlg::StartupPlacements() {
  // 8. The default placements; 9. the placement file (the engine's start-up
  // has read the default parameter file).
  g_WindowPlacements = DefaultPlacements();
  LoadStartupPlacements();
}

void CQarnDlg::TakeCommandLineFile(const QStringList& arguments) {
  // 10. One argument: the record file to replay.
  if (arguments.size() != 1) return;
  const std::string path = QFile::encodeName(arguments.front()).toStdString();
  if (path.size() < sizeof(g_Parameters.SimulationFileName)) {
    CommitSettings(SettingsGroup::Mode, [&path](S_PARAMETERS& p) {
      p.OperatingMode = MODE_SIMULATION;
      SetParamText(p.SimulationFileName, path);
    });
  } else {
    // A name cut to fit would name another file.
    Warn(QString::fromStdString(FormatWithNumber(ResString(kNameTooLongId), sizeof(g_Parameters.SimulationFileName) - 1)));
  }
}

void CQarnDlg::ShowStartupOptions() {
  // 11-12. Context help button, "Record", "Trigger...", "Realtime".
  const S_PARAMETERS p = SettingsSnapshot();
  ApplyContextHelpButton(p.ContextHelpButton != 0);
  ControlAs<QCheckBox>(IDC_RECORD)->setChecked(p.RecordToFile != 0);
  Control(IDC_TRIGGER)->setEnabled(p.RecordToFile != 0);
  ControlAs<QCheckBox>(IDC_REALTIME)->setChecked(p.RealtimeReplay != 0);
}

void CQarnDlg::BringUpAdapterWithInfo() {
  // Loading the FPGA image takes a while: the info window shows it. The
  // dialog, not shown yet, does not own it: owning would make the dialog's
  // window now, before it is placed.
  std::unique_ptr<QWidget> wait(ShowInfoWindowNow(isVisible() ? this : nullptr, ResText(kPleaseWaitId)));
  BringUpAdapter();
}

void CQarnDlg::StartupPluginList() {
  if (SupportedOsCode(kLinuxOsCode)) LoadPlugins();
  auto* pluginList = ControlAs<QComboBox>(IDC_PLUGIN_LIST);
  const bool anyPlugin = pluginList->count() > 0;
  pluginList->setEnabled(anyPlugin);
  Control(IDC_PLUGIN)->setEnabled(anyPlugin);
}

void CQarnDlg::ApplySimulationOnlyRule() {
  // Without an adapter: simulation only, also for every parameter file
  // loaded later.
  CSettingsChanges::Instance().SetBlockRule([dialog = QPointer<CQarnDlg>(this)](S_PARAMETERS& block) {
    if (dialog && !dialog->AdapterUsable()) block.OperatingMode = MODE_SIMULATION;
  });
  CommitSettings(SettingsGroup::Mode, [](S_PARAMETERS& p) { CSettingsChanges::Instance().ApplyBlockRule(p); });
  if (!adapterUsable_) g_AlarmOutputState.store(1);
}

void CQarnDlg::ShowStartupSettings() {
  const S_PARAMETERS p = SettingsSnapshot();
  // 25. Simulation: the slider follows the replay points of the file (read
  // when the replay controls open it).
  auto* slider = ControlAs<QSlider>(IDC_SLIDER);
  slider->setRange(0, 0);
  slider->setEnabled(false);

  // 26. The current settings.
  UpdateSettingsText();
  // 27. The node map has been loaded by the engine's start-up.

  // 28-31. Mode, automatic names, always on top, file names, node map choice.
  ControlAs<QRadioButton>(p.OperatingMode == MODE_ONLINE ? IDC_ONLINE : IDC_SIMUL)->setChecked(true);
  ControlAs<QCheckBox>(IDC_RECORD_AUTONAME)->setChecked(p.RecordAutoName != 0);
  ControlAs<QCheckBox>(IDC_SIMULATION_AUTONAME)->setChecked(p.SimulationAutoName != 0);
  setWindowFlag(Qt::WindowStaysOnTopHint, p.AlwaysOnTop != 0);
  // 30. Controls, then the alarm and trigger indicators.
  UpdateControls();
  CStatusIndicators::Instance().UpdateIndicator(8);
  CStatusIndicators::Instance().UpdateIndicator(7);
  ControlAs<QLineEdit>(IDC_SIMULATION_FILE)->setText(FileNameText(ParamText(p.SimulationFileName)));
  ControlAs<QLineEdit>(IDC_RECORD_FILE)->setText(FileNameText(ParamText(p.RecordFileName)));
  ControlAs<QCheckBox>(IDC_USE_GLOBAL_NODEMAP)->setChecked(p.UseGlobalNodeMap != 0);
}

void CQarnDlg::CheckStartupSimulationFile(const StartupOptions& options) {
  // A record file named on the command line that cannot be read is told
  // (the replay controls read it quietly while the name is typed); one named
  // by the settings is told when it is there but is no record file.
  const S_PARAMETERS p = SettingsSnapshot();
  if (p.OperatingMode != MODE_SIMULATION) return;
  if (options.arguments.size() == 1) OpenSimulationFile(true);
  else if (!ParamText(p.SimulationFileName).empty()) OpenSimulationFile(false, true);
}

void CQarnDlg::PlaceAtStartup() {
  // 13. The position. The dialog takes its full size first (the status bar
  // came last): a window that still grows while it is shown has its stored
  // frame position taken for its client area's, and opens off its place by
  // the frame. The position is checked against the screens: a damaged file
  // or another screen still gives a dialog on the screen.
  if (layout()) layout()->activate();
  resize(size().expandedTo(minimumSizeHint()));
  const PlacementRect& at = g_WindowPlacements.MainDlg;
  const PlacementRect fitted = FitPlacement(PlacementRect{at.left, at.top, at.left + width(), at.top + height()},
                                            size(), AvailableScreenAreas());
  PlaceFrameAt(this, QPoint(fitted.left, fitted.top));
}

void CQarnDlg::CreateStatusBar() {
  auto* bar = new CCommonStatusBar(statusArea_);
  statusArea_->layout()->addWidget(bar);
  SetControlId(bar, IDC_STATUS_BAR);
  controls_.insert(IDC_STATUS_BAR, bar);
  // Its pane 0 click reaches the connect through the indicators' hub, as
  // every bar's does.
  // The load bars and their "Reset".
  auto* loadBars = new CSramLoadBars(ControlAs<QProgressBar>(IDC_LOAD_CURRENT),
                                     ControlAs<QProgressBar>(IDC_LOAD_PEAK), this);
  CStatusIndicators::Instance().SetLoadBars(loadBars);
  connect(ControlAs<QPushButton>(IDC_RESET_PEAK), &QPushButton::clicked, loadBars, &CSramLoadBars::ResetPeak);
  bar->UpdatePanes(kAllPanes);
}

void CQarnDlg::CreateNamedObjects() {
  for (const auto& e : kNamedEvents) {
    if (!CreateNamedEvent(e.name, e.set)) {
      vx::Host().ShowMessage({ResString(kCreateHandleErrorId), ResString(vx::ids::kError), BoxIcon::Error, kMainWindow});
      continue;
    }
    // An event left over from an earlier dialog takes its initial state.
    auto event = OpenNamedEvent(e.name);
    if (e.set) event->Set(); else event->Reset();
  }
}

void CQarnDlg::CreateStores(const ApeRingCreation& ring) {
  const std::optional<uint64_t> available = AvailableMemoryBytes();
  // The ring: clamped by memory, halved after every failed creation.
  const std::string ringWarning = ApeRingCreationWarning(ring);
  if (!ringWarning.empty()) Warn(QString::fromStdString(ringWarning));
  const StoreResult pages = SizeLogPageStore(1000, available.value_or(0), TryAllocateLogPages);
  for (const std::string& w : pages.warnings) Warn(QString::fromStdString(w));
  g_LogMaxPages.store(std::max<uint32_t>(pages.capacity, 1));
}

void CQarnDlg::BringUpAdapter() {
  // The device names in order, the FPGA image, the versions, the system and
  // the adapter's identity; its boxes come one after another. The emulator,
  // when chosen, has been put in place of the devices by the program before
  // the dialog starts.
  adapterUsable_ = StartUpAnalyzerAdapter(kMainWindow);
}

void CQarnDlg::LoadPlugins() { plugins_->LoadPluginRegistry(RegistryFilePath()); }

}  // namespace vx::ui
