// "VELMORANTIX Pluginregistration": asks for a new friendly name when a
// registered plug-in's name is taken already. The text names the conflict;
// the name entered may hold at most 10 characters. OK is enabled only while
// the name, without leading white space, is not empty; Cancel and Escape do
// nothing, so the dialog ends only with a name.
//
// Thread: the GUI thread (the plug-in registry is read at start-up).
#pragma once

#include <QDialog>
#include <string>

class QLabel;
class QLineEdit;
class QPushButton;

namespace vx::ui {

class CPIFriendlyName : public QDialog {
  Q_OBJECT

 public:
  explicit CPIFriendlyName(const QString& text, QWidget* parent = nullptr);

  // The name entered, leading white space removed.
  QString Name() const;

  QLabel* TextField() const { return m_Text; }
  QLineEdit* NameEdit() const { return m_Name; }
  QPushButton* OkButton() const { return m_Ok; }

 public slots:
  void reject() override;

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void UpdateOk();

  QLabel* m_Text;
  QLineEdit* m_Name;
  QPushButton* m_Ok;
};

// The registry loader's asker: shows the dialog with the prompt and returns
// the name entered (UTF-8); empty when the dialog ended without one.
std::string AskFriendlyName(const std::string& prompt, QWidget* parent);

}  // namespace vx::ui
