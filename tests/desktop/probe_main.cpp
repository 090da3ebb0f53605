// A small window for the desktop tests of the shared window pieces: the
// common status bar, the about box, the splash and help. It stands for a
// program window: pane 0 connects and disconnects (the run state only), and
// "Exit" writes the file named by VX_PROBE_EXIT_FILE before it quits.
#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "common/common_status_bar.h"
#include "common/help_window.h"
#include "common/icons.h"
#include "common/info_window.h"
#include "common/status_indicators.h"
#include "core/parameters.h"
#include "core/run_state.h"
#include "main/about_dialog.h"
#include "main/splash.h"
#include "network/status_indicators.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("vx_desktop_probe"));
  SetDefaultParameters(g_Parameters);
  g_Parameters.ToolTipsOn = 1;
  g_Parameters.OperatingMode = MODE_ONLINE;
  g_ConnectState = RUN_IDLE;

  QDialog window;
  window.setWindowTitle(QStringLiteral("VELMORANTIX probe"));
  window.setWindowIcon(vx::ui::Icon(vx::ui::icon::kApplication));
  auto* layout = new QVBoxLayout(&window);
  // The outer layout has no side margins so that the status bar spans the window; the button row
  // brings its own 8 pixels.
  layout->setContentsMargins(0, 8, 0, 0);
  auto* buttons = new QHBoxLayout;
  buttons->setContentsMargins(8, 0, 8, 0);
  layout->addLayout(buttons);
  auto* about = new QPushButton(QStringLiteral("Version&info..."), &window);
  auto* help = new QPushButton(QStringLiteral("&Help"), &window);
  auto* exit = new QPushButton(QStringLiteral("Exit"), &window);
  auto* info = new QPushButton(QStringLiteral("Info window"), &window);
  vx::ui::SetControlId(about, 57671);
  vx::ui::SetControlId(help, 57670);
  vx::ui::SetControlId(exit, 2);
  vx::ui::InstallContextHelp(&window);
  // The row shows Info before Exit, although Exit was created first; Qt's default tab order
  // follows creation, so the Tab key visits Exit before Info.
  for (QPushButton* b : {about, help, info, exit}) buttons->addWidget(b);
  layout->addStretch(1);
  auto* bar = new vx::ui::CCommonStatusBar(&window);
  layout->addWidget(bar);

  QObject::connect(about, &QPushButton::clicked, &window, [&window] {
    vx::ui::CAboutDlg dlg(&window);
    dlg.exec();
  });
  QObject::connect(help, &QPushButton::clicked, [] { vx::ui::ShowHelpTopic(QStringLiteral("::/html/idd_qarn_dialog.htm")); });
  // The info window comes and goes with its button.
  vx::ui::CInfoWindow* infoWindow = nullptr;
  // The pointer is captured by reference: it lives in main's frame, which outlasts app.exec(), and
  // so keeps its value from click to click. Resetting it after the delete makes the third click
  // create a window again instead of deleting twice.
  QObject::connect(info, &QPushButton::clicked, &window, [&window, &infoWindow] {
    if (infoWindow) {
      delete infoWindow;
      infoWindow = nullptr;
      return;
    }
    infoWindow = new vx::ui::CInfoWindow(&window, QStringLiteral("VEL MORANTIX is closing..."));
    infoWindow->ShowNow();
  });
  QObject::connect(exit, &QPushButton::clicked, &app, [] {
    const QString path = qEnvironmentVariable("VX_PROBE_EXIT_FILE");
    if (!path.isEmpty()) {
      // The file is closed at the end of this block, so its text is written out before quit is
      // asked for.
      QFile file(path);
      if (file.open(QIODevice::WriteOnly)) file.write("saved\n");
    }
    vx::ui::CloseAllHelpWindows();
    QApplication::quit();
  });
  QObject::connect(bar, &vx::ui::CCommonStatusBar::connectDisconnectRequested, [] {
    // The state is read once, before it changes, so the four values switch together: from idle to
    // RUN_ONLINE, 2, 10 and 1, otherwise back to RUN_IDLE and zeros. UpdateAll comes last, when
    // all of them are set.
    const bool idle = g_ConnectState.load() == RUN_IDLE;
    g_ConnectState = idle ? RUN_ONLINE : RUN_IDLE;
    g_NetStatus = idle ? 2 : 0;
    g_nActiveNodes = idle ? 10 : 0;
    g_bReconSeen = idle ? 1 : 0;
    vx::ui::CStatusIndicators::Instance().UpdateAll();
  });

  window.resize(520, 140);
  // Unset or empty shows the splash; a text of any kind, even 0, turns it off.
  vx::ui::CSplashWnd::EnableSplash(qEnvironmentVariableIsEmpty("VX_PROBE_NO_SPLASH"));
  vx::ui::CSplashWnd::ShowSplash(&window);
  window.show();
  return app.exec();
}
