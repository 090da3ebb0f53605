#include <QString>

#include "settings/settings_texts.h"

#if __has_include("main/help_window.h")
#include "main/help_window.h"
#define VX_SETTINGS_HELP_WINDOW 1
#endif

namespace vx::ui {

void ShowSettingsHelp(const char* topic) {
#ifdef VX_SETTINGS_HELP_WINDOW
  ShowHelpTopic(QString::fromLatin1(topic));
#else
  (void)topic;
#endif
}

}  // namespace vx::ui
