// The small modal dialogs in front of a statistics export: the display
// levels to export (and, in a node window, the output format). OK is enabled
// only while at least one level is checked. Thread: the GUI thread.
#pragma once

#include <QDialog>
#include <array>
#include <cstdint>

class QCheckBox;
class QComboBox;
class QPushButton;
class QVBoxLayout;

namespace vx::ui {

class CStatExportLevelsDialog : public QDialog {
  Q_OBJECT

 public:
  uint16_t Levels() const;
  QPushButton* OkButton() const { return ok_; }
  QCheckBox* LevelBox(int bit) const { return boxes_.at(static_cast<std::size_t>(bit)); }

 protected:
  CStatExportLevelsDialog(uint32_t captionId, uint32_t groupId, const int (&boxIds)[4], uint16_t levels,
                          QWidget* parent);
  void OnLevelCheck();
  QVBoxLayout* layout_ = nullptr;

 private:
  std::array<QCheckBox*, 4> boxes_{};
  QPushButton* ok_ = nullptr;
};

// "Global statistics export" (dialog 263).
class CGlobalStatisticsExport : public CStatExportLevelsDialog {
  Q_OBJECT

 public:
  explicit CGlobalStatisticsExport(uint16_t levels, QWidget* parent = nullptr);
};

// "Local statistics export" (dialog 264): the levels and the output format
// 0 to 3; a stored format outside the list selects none (-1).
class CLocalStatisticsExport : public CStatExportLevelsDialog {
  Q_OBJECT

 public:
  CLocalStatisticsExport(uint16_t levels, uint32_t format, QWidget* parent = nullptr);
  int Format() const;
  QComboBox* FormatBox() const { return format_; }

 private:
  QComboBox* format_ = nullptr;
};

}  // namespace vx::ui
