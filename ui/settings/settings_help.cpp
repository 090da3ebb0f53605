/*
 * Registers the compiled-in help pages on first use and opens a topic, given as Latin-1 text, in
 * the help window.
 */
#include <QString>
#include <QtGlobal>

#include "common/help_window.h"
#include "settings/settings_texts.h"

// Q_INIT_RESOURCE must expand outside every namespace, hence this helper at global scope.
static void InitSettingsHelpFiles() { Q_INIT_RESOURCE(settings_help); }

namespace vx::ui {

void InitSettingsHelp() {
  static const bool done = (InitSettingsHelpFiles(), true);
  (void)done;
}

void ShowSettingsHelp(const char* topic) {
  InitSettingsHelp();
  ShowHelpTopic(QString::fromLatin1(topic));
}

}  // namespace vx::ui
