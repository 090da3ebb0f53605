// Message boxes whose texts show as they stand: a file name or a text read
// from a file is never taken for markup. GUI thread only.
#pragma once

#include <QMessageBox>

namespace vx::ui {

// Shows a modal box and returns the button chosen.
QMessageBox::StandardButton ShowPlainMessage(QWidget* parent, QMessageBox::Icon icon, const QString& caption,
                                             const QString& text,
                                             QMessageBox::StandardButtons buttons = QMessageBox::Ok,
                                             QMessageBox::StandardButton defaultButton = QMessageBox::NoButton);

}  // namespace vx::ui
