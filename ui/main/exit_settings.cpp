/*
 * Chooses where the settings go at exit by whether g_ParameterFilePath is empty, and finds changes
 * by comparing serialized images of the current and the loaded parameter block.
 */
#include "main/exit_settings.h"

#include <QMessageBox>
#include <vector>

#include "common/plain_message_box.h"
#include "core/parameters.h"
#include "files/parameter_file.h"
#include "main/app.h"

namespace vx::ui {

namespace {

constexpr const char* kSaveQuestion = "Settings/parameters have changed. Save to disk?";
constexpr const char* kUserDecision = "User decision";

std::vector<uint8_t> Image(const S_PARAMETERS& p) {
  std::vector<uint8_t> bytes(kParametersSize);
  SerializeParameters(p, bytes.data());
  return bytes;
}

}  // namespace

bool ParametersChangedSinceLoad() {
  // Both blocks are copied under one lock, so they belong to the same moment; serializing and
  // comparing then need no lock.
  S_PARAMETERS now, loaded;
  {
    std::lock_guard lock(ParamsMutex());
    now = g_Parameters;
    loaded = g_ParametersCopy;
  }
  return Image(now) != Image(loaded);
}

bool SaveSettingsAtExit(QWidget* owner, bool ask) {
  if (g_ParameterFilePath.empty()) return SaveStartupSettings();
  // True also covers the cases where nothing had to be written: no asking, or unchanged
  // parameters.
  if (!ask || !ParametersChangedSinceLoad()) return true;
  const auto answer = ShowPlainMessage(owner, QMessageBox::Question, QString::fromLatin1(kUserDecision),
                                       QString::fromLatin1(kSaveQuestion), QMessageBox::Yes | QMessageBox::No);
  // A failed write reports itself.
  return answer != QMessageBox::Yes || CParameterFile().Write(g_ParameterFilePath);
}

}  // namespace vx::ui
