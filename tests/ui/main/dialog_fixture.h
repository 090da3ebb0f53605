// The main dialog started offscreen in a private program directory, data
// folder, configuration folder (the registry file) and runtime folder (the
// plug-in sockets); every global the start-up or the exit changes is put
// back afterwards.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "common/qt_host.h"
#include "common/title_suffix.h"
#include "common/window_placements.h"
#include "core/parameters.h"
#include "core/run_state.h"
#include "files/parameter_file.h"
#include "main/app.h"
#include "main/main_dialog.h"
#include "platform/folders.h"
#include "plugins/plugin_runtime.h"
#include "settings/settings_dialog.h"
#include "support/temp_folder.h"

namespace vx::test {

// Sets one environment variable for the object's lifetime. The destructor puts back the former
// value, or removes the variable if there was none.
class ScopedEnvVar {
 public:
  ScopedEnvVar(const char* name, const std::string& value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    setenv(name, value.c_str(), 1);
  }
  ~ScopedEnvVar() {
    if (old_) setenv(name_, old_->c_str(), 1);
    else unsetenv(name_);
  }
  ScopedEnvVar(const ScopedEnvVar&) = delete;
  ScopedEnvVar& operator=(const ScopedEnvVar&) = delete;

 private:
  // Only the pointer is kept, so the name must outlive the object; the fixture passes string
  // literals.
  const char* name_;
  // Empty means the variable was unset before, which differs from set to an empty string.
  std::optional<std::string> old_;
};

class DialogFixture : public testing::Test {
 protected:
  // Members initialise in declaration order: dir_ and data_ must stay declared ahead of the
  // variables built from them. The environment is thus redirected before any dialog exists.
  DialogFixture()
      : data_(dir_.File("xdg-data")), config_("XDG_CONFIG_HOME", dir_.File("xdg-config")),
        dataHome_("XDG_DATA_HOME", data_), runtime_("XDG_RUNTIME_DIR", dir_.File("run")) {}

  void SetUp() override {
    savedProgramDir_ = ProgramDir();
    savedSuffix_ = ui::TitleSuffix();
    savedParameters_ = g_Parameters;
    savedParametersCopy_ = g_ParametersCopy;
    savedPlacements_ = ui::g_WindowPlacements;
    std::filesystem::create_directories(Program());
    std::filesystem::create_directories(dir_.File("run"));
    // Mode 0700, which the XDG rules require of a runtime folder.
    std::filesystem::permissions(dir_.File("run"), std::filesystem::perms::owner_all);
    SetProgramDirForTesting(Program());
    SetHost(&host_);
    ResetPluginTables();
  }
  void TearDown() override {
    // Null when the test never called Start().
    if (dialog_) {
      g_ConnectState.store(RUN_IDLE);
      g_ParameterFilePath.clear();  // no question at this exit
      dialog_->SetExitAllowed(true);
      dialog_->OnExit();
    }
    // The dialog was built with a pointer to host_, so it goes while the host is still installed.
    dialog_.reset();
    // What the stopped threads queued (an info window hidden) before the
    // host goes.
    QApplication::processEvents();
    // processEvents() does not by itself deliver deleteLater() requests made outside a running
    // event loop, so they are sent explicitly.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    SetHost(nullptr);
    SetProgramDirForTesting(savedProgramDir_);
    ui::SetTitleSuffix(savedSuffix_);
    g_ConnectState.store(RUN_IDLE);
    g_ParameterFilePath.clear();
    ui::g_ParameterFileLoaded = false;
    {
      // Both blocks are restored under one lock, so no other holder of this mutex sees one
      // restored without the other.
      std::lock_guard lock(ParamsMutex());
      g_Parameters = savedParameters_;
      g_ParametersCopy = savedParametersCopy_;
    }
    ui::g_WindowPlacements = savedPlacements_;
    ResetPluginTables();
    for (QWidget* w : QApplication::topLevelWidgets()) w->close();
    QApplication::processEvents();
  }

  std::string Program() const { return dir_.File("program"); }
  std::string Data() const { return data_ + "/Wexalithe-A/5.2"; }
  std::string RegistryPath() const { return dir_.File("xdg-config") + "/velmorantix/registry.ini"; }

  // The fixture keeps ownership; the reference is valid until TearDown(). Call it once per test: a
  // second call would destroy the first dialog without its OnExit().
  ui::CQarnDlg& Start(bool plugins = false) {
    ui::CQarnApp().InitInstance();
    dialog_ = std::make_unique<ui::CQarnDlg>(&host_);
    ui::StartupOptions options;
    options.bringUpAdapter = false;
    options.startPlugins = plugins;
    options.splash = false;
    dialog_->Startup(options);
    return *dialog_;
  }

  // Serves events until done() holds or the bound passes.
  template <typename Done>
  static bool WaitUntil(Done done, std::chrono::milliseconds bound = std::chrono::seconds(20)) {
    const auto end = std::chrono::steady_clock::now() + bound;
    while (!done()) {
      // The condition is tested before the time, so one that already holds succeeds even with a
      // zero bound. A slow event handler can overrun the bound, as time is checked only between
      // rounds.
      if (std::chrono::steady_clock::now() > end) return false;
      QApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
  }

  TempFolder dir_;
  std::string data_;
  ScopedEnvVar config_;
  ScopedEnvVar dataHome_;
  ScopedEnvVar runtime_;
  ui::CQtHost host_;
  // Declared after host_, so it is destroyed first even without TearDown().
  std::unique_ptr<ui::CQarnDlg> dialog_;
  std::string savedProgramDir_;
  std::string savedSuffix_;
  S_PARAMETERS savedParameters_{};
  S_PARAMETERS savedParametersCopy_{};
  ui::S_WINDOW_PLACEMENTS savedPlacements_{};
};

}  // namespace vx::test
