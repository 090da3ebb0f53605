// VELMORANTIX: the analyzer with its windows.
//
//   velmorantix [RECORD-FILE]
// With RECORD-FILE the file is replayed in simulation mode. Without an
// adapter device, VELMORANTIX_EMULATOR=usb (or pci) puts the adapter
// emulator in its place. VELMORANTIX_GUI_WATCHDOG=FILE writes the GUI
// thread's longest block to FILE (stress runs).
#include <QApplication>
#include <QStringList>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "emulator/emulator_select.h"
#include "main/app.h"
#include "main/gui_watchdog.h"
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

}  // namespace

int main(int argc, char** argv) {
  if (!HasDisplay()) {
    std::fprintf(stderr,
                 "velmorantix: no display (neither DISPLAY nor WAYLAND_DISPLAY is set).\n"
                 "Start it from a desktop session, or run the analyzer without windows:\n"
                 "  velmorantix-headless [--seconds N] [--record FILE] [RECORD-FILE]\n");
    return 2;
  }
  vx::FitToAddressLimit();
  QApplication app(argc, argv);
  if (const auto shortage = vx::ui::WindowsMemoryShortage()) {
    std::fprintf(stderr, "velmorantix: %s\n", shortage->c_str());
    return 1;
  }
  QApplication::setApplicationName("VELMORANTIX");
  QApplication::setOrganizationName("BROMAK AG");
  QApplication::setDesktopFileName("velmorantix");

  // VELMORANTIX_GUI_WATCHDOG=FILE: the GUI thread's longest block goes to FILE.
  vx::ui::GuiWatchdog watchdog;
  watchdog.StartIfAsked();

  vx::ui::CQarnApp theApp;
  theApp.InitInstance();

  // The adapter emulator, when chosen, takes the devices' place; its FPGA
  // images go into the program directory (the per-user working folder).
  std::string error;
  if (vx::emu::InstallEmulatorIfChosen(&error)) {
    vx::emu::WriteEmulatorImagesIfChosen(vx::ProgramDir(), &error);
  } else if (!error.empty()) {
    std::fprintf(stderr, "Adapter emulator: %s\n", error.c_str());
  }

  QStringList arguments = QApplication::arguments();
  arguments.removeFirst();
  return theApp.Run(arguments);
}
