/*
 * Brings the program up, runs its main window and keeps its startup files. InitInstance picks the
 * data folder from which the parameter and placement paths are built, so it has to come before
 * LoadStartupPlacements and SaveStartupSettings. Run then sets the Qt host, registers the monitor
 * windows and stays in the event loop until the main dialog finishes.
 */
#include "main/app.h"

#include <QApplication>
#include <cstdio>
#include <string>

#include "core/host.h"
#include "core/parameters.h"
#include "core/string_table.h"
#include "emulator/emulator_select.h"
#include "files/parameter_file.h"
#include "main/main_dialog.h"
#include "main/monitor_sync.h"
#include "common/qt_host.h"
#include "main/signal_exit.h"
#include "common/title_suffix.h"
#include "common/window_placements.h"
#include "monitors/protocol_monitor/ape_monitor_registration.h"
#include "monitors/fingerprint/fingerprint_wnd.h"
#include "monitors/log/log_monitor_registration.h"
#include "monitors/net_map/net_map_wnd.h"
#include "monitors/statistics/statistics_wnd.h"
#include "platform/folders.h"

namespace vx::ui {

namespace {

std::string g_dataDir;
constexpr uint32_t kPlacementWriteErrorId = 21052;
constexpr uint32_t kWarningId = 111;  // "Warning"

}  // namespace

const std::string& DataDir() { return g_dataDir; }
// Cuts trailing slashes, since the path functions add their own: "/data//" becomes "/data". A lone
// "/" stays.
void SetDataDir(std::string dir) {
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  g_dataDir = std::move(dir);
}

std::string DefaultParameterFilePath() { return DataDir() + "/default.qai"; }
std::string PlacementFilePath() { return DataDir() + "/velmorantix.def"; }

void LoadStartupPlacements() {
  // A placement file that cannot be read leaves the defaults, as a missing one.
  ReadPlacementFile(PlacementFilePath(), g_WindowPlacements);
}

// Both files are written even when the first fails, because the results are combined only at the
// end. Only a placement failure is reported here.
bool SaveStartupSettings() {
  const bool parameters = CParameterFile().Write(DefaultParameterFilePath());
  const bool placements = WritePlacementFile(PlacementFilePath(), g_WindowPlacements);
  if (!placements)
    vx::Host().ShowMessage({ResString(kPlacementWriteErrorId), ResString(kWarningId), BoxIcon::Warning, kMainWindow});
  return parameters && placements;
}

void CQarnApp::InitInstance() {
  InitProgramDir();
  // The data folder; without it the program directory takes its place.
  const std::string data = DataFolder();
  SetDataDir(EnsureFolder(data) ? data : ProgramDir());
  SetTitleSuffix(ReadTitleSuffix(MakeProgramPath(kTitleSuffixFile)));
}

int CQarnApp::Run(const QStringList& arguments) {
  CQtHost host;
  SetHost(&host);
  RegisterProtocolMonitor();
  RegisterNetMapWindow();
  RegisterLogWindow();
  RegisterStatisticsWindows();
  RegisterFingerPrintWindow();
  RegisterMonitorSync();
  int code = 0;
  {
    // SIGTERM, SIGINT and SIGHUP end the program as "Exit" does.
    CSignalExit signalExit;
    // Declared after host and signalExit, so it is destroyed before either of them.
    CQarnDlg dialog(&host);
    StartupOptions options;
    options.arguments = arguments;
    // Queued, because quit() does nothing before exec() runs: a dialog that finishes during
    // Startup still ends the program once the loop starts.
    QObject::connect(&dialog, &QDialog::finished, qApp, &QApplication::quit, Qt::QueuedConnection);
    QObject::connect(&signalExit, &CSignalExit::exitRequested, &dialog, &CQarnDlg::EndBySignal);
    dialog.Startup(options);
    dialog.show();
    code = QApplication::exec();
  }
  // Cleared after the dialog is gone but while host still exists, so no pointer to the dead local
  // remains.
  SetHost(nullptr);
  return code;
}

void InstallChosenEmulator() {
  std::string error;
  if (emu::InstallEmulatorIfChosen(&error)) {
    emu::WriteEmulatorImagesIfChosen(ProgramDir(), &error);
  } else if (!error.empty()) {
    std::fprintf(stderr, "Adapter emulator: %s\n", error.c_str());
  }
}

}  // namespace vx::ui
