// An edit that takes the name of a dropped file.
#include "main/drop_file_edit.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

namespace vx::ui {

namespace {
// The first dropped local file's full name, or nothing.
QString DroppedFile(const QMimeData* data) {
  if (!data || !data->hasUrls()) return {};
  const QList<QUrl> urls = data->urls();
  if (urls.isEmpty() || !urls.first().isLocalFile()) return {};
  return urls.first().toLocalFile().left(CDragDropFileEdit::kMaxName);
}
}  // namespace

CDragDropFileEdit::CDragDropFileEdit(QWidget* parent) : QLineEdit(parent) { setAcceptDrops(true); }

void CDragDropFileEdit::dragEnterEvent(QDragEnterEvent* event) {
  if (isReadOnly()) {  // the name cannot change now (a run is going)
    event->ignore();
    return;
  }
  if (!DroppedFile(event->mimeData()).isEmpty()) {
    event->acceptProposedAction();
    return;
  }
  QLineEdit::dragEnterEvent(event);
}

void CDragDropFileEdit::dragMoveEvent(QDragMoveEvent* event) {
  if (isReadOnly()) {
    event->ignore();
    return;
  }
  if (!DroppedFile(event->mimeData()).isEmpty()) {
    event->acceptProposedAction();
    return;
  }
  QLineEdit::dragMoveEvent(event);
}

void CDragDropFileEdit::dropEvent(QDropEvent* event) {
  if (isReadOnly()) {
    event->ignore();
    return;
  }
  const QString name = DroppedFile(event->mimeData());
  if (name.isEmpty()) {
    QLineEdit::dropEvent(event);
    return;
  }
  // The whole text becomes the file's name; textChanged and textEdited tell the window.
  setText(name);
  emit textEdited(name);
  event->acceptProposedAction();
}

}  // namespace vx::ui
