#include <QString>
#include <QtGlobal>

#include "settings/settings_texts.h"

#if __has_include("main/help_window.h")
#include "main/help_window.h"
#define VX_SETTINGS_HELP_WINDOW 1
#endif

static void InitSettingsHelpFiles() { Q_INIT_RESOURCE(settings_help); }

namespace vx::ui {

void InitSettingsHelp() {
  static const bool done = (InitSettingsHelpFiles(), true);
  (void)done;
}

void ShowSettingsHelp(const char* topic) {
  InitSettingsHelp();
#ifdef VX_SETTINGS_HELP_WINDOW
  ShowHelpTopic(QString::fromLatin1(topic));
#else
  (void)topic;
#endif
}

}  // namespace vx::ui
