// Enter (and Space, where asked) on a list of a settings dialog acts like a
// double click on its current entry. GUI thread only.
#pragma once

#include <QObject>

#include <functional>

class QWidget;

namespace vx::ui {

// Installs on list an event filter owned by list that calls action for the
// keys and swallows them.
void InstallListActivateKeys(QWidget* list, std::function<void()> action, bool withSpace = true);

}  // namespace vx::ui
