// The simulation file name edit takes a dropped file's name.
#include "main/drop_file_edit.h"

#include <gtest/gtest.h>

#include <QDropEvent>
#include <QMimeData>
#include <QSignalSpy>
#include <QUrl>

namespace vx::ui {
namespace {

// The drop handler as the drag-and-drop machinery calls it.
struct DropTarget : CDragDropFileEdit {
  using CDragDropFileEdit::dropEvent;
};

void Drop(CDragDropFileEdit& edit, QMimeData& data) {
  QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  static_cast<DropTarget&>(edit).dropEvent(&drop);
}

TEST(DragDropFileEdit, TakesTheFirstDroppedFileAsItsWholeText) {
  CDragDropFileEdit edit;
  edit.setText("old.qar");
  QSignalSpy edited(&edit, &QLineEdit::textEdited);
  QMimeData data;
  data.setUrls({QUrl::fromLocalFile("/data/run 1.qar"), QUrl::fromLocalFile("/data/run2.qar")});
  Drop(edit, data);
  EXPECT_EQ(edit.text(), "/data/run 1.qar");
  EXPECT_EQ(edited.count(), 1);
}

TEST(DragDropFileEdit, LongNamesAreCut) {
  CDragDropFileEdit edit;
  QMimeData data;
  data.setUrls({QUrl::fromLocalFile("/" + QString(600, 'a'))});
  Drop(edit, data);
  EXPECT_EQ(edit.text().size(), CDragDropFileEdit::kMaxName);
}

}  // namespace
}  // namespace vx::ui
