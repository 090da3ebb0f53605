// "Log Viewfilter Settings" (CLogViewFilterProperties), opened from the log
// window: the entry types the log list shows, as two sorted lists. It edits
// a copy of the filter that the caller takes over on OK.
//
// GUI thread only.
#pragma once

#include <QDialog>

#include <cstdint>
#include <optional>

class QListWidget;

namespace vx::ui {

class CLogViewFilterProperties : public QDialog {
  Q_OBJECT

 public:
  explicit CLogViewFilterProperties(uint32_t filter, QWidget* parent = nullptr);

  uint32_t Filter() const { return m_Filter; }
  // ">" / "<": the selected names of one list to the other.
  void MoveSelected(bool toSelected);
  // ">>" / "<<" of a class group: every type of the class to "Selected
  // messages" or back.
  void MoveClass(int logClass, bool select);

  QListWidget* SelectedList() const { return selected_; }
  QListWidget* AvailableList() const { return available_; }

 private:
  void Move(QListWidget* to, const QString& name);

  uint32_t m_Filter;
  QListWidget* selected_;
  QListWidget* available_;
};

// Shows the view filter dialog; the new filter on OK.
std::optional<uint32_t> EditLogViewFilter(QWidget* parent);

}  // namespace vx::ui
