// The main dialog: mode, record and simulation files, replay controls on the
// left; the monitor windows, plug-ins, settings and function dialogs on the
// right; the current settings, the adapter buffer load, connect, help and
// exit below; the common status bar at the bottom. Its start-up
// (main_dialog_startup.cpp) is the start-up of the whole analyzer.
//
// Thread: the GUI thread. Workers reach it only through the Qt host.
#pragma once

#include <QDialog>
#include <QHash>
#include <QPointer>
#include <QStringList>
#include <cstdint>
#include <string>

#include "core/host.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenuBar;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QSlider;
class QTimer;
class QToolButton;
struct S_PARAMETERS;

namespace vx {
struct ApeRingCreation;
struct ProgramStart;
}

namespace vx::ui {

class CConnectControl;
class CMonitorRegistry;
class CPluginControl;
class CQtHost;
enum class SettingsGroup;

// Control IDs of the main dialog.
enum MainDlgControl : int {
  IDC_ONLINE = 1036,
  IDC_SIMUL = 1037,
  IDC_RECORD_FILE = 1081,
  IDC_SIMULATION_FILE = 1082,
  IDC_RECORD_FILE_BROWSE = 1038,
  IDC_SIMULATION_FILE_BROWSE = 1039,
  IDC_RECORD = 1040,
  IDC_REALTIME = 1041,
  IDC_TRIGGER = 1042,
  IDC_RECORD_TIME = 1251,
  IDC_SIMULATION_INFO = 1112,
  IDC_RECORD_AUTONAME = 1225,
  IDC_RECORD_FOLDER = 1249,
  IDC_SIMULATION_AUTONAME = 1224,
  IDC_SIMULATION_FOLDER = 1250,
  IDC_SIMULTIME = 1019,
  IDC_SLIDER = 1315,
  IDC_NETMAP = 1000,
  IDC_PROTOCOL_MONITOR = 1063,
  IDC_GLOBAL_STATISTICS = 1002,
  IDC_LOG = 1003,
  IDC_FINGERPRINT = 1006,
  IDC_PLUGIN_LIST = 1227,
  IDC_PLUGIN = 1226,
  IDC_SETTINGS_TEXT = 1018,
  IDC_LOAD_CURRENT = 1043,
  IDC_LOAD_PEAK = 1044,
  IDC_RESET_PEAK = 1051,
  IDC_CONNECT = 1080,
  IDC_SETTINGS = 1009,
  IDC_EXT_SIGNAL_OUTPUT = 40100,
  IDC_EXT_ALARM_OUTPUT = 40101,
  IDC_USE_GLOBAL_NODEMAP = 1296,
  IDC_NODEMAP = 1304,
  IDC_VERSION_INFO = 57671,
  IDC_HELP = 57670,
  IDC_EXIT = 2,
  IDC_LWL_MEASURE = 1004,
  IDC_STATUS_BAR = 185,
};

// What the start-up does besides the settings (tests leave out the adapter,
// the plug-in server and the splash).
struct StartupOptions {
  bool bringUpAdapter = true;
  bool startPlugins = true;
  bool splash = true;
  QStringList arguments;  // command-line arguments after the program name
};

class CQarnDlg : public QDialog {
  Q_OBJECT

 public:
  explicit CQarnDlg(CQtHost* host, QWidget* parent = nullptr);
  ~CQarnDlg() override;

  // The start-up sequence (the dialog's initialisation).
  void Startup(const StartupOptions& options);

  // A control by its ID; null for an unknown ID.
  QWidget* Control(int id) const;
  template <typename T>
  T* ControlAs(int id) const { return qobject_cast<T*>(Control(id)); }

  // The "Current settings" text.
  void UpdateSettingsText();
  // Enables the controls by run state and mode.
  void UpdateControls();

  bool AdapterUsable() const { return adapterUsable_; }
  // Set by the adapter bring-up (tests set it directly).
  void SetAdapterUsable(bool usable) { adapterUsable_ = usable; }
  bool ExitAllowed() const { return exitAllowed_; }
  void SetExitAllowed(bool allowed) { exitAllowed_ = allowed; }
  CMonitorRegistry& Monitors() const { return *monitors_; }
  // The plug-in list and the "Plugin" box.
  CPluginControl& Plugins() const { return *plugins_; }
  // Connect and disconnect (F2, "&Connect", status pane 0, plug-ins).
  CConnectControl& Connection() const { return *connection_; }
  void ConnectDisconnect(QWidget* askingWindow = nullptr);
  void OnConnect() { ConnectDisconnect(this); }
  void OnConnectDisconnectKey() { ConnectDisconnect(this); }
  CQtHost* Host() const { return host_; }
  // The status bar's place at the bottom of the dialog.
  QWidget* StatusBarArea() const { return statusArea_; }
  // The warnings the start-up gave (also shown as message boxes).
  const QStringList& StartupWarnings() const { return startupWarnings_; }

  // The replay controls (replay_controls.cpp): reads the simulation file's
  // header (and, while idle, its replay points). A file that cannot be
  // opened or is no record file shows no replay time; report: the warning
  // says why ("not found", "not a record file"); reportUnusable: only a file
  // that is there but cannot be replayed is told, a missing one quietly not.
  void OpenSimulationFile(bool report, bool reportUnusable = false);
  void UpdateSliderRange();
  // The replay start from the slider: position 0 the file's start, n the
  // replay point n - 1.
  void UpdateReplayPosition();
  void ShowReplayTime();
  // "Info...": the simulation file's recorded versions and times.
  void OnSimulationInfo();

  // The mode, file and recording controls (mode_controls.cpp).
  void OnOnline();
  void OnSimul();
  void OnRecord();
  void OnRealtime();
  void OnUseGlobalNodeMap();
  void OnRecordFileEdit(const QString& text);
  void OnSimulationFileEdit(const QString& text);
  void OnAutoNameRecord();
  void OnAutoNameSimulation();
  void OnRecordFile();
  void OnSimulationFile();
  // "Record..." and status pane 6: the record file's timed recording.
  void OnRecordTimeSettings();
  // The folder of the next automatic record file name (edit 1249).
  void UpdateRecordFileAutoName();

  // "Exit" and closing the dialog: refused (a beep) during a run, while a
  // run is being started or stopped, or while a PAC detail is open;
  // otherwise the one shutdown runs (once) and the dialog closes. True when
  // it closed.
  bool OnExit();
  // The shutdown's first step: stops a run still going and waits for its
  // end (bounded, answering its questions); false when it did not end.
  bool EndRunForShutdown();
  // The program's end asked for by a signal (SIGTERM, SIGINT, SIGHUP): as
  // "Exit", without questions. A run is stopped first, also while a menu or
  // a dialog is open; then open popup menus are closed, open dialogs and
  // questions end as their closing box ends them (a worker's question and
  // Exit's own get the answer of a closed box), and the run's end is
  // awaited (the GUI thread does not wait: a timer comes back until the
  // exit can run); the settings are stored as at "Exit", a loaded parameter
  // file is not written back.
  void EndBySignal(int signal);
  bool EndingBySignal() const { return endBySignal_; }

 signals:
  // Connect, F2 and the status bar's pane 0 (the connect issue handles it).
  void connectDisconnectRequested();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void reject() override;

 private:
  void BuildControls();
  QWidget* BuildModeGroup();
  QWidget* BuildFunctionsGroup();
  QWidget* BuildSettingsAndLoad();
  QWidget* BuildButtons();
  void BuildMenu();
  void Register(int id, QWidget* control, const QString& accessibleName);
  void Warn(const QString& text);

  void OnPost(uint32_t message, uint32_t wParam, qint64 lParam);
  void OnNotice(vx::WindowNotice notice, int arg, int arg2);
  void WireReplayControls();
  void WireModeControls();
  // Settings changed in another window (settings_refresh.cpp).
  void WireSettingsChanges();
  void OnSettingsChanged(SettingsGroup group);
  void ShowOptions(const S_PARAMETERS& p);
  // all: a loaded file, whose files are read again in any case.
  void ShowMode(const S_PARAMETERS& p, bool all);
  void ShowNodeMapChoice(const S_PARAMETERS& p, bool all);
  void OnSliderChanged(int position);
  void OnHelpTopic();
  void OnVersionInfo();
  void ApplyContextHelpButton(bool on);
  // The start-up's own steps (main_dialog_startup.cpp), in their order: the
  // windows' part of the engine's start-up, then the command line's file,
  // the position.
  void StartWindows(const StartupOptions& options, const ProgramStart& start);
  void StartupPlacements();
  void TakeCommandLineFile(const QStringList& arguments);
  void ShowStartupOptions();
  void BringUpAdapterWithInfo();
  void StartupPluginList();
  void ApplySimulationOnlyRule();
  void ShowStartupSettings();
  void CheckStartupSimulationFile(const StartupOptions& options);
  void PlaceAtStartup();
  void CreateStatusBar();
  void CreateNamedObjects();
  void CreateStores(const ApeRingCreation& ring);
  void BringUpAdapter();
  void LoadPlugins();
  // The one shutdown (shutdown.cpp): runs once; exit, close and the
  // destructor all reach it.
  void Shutdown();
  // The next step of an end by a signal (signal_shutdown.cpp).
  void ContinueEndBySignal();

  CQtHost* host_;
  CMonitorRegistry* monitors_ = nullptr;
  CPluginControl* plugins_ = nullptr;
  CConnectControl* connection_ = nullptr;
  QHash<int, QWidget*> controls_;
  QMenuBar* menuBar_ = nullptr;
  QWidget* statusArea_ = nullptr;
  QToolButton* whatsThisButton_ = nullptr;
  QStringList startupWarnings_;
  bool exitAllowed_ = true;
  bool adapterUsable_ = false;
  bool pluginsStarted_ = false;
  bool shutDown_ = false;
  bool started_ = false;
  bool settling_ = false;  // the start-up, until it has shown the settings
  bool splashPending_ = false;
  bool endBySignal_ = false;
  QTimer* endBySignalTimer_ = nullptr;
};

// The main dialog from the status bar's creation in its start-up to its
// shutdown (the windows reach it through here).
CQarnDlg* MainDialog();
void SetMainDialog(CQarnDlg* dialog);

}  // namespace vx::ui
