// A static text that behaves as a hyperlink: blue and underlined, purple once
// opened, the hand cursor over it; a click or the space bar opens the target
// with the desktop's URL handler (a beep when nothing opens it).
#pragma once

#include <QColor>
#include <QLabel>

namespace vx::ui {

class CStaticLink : public QLabel {
  Q_OBJECT

 public:
  explicit CStaticLink(const QString& text = {}, QWidget* parent = nullptr);

  // The control ID whose string-table text is the second target tried.
  void SetControlId(int id) { controlId_ = id; }
  void SetLink(const QString& link) { link_ = link; }
  QString Link() const { return link_; }
  QColor LinkColor() const { return color_; }

  // Tries the link, then the string-table text of the control ID, then the
  // text shown; the first that opens becomes the link. True on success.
  bool OpenLink();

  static QColor UnvisitedColor() { return QColor(0, 0, 255); }
  static QColor VisitedColor() { return QColor(128, 0, 128); }

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void ApplyColor();

  QString link_;
  QColor color_ = UnvisitedColor();
  int controlId_ = 0;
};

}  // namespace vx::ui
