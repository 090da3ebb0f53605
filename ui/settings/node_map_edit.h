// "Nodedescriptor": edits one node description, 1 to 8 characters of the
// node map file's set (letters, also ä ö ü Ä Ö Ü ß, digits and
// _ , . ; : ! $ & / * + # ( ) % § { } ' - @), so that the file keeps it.
//
// Keys: Enter = OK, Escape = Cancel.
//
// Thread: the GUI thread.
#pragma once

#include <QDialog>
#include <QString>

class QLineEdit;

namespace vx::ui {

// True when text is 1 to 8 characters of the node map file's set.
bool IsNodeDescription(const QString& text);

class NodeMapEdit : public QDialog {
  Q_OBJECT

 public:
  explicit NodeMapEdit(const QString& text, QWidget* parent = nullptr);
  QString Text() const;
  QLineEdit* Edit() const { return m_Edit; }
  void accept() override;

 private:
  QLineEdit* m_Edit;
};

}  // namespace vx::ui
