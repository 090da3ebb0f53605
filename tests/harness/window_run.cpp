// The window program's run, started and ended as a user does it, for tests
// that run it under limits (an address-space limit set by the caller): the
// main dialog starts offscreen with the adapter emulator when it is chosen,
// "Connect" is pressed once the dialog is up, a replay runs to its end and a
// capture is disconnected after the given seconds, then "Exit". Every
// message box is written to standard error ("Box: " and its text) and
// closed as its closing box does (a question gets its escape answer).
//
//   vx_window_run [--seconds N] [RECORD-FILE]
// Exit status: 0 when the run started and ended, 1 when it was refused,
// 3 when a step did not end within its bound (what was seen is written).
#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QSet>
#include <QTimer>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/qt_host.h"
#include "core/host.h"
#include "main/app.h"
#include "main/connect_control.h"
#include "main/main_dialog.h"
#include "main/memory_floor.h"
#include "main/monitor_sync.h"
#include "monitors/fingerprint/fingerprint_wnd.h"
#include "monitors/log/log_monitor_registration.h"
#include "monitors/net_map/net_map_wnd.h"
#include "monitors/protocol_monitor/ape_monitor_registration.h"
#include "monitors/statistics/statistics_wnd.h"
#include "platform/folders.h"
#include "platform/thread_start.h"

namespace {

constexpr unsigned kBoundSeconds = 60;
bool* g_started = nullptr;
bool* g_ended = nullptr;

// The bound passed: what was seen is said, and the harness ends.
void TimedOut(int) {
  const char* text = !*g_started ? "Timed out: run not started\n"
                     : !*g_ended ? "Timed out: run not ended\n"
                                 : "Timed out: exit not ended\n";
  [[maybe_unused]] const ssize_t n = ::write(2, text, std::strlen(text));
  ::_exit(3);
}

// Writes and closes every message box that is showing.
void AnswerBoxes(QSet<QMessageBox*>& told) {
  for (QWidget* w : QApplication::topLevelWidgets()) {
    auto* box = qobject_cast<QMessageBox*>(w);
    if (!box || !box->isVisible()) continue;
    if (!told.contains(box)) {
      told.insert(box);
      std::fprintf(stderr, "Box: %s\n", box->text().toLocal8Bit().constData());
      std::fflush(stderr);
    }
    QAbstractButton* button = box->escapeButton();
    if (!button) button = box->defaultButton();
    if (!button && !box->buttons().isEmpty()) button = box->buttons().front();
    if (button) button->click();
  }
}

}  // namespace

int main(int argc, char** argv) {
  int seconds = 1;
  QStringList files;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--seconds" && i + 1 < argc) {
      seconds = std::atoi(argv[++i]);
    } else {
      files << QString::fromLocal8Bit(argv[i]);
    }
  }
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  vx::FitToAddressLimit();
  QApplication app(argc, argv);
  if (const auto shortage = vx::ui::WindowsMemoryShortage()) {
    std::fprintf(stderr, "%s\n", shortage->c_str());
    return 1;
  }
  vx::ui::CQarnApp theApp;
  theApp.InitInstance();
  vx::ui::InstallChosenEmulator();

  vx::ui::CQtHost host;
  vx::SetHost(&host);
  vx::ui::RegisterProtocolMonitor();
  vx::ui::RegisterNetMapWindow();
  vx::ui::RegisterLogWindow();
  vx::ui::RegisterStatisticsWindows();
  vx::ui::RegisterFingerPrintWindow();
  vx::ui::RegisterMonitorSync();

  int code = 1;
  {
    QSet<QMessageBox*> told;
    QTimer answering;
    QObject::connect(&answering, &QTimer::timeout, [&told] { AnswerBoxes(told); });
    answering.start(20);

    vx::ui::CQarnDlg dialog(&host);
    vx::ui::StartupOptions options;
    options.splash = false;
    options.arguments = files;
    dialog.Startup(options);
    dialog.show();

    const bool replay = !files.isEmpty();
    bool started = false;
    bool ended = false;
    const auto finish = [&](int result) {
      code = result;
      dialog.SetExitAllowed(true);
      dialog.OnExit();
      QTimer::singleShot(0, qApp, &QApplication::quit);
    };
    QObject::connect(&dialog.Connection(), &vx::ui::CConnectControl::runStarted, [&] {
      started = true;
      std::fprintf(stderr, "Run started\n");
      if (!replay) QTimer::singleShot(seconds * 1000, &dialog, [&] {
        if (!ended) dialog.OnConnect();
      });
    });
    QObject::connect(&dialog.Connection(), &vx::ui::CConnectControl::runEnded, [&] {
      ended = true;
      std::fprintf(stderr, "Run ended\n");
      finish(0);
    });
    QTimer::singleShot(0, &dialog, [&] {
      dialog.OnConnect();
      // A refused start leaves the run idle without either signal.
      QTimer::singleShot(0, &dialog, [&] {
        if (!started && !ended) finish(1);
      });
    });
    g_started = &started;
    g_ended = &ended;
    std::signal(SIGALRM, TimedOut);
    ::alarm(kBoundSeconds);  // also when the event loop is held up
    QApplication::exec();
    ::alarm(0);
    answering.stop();
    AnswerBoxes(told);
  }
  vx::SetHost(nullptr);
  return code;
}
