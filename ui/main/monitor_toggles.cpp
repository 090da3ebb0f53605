/*
 * Decides whether a monitor window may open or close, asking or telling the user where needed.
 * CMonitorRegistry calls in here before it acts on a toggled box and puts the box back when the
 * answer is false. Only the fingerprint has a condition for opening; it and the protocol monitor
 * have one for closing. Agreeing to the ITT question also changes the capture settings, through
 * CommitSettings.
 */
#include "main/monitor_toggles.h"

#include <QMessageBox>
#include <QPushButton>

#include "common/plain_message_box.h"
#include "common/res_text.h"
#include "core/parameters.h"
#include "core/run_state.h"
#include "fingerprint/fingerprint.h"
#include "settings/settings_changes.h"
#include "settings/settings_texts.h"

namespace vx::ui {

namespace {

constexpr uint32_t kCaptionId = 21000;  // "VELMORANTIX"
constexpr uint32_t kWarningId = 111;    // "Warning"

constexpr const char* kEnableIttQuestion =
    "Can not start Fingerprint, because the capturing of ITT and ITT-FIRST-NODE events is disabled.\n"
    "Would you like to enable it now?\n\nNOTE: The enabling of those events will generate more data!";
constexpr const char* kSimulationNote =
    "Please note that fingerprint could be created only if ITT and ITT-FIRST-NODE events\n"
    "were previously stored in QAR file.";
constexpr const char* kCancelCreationFirst =
    "You have to cancel fingerprint creation, before you can close the fingerprint window !";
constexpr const char* kExtendedSettingsTopic = "::/html/idd_einstellungen_erweitert.htm";

// The ITT question; its Help button opens the extended settings' help and
// asks again.
bool AskEnableItt(QWidget* owner) {
  // Each round builds a new box, since Help closes the one shown. Every answer other than Help
  // ends the loop, and only Yes gives true.
  for (;;) {
    QMessageBox box(QMessageBox::Warning, ResText(kWarningId), QString::fromLatin1(kEnableIttQuestion),
                    QMessageBox::Yes | QMessageBox::No, owner);
    box.setTextFormat(Qt::PlainText);
    box.addButton(QMessageBox::Help);
    box.setDefaultButton(QMessageBox::Yes);
    const int answer = box.exec();
    if (answer == QMessageBox::Help) {
      ShowSettingsHelp(kExtendedSettingsTopic);
      continue;
    }
    return answer == QMessageBox::Yes;
  }
}

bool FingerPrintOpens(QWidget* owner) {
  uint32_t mode = MODE_SIMULATION;
  bool ittOn = false;
  {
    // The values are copied under the lock and the mutex is released before a message box opens;
    // held during the box's event loop, it would block every other user of the settings until the
    // user answers.
    std::lock_guard lock(ParamsMutex());
    mode = g_Parameters.OperatingMode;
    // Both captures must be on: with just one of them enabled the question is still asked, and Yes
    // then sets both.
    ittOn = g_Parameters.IttAlwaysOn != 0 && g_Parameters.IttFirstNodeAlwaysOn != 0;
  }
  // Outside online mode the note is information only and the window opens regardless of the ITT
  // settings.
  if (mode != MODE_ONLINE) {
    ShowPlainMessage(owner, QMessageBox::Warning, ResText(kWarningId), QString::fromLatin1(kSimulationNote));
    return true;
  }
  if (ittOn) return true;
  if (!AskEnableItt(owner)) return false;
  CommitSettings(SettingsGroup::Capture, [](S_PARAMETERS& p) {
    p.IttAlwaysOn = 1;
    p.IttFirstNodeAlwaysOn = 1;
  });
  return true;
}

bool FingerPrintBeingCreated() {
  // Without an existing fingerprint engine nothing can be in creation, so the window may close.
  const CFingerPrint* engine = FingerPrintExists() ? GetFingerPrint() : nullptr;
  return engine != nullptr && engine->IsCreating();
}

}  // namespace

bool MayOpenMonitor(MonitorKind kind, QWidget* owner) {
  return kind != MonitorKind::FingerPrint || FingerPrintOpens(owner);
}

bool MayCloseMonitor(MonitorKind kind, QWidget* owner) {
  switch (kind) {
    // Read from the recording flag at the moment of the request; the registry ticks the box again
    // after a refusal.
    case MonitorKind::ProtocolMonitor: return g_bApeRecording.load() == 0;
    case MonitorKind::FingerPrint:
      if (!FingerPrintBeingCreated()) return true;
      ShowPlainMessage(owner, QMessageBox::Warning, ResText(kCaptionId), QString::fromLatin1(kCancelCreationFirst));
      return false;
    default: return true;
  }
}

}  // namespace vx::ui
