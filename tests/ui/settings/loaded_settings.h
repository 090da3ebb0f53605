// A parameter file loaded as the user loads one in the settings: the block a
// test fills is written with the program's own writer and taken in through
// the settings' Load, which tells every open window. What the load changes
// (the block, the copy the exit compares with, the loaded file's name) is
// given back when the object goes.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "core/parameters.h"
#include "files/parameter_file.h"
#include "settings/settings_changes.h"
#include "settings/settings_dialog.h"
#include "support/temp_folder.h"

namespace vx::ui {}

namespace vx::test {

using namespace vx::ui;

class LoadedSettings {
 public:
  LoadedSettings()
      : block_(g_Parameters), copy_(g_ParametersCopy), loaded_(ui::g_ParameterFileLoaded), path_(g_ParameterFilePath) {}
  ~LoadedSettings() {
    {
      ParamsWriteLock lock;
      g_Parameters = block_;
      g_ParametersCopy = copy_;
    }
    ui::g_ParameterFileLoaded = loaded_;
    g_ParameterFilePath = path_;
  }
  LoadedSettings(const LoadedSettings&) = delete;
  LoadedSettings& operator=(const LoadedSettings&) = delete;

  // Writes the block as a parameter file and loads it.
  void Load(const S_PARAMETERS& block) {
    const std::string path = folder_.File("settings" + std::to_string(++files_) + ".qai");
    ASSERT_TRUE(CParameterFile().Write(path, block));
    ASSERT_TRUE(ui::LoadParameterFile(path));
  }

 private:
  TempFolder folder_;
  int files_ = 0;
  S_PARAMETERS block_;
  S_PARAMETERS copy_;
  bool loaded_;
  std::string path_;
};

}  // namespace vx::test
