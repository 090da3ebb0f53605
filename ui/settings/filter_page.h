// A page of the recording filter sheet: it reads its values when it is first
// shown, can refresh itself each time it is shown again, and writes them when
// the sheet applies it.
//
// Thread: the GUI thread.
#pragma once

#include <QWidget>

#include <cstdint>

#include "core/parameters.h"
#include "settings/settings_changes.h"

namespace vx::ui {

// A node filter works only while its element class is recorded: without the
// class its stored switch goes off. True when the class is recorded.
inline bool FilterClassRecorded(uint16_t classBit, uint32_t S_PARAMETERS::*active) {
  if ((g_Parameters.ApeRecordFilter & classBit) != 0) return true;
  if (g_Parameters.*active != 0) CommitSettings(SettingsGroup::Recording, [active](S_PARAMETERS& p) { p.*active = 0; });
  return false;
}

class CFilterPage : public QWidget {
  Q_OBJECT

 public:
  using QWidget::QWidget;

  // First shown: builds nothing, reads the values.
  virtual void OnInitDialog() = 0;
  // Shown again (also right after OnInitDialog).
  virtual void OnSetActive() {}
  // Writes the page's values into g_Parameters.
  virtual void OnApply() = 0;

  bool Created() const { return m_bCreated; }
  void MarkCreated() { m_bCreated = true; }
  bool Modified() const { return m_bModified; }
  void SetModified(bool modified = true) {
    m_bModified = modified;
    emit modifiedChanged();
  }

 signals:
  void modifiedChanged();

 private:
  bool m_bCreated = false;
  bool m_bModified = false;
};

}  // namespace vx::ui
