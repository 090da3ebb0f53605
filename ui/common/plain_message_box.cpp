/*
 * Runs a modal message box with its text set to plain, so that tags show literally, and returns
 * the button that ended it.
 */
#include "common/plain_message_box.h"

namespace vx::ui {

QMessageBox::StandardButton ShowPlainMessage(QWidget* parent, QMessageBox::Icon icon, const QString& caption,
                                             const QString& text, QMessageBox::StandardButtons buttons,
                                             QMessageBox::StandardButton defaultButton) {
  QMessageBox box(icon, caption, text, buttons, parent);
  box.setTextFormat(Qt::PlainText);
  // With NoButton, Qt picks the default itself.
  if (defaultButton != QMessageBox::NoButton) box.setDefaultButton(defaultButton);
  return static_cast<QMessageBox::StandardButton>(box.exec());
}

}  // namespace vx::ui
