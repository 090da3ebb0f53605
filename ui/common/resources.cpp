// The program's built-in resources.
#include "common/resources.h"

#include <QtGlobal>

// Q_INIT_RESOURCE declares an external function, so it must be expanded outside any namespace or
// linking fails.
static void InitResourceFiles() {
  Q_INIT_RESOURCE(icons);
  Q_INIT_RESOURCE(help);
  Q_INIT_RESOURCE(settings_help);
}

namespace vx::ui {

void InitResources() {
  static const bool done = (InitResourceFiles(), true);
  (void)done;
}

}  // namespace vx::ui
