// VELMORANTIX: the analyzer with its windows.
//
//   velmorantix [RECORD-FILE]
// With RECORD-FILE (taken from the current folder) the main window is set to
// replay the file in simulation mode. --help shows the usage (exit 0); an
// unknown option or a second file is a usage error (exit 2). Without an
// adapter device, VELMORANTIX_EMULATOR=usb (or pci) puts the adapter
// emulator in its place. VELMORANTIX_GUI_WATCHDOG=FILE writes the GUI
// thread's longest block to FILE (stress runs).
#include <QApplication>
#include <QFile>
#include <QStringList>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "gui_watch/gui_watchdog.h"
#include "main/app.h"
#include "main/memory_floor.h"
#include "platform/folders.h"
#include "platform/thread_start.h"

namespace {

bool HasDisplay() {
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
    const char* value = std::getenv(name);
    if (value && *value) return true;
  }
  const char* platform = std::getenv("QT_QPA_PLATFORM");
  return platform && *platform;  // offscreen, vnc, ... chosen on purpose
}

constexpr const char* kUsage = "usage: velmorantix [RECORD-FILE]\n";

// The arguments as the program's own (--help has been answered): a record
// file to replay, "--" before a file whose name starts with "-". Empty when they are good, else
// the usage error.
std::string ArgumentError(const QStringList& arguments) {
  QStringList files;
  bool optionsEnd = false;
  for (const QString& a : arguments) {
    if (!optionsEnd && a == "--") {
      optionsEnd = true;
    } else if (!optionsEnd && a.startsWith('-') && a != "-") {
      return "unknown option \"" + a.toStdString() + "\"";
    } else {
      files << a;
    }
  }
  if (files.size() > 1)
    return "one record file to replay at most, not \"" + files[0].toStdString() + "\" and \"" + files[1].toStdString() +
           "\"";
  if (files.size() == 1 && files[0].isEmpty()) return "the record file to replay has an empty name";
  return {};
}

bool AsksForHelp(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--") == 0) return false;
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) return true;
  }
  return false;
}

int UsageError(const std::string& error) {
  std::fprintf(stderr, "velmorantix: %s\n%s", error.c_str(), kUsage);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  // --check-arguments: the check alone, for the launcher, before it prepares
  // anything (0: the arguments ask for a run). Qt's own options are not
  // known here; the launcher leaves the judgement to the program then.
  if (argc > 1 && std::strcmp(argv[1], "--check-arguments") == 0) {
    QStringList rest;
    for (int i = 2; i < argc; ++i) rest << QString::fromLocal8Bit(argv[i]);
    const bool help = AsksForHelp(argc - 1, argv + 1);
    return !help && ArgumentError(rest).empty() ? 0 : 2;
  }
  if (AsksForHelp(argc, argv)) {
    std::printf("%s%s", kUsage,
                "Starts the analyzer's windows; with RECORD-FILE (taken from the current folder) the\n"
                "main window is set to replay it. Without a display, run the analyzer without windows:\n"
                "  velmorantix-headless [--seconds N] [--record FILE] [--fast] [RECORD-FILE]\n");
    return 0;
  }
  if (!HasDisplay()) {
    std::fprintf(stderr,
                 "velmorantix: no display (neither DISPLAY nor WAYLAND_DISPLAY is set).\n"
                 "Start it from a desktop session, or run the analyzer without windows:\n"
                 "  velmorantix-headless [--seconds N] [--record FILE] [--fast] [RECORD-FILE]\n");
    return 2;
  }
  vx::FitToAddressLimit();
  QApplication app(argc, argv);
  if (const auto shortage = vx::ui::WindowsMemoryShortage()) {
    std::fprintf(stderr, "velmorantix: %s\n", shortage->c_str());
    return 1;
  }
  // Qt has taken its own options out: what is left is the program's.
  QStringList arguments = QApplication::arguments();
  arguments.removeFirst();
  if (const std::string error = ArgumentError(arguments); !error.empty()) return UsageError(error);
  arguments.removeAll("--");
  // A file named here is the caller's, taken from the folder the program
  // was started from.
  for (QString& file : arguments) file = QFile::decodeName(vx::CallerPath(QFile::encodeName(file).toStdString()).c_str());
  QApplication::setApplicationName("VELMORANTIX");
  QApplication::setOrganizationName("BROMAK AG");
  QApplication::setDesktopFileName("velmorantix");

  // VELMORANTIX_GUI_WATCHDOG=FILE: the GUI thread's longest block goes to FILE.
  vx::ui::GuiWatchdog watchdog;
  watchdog.StartIfAsked();

  vx::ui::CQarnApp theApp;
  theApp.InitInstance();

  vx::ui::InstallChosenEmulator();

  return theApp.Run(arguments);
}
