// Help: our own HTML pages, built into the program (resource prefix
// ":/help"), shown by topic in one help window; and the pop-up help of single
// controls, the string-table text whose ID is the control's ID (What's This,
// F1 and Shift+F1 on the focused control).
//
// Thread: the GUI thread.
#pragma once

#include <QMainWindow>
#include <QString>

class QAction;
class QTextBrowser;
class QToolButton;

namespace vx::ui {

// The page of a topic: "::/html/idd_qarn_dialog.htm", "html/idd_snd.htm" and
// "idd_snd.htm" all name ":/help/idd_snd.htm"; empty when there is no such page.
QString HelpPagePath(const QString& topic);

// Opens the topic in the help window (created on first use, raised when it is
// open). A topic without a page shows message 3030 and returns false.
bool ShowHelpTopic(const QString& topic);

// Closes every help window the program opened.
void CloseAllHelpWindows();

// The help window open now, or none.
class CHelpWindow;
CHelpWindow* HelpWindow();

class CHelpWindow : public QMainWindow {
  Q_OBJECT

 public:
  explicit CHelpWindow(QWidget* parent = nullptr);
  void ShowPage(const QString& path);
  QString CurrentPage() const;
  QTextBrowser* Browser() const { return browser_; }

 private:
  QTextBrowser* browser_;
};

// ---------------------------------------------------------------------------
// Pop-up help of controls

// Gives a control its ID: its What's This text is the string-table text of
// that ID (none when the table has no such text).
void SetControlId(QWidget* control, int id);
int ControlId(const QWidget* control);

// Shows the pop-up text of a control at its lower left corner: 0 when shown,
// -1 without a window, -2 when the window has no control with that ID, -3
// when the control has no area to show it at. A control without a text
// shows an empty pop-up.
int ShowHelpPopup(QWidget* window, int controlId);

// Shift+F1 in the window shows the pop-up of the focused control (F1 opens
// the window's help page: AddHelpKey, SetHelpKey).
void InstallContextHelp(QWidget* window);

// The help key: F1 anywhere in the window opens the topic's page.
void AddHelpKey(QWidget* window, const QString& topic);

// Gives a window's help command its key, F1, shown in its menu and working
// wherever the focus is in the window.
void SetHelpKey(QAction* help);

// A "?" tool button that starts What's This mode (click a control to see its
// pop-up).
QToolButton* MakeWhatsThisButton(QWidget* parent);

}  // namespace vx::ui
