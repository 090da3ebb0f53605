// An edit that takes the name of a file dropped on it (from a file manager)
// as its whole text: the simulation file name of the main window. While it
// is read-only it refuses drops.
#pragma once

#include <QLineEdit>

namespace vx::ui {

class CDragDropFileEdit : public QLineEdit {
  Q_OBJECT

 public:
  explicit CDragDropFileEdit(QWidget* parent = nullptr);

  // The longest file name taken.
  static constexpr int kMaxName = 511;

 protected:
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
};

}  // namespace vx::ui
