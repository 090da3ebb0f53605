// A page of the recording filter sheet: it reads its values when it is first
// shown, can refresh itself each time it is shown again, and writes them when
// the sheet applies it.
//
// Thread: the GUI thread.
#pragma once

#include <QWidget>

namespace vx::ui {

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
