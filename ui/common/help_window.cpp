// Help pages and pop-up help.
#include "common/help_window.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QPointer>
#include <QShortcut>
#include <QTextBrowser>
#include <QToolBar>
#include <QToolButton>
#include <QWhatsThis>

#include "common/icons.h"
#include "common/res_text.h"
#include "common/resources.h"
#include "core/string_table.h"

namespace vx::ui {

namespace {

constexpr uint32_t kIdHelpMissing = 3030;
constexpr uint32_t kIdWarning = 182;
constexpr uint32_t kIdHelpTitle = 20043;
constexpr uint32_t kIdContents = 20044;
constexpr uint32_t kIdBack = 20045;
constexpr uint32_t kIdForward = 20046;
constexpr uint32_t kIdWhatsThis = 20047;
// The dynamic property in which SetControlId() stores a control's id and ControlId() finds it
// again.
constexpr char kControlIdProperty[] = "controlId";
constexpr char kContentsPage[] = "index.htm";

// The one help window, shared by all callers. It deletes itself on closing, and QPointer then
// turns null, so the next topic creates a new window instead of using a dead one.
QPointer<CHelpWindow> g_helpWindow;

// Tests the window itself first, then its descendants at every depth, and returns the first match.
// Ids should therefore be unique within a window.
QWidget* FindControl(QWidget* window, int id) {
  if (ControlId(window) == id) return window;
  const auto children = window->findChildren<QWidget*>();
  for (QWidget* w : children)
    if (ControlId(w) == id) return w;
  return nullptr;
}

}  // namespace

// Keeps only the part after the last slash, so "guide/start.htm" is looked up as
// ":/help/start.htm". An empty name, one holding "..", or a page that is not in the resources
// gives an empty string, which callers take as "no such page".
QString HelpPagePath(const QString& topic) {
  InitResources();
  QString name = topic.trimmed();
  const int slash = name.lastIndexOf(QLatin1Char('/'));
  if (slash >= 0) name = name.mid(slash + 1);
  if (name.isEmpty() || name.contains(QLatin1String(".."))) return {};
  const QString path = QStringLiteral(":/help/") + name;
  return QFile::exists(path) ? path : QString();
}

// Returns false once the user has closed the warning about a missing page; exec() blocks until
// then. An open help window keeps its page in that case.
bool ShowHelpTopic(const QString& topic) {
  const QString path = HelpPagePath(topic);
  if (path.isEmpty()) {
    QMessageBox box(QMessageBox::Warning, ResText(kIdWarning), ResText(kIdHelpMissing), QMessageBox::Ok);
    box.setTextFormat(Qt::PlainText);
    box.exec();
    return false;
  }
  // Asked for from a modal dialog, the help window belongs to that dialog:
  // a window outside it could be neither scrolled nor closed while the
  // dialog is open. Asked for later from elsewhere, it is free again.
  QWidget* modal = QApplication::activeModalWidget();
  // The help window must not become its own parent.
  if (modal == g_helpWindow.data()) modal = nullptr;
  // setParent() with a parent alone would turn the window into an embedded child; Qt::Window keeps
  // it a window of its own. Changing the parent also hides it, which the show() below undoes.
  if (g_helpWindow && g_helpWindow->parentWidget() != modal)
    g_helpWindow->setParent(modal, g_helpWindow->windowFlags() | Qt::Window);
  if (!g_helpWindow) g_helpWindow = new CHelpWindow(modal);
  g_helpWindow->ShowPage(path);
  g_helpWindow->show();
  g_helpWindow->raise();
  g_helpWindow->activateWindow();
  return true;
}

// Closing also deletes the window, through WA_DeleteOnClose. With no window open this does
// nothing.
void CloseAllHelpWindows() {
  if (g_helpWindow) g_helpWindow->close();
}

// Null while no help window exists.
CHelpWindow* HelpWindow() { return g_helpWindow.data(); }

CHelpWindow::CHelpWindow(QWidget* parent) : QMainWindow(parent) {
  setObjectName(QStringLiteral("helpWindow"));
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(ResText(kIdHelpTitle));
  setWindowIcon(Icon(icon::kApplication));
  auto* bar = addToolBar(ResText(kIdHelpTitle));
  bar->setMovable(false);
  bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
  bar->setAccessibleName(ResText(kIdHelpTitle));
  browser_ = new QTextBrowser(this);
  browser_->setObjectName(QStringLiteral("helpBrowser"));
  browser_->setAccessibleName(ResText(kIdHelpTitle));
  // Links to outside addresses go to the desktop's own handler; links between the help pages stay
  // in this window.
  browser_->setOpenExternalLinks(true);
  browser_->setSearchPaths({QStringLiteral(":/help")});
  browser_->document()->setDocumentMargin(12);
  setCentralWidget(browser_);

  QAction* back = bar->addAction(ResText(kIdBack), browser_, &QTextBrowser::backward);
  back->setShortcut(QKeySequence::Back);
  QAction* forward = bar->addAction(ResText(kIdForward), browser_, &QTextBrowser::forward);
  forward->setShortcut(QKeySequence::Forward);
  bar->addAction(ResText(kIdContents), this, [this] { ShowPage(QStringLiteral(":/help/") + QLatin1String(kContentsPage)); });
  // Tab reaches the links of the page and the tool bar's buttons.
  for (QAction* a : bar->actions())
    if (QWidget* button = bar->widgetForAction(a)) button->setFocusPolicy(Qt::TabFocus);
  // The tool bar's overflow button has no text of its own.
  if (auto* more = bar->findChild<QToolButton*>(QStringLiteral("qt_toolbar_ext_button")))
    more->setAccessibleName(QStringLiteral("More"));
  // The history is empty at first and the signals tell only of later changes, so the starting
  // state has to be set by hand.
  back->setEnabled(false);
  forward->setEnabled(false);
  connect(browser_, &QTextBrowser::backwardAvailable, back, &QAction::setEnabled);
  connect(browser_, &QTextBrowser::forwardAvailable, forward, &QAction::setEnabled);
  // The signal comes after the page is loaded, so documentTitle() already belongs to the new page.
  // A page without a title leaves the plain window title.
  connect(browser_, &QTextBrowser::sourceChanged, this, [this] {
    const QString title = browser_->documentTitle();
    setWindowTitle(title.isEmpty() ? ResText(kIdHelpTitle) : ResText(kIdHelpTitle) + QStringLiteral(" - ") + title);
  });
  // A main window, unlike a dialog, does not close on Escape by itself.
  auto* close = new QShortcut(QKeySequence(Qt::Key_Escape), this);
  connect(close, &QShortcut::activated, this, &QWidget::close);
  resize(640, 560);
}

// Expects a resource path that starts with a colon: ":/help/index.htm" becomes the URL
// "qrc:/help/index.htm".
void CHelpWindow::ShowPage(const QString& path) {
  browser_->setSource(QUrl(QStringLiteral("qrc") + path));
}

QString CHelpWindow::CurrentPage() const { return QFileInfo(browser_->source().path()).fileName(); }

// ---------------------------------------------------------------------------

void SetControlId(QWidget* control, int id) {
  // The id is stored even when the string table has no text for it; the control then keeps
  // whatever What's This text it had.
  if (!control) return;
  control->setProperty(kControlIdProperty, id);
  if (auto text = vx::FindResString(static_cast<uint32_t>(id)))
    control->setWhatsThis(QString::fromUtf8(text->data(), static_cast<qsizetype>(text->size())));
}

// 0 means "no id", for a null control as well, so 0 cannot serve as a real id.
int ControlId(const QWidget* control) {
  if (!control) return 0;
  const QVariant v = control->property(kControlIdProperty);
  return v.isValid() ? v.toInt() : 0;
}

// Returns 0 when the pop-up was shown, -1 without a window, -2 when no control in it has the id,
// and -3 when that control has no area to place the pop-up under.
int ShowHelpPopup(QWidget* window, int controlId) {
  if (!window) return -1;
  QWidget* control = FindControl(window, controlId);
  if (!control) return -2;
  if (control->rect().isEmpty()) return -3;
  QString text;
  if (auto t = vx::FindResString(static_cast<uint32_t>(controlId)))
    text = QString::fromUtf8(t->data(), static_cast<qsizetype>(t->size()));
  // An empty text would show nothing at all: a control without one gets an
  // empty pop-up.
  QWhatsThis::showText(control->mapToGlobal(control->rect().bottomLeft()),
                       text.isEmpty() ? QStringLiteral(" ") : text, control);
  return 0;
}

// Shift+F1 starts at the focused widget and climbs to the nearest one with an id, so a field
// without an id inside a group that has one shows the group's help. If none is found, nothing
// happens.
void InstallContextHelp(QWidget* window) {
  if (!window) return;
  for (const QKeySequence& key : {QKeySequence(Qt::SHIFT | Qt::Key_F1)}) {
    auto* shortcut = new QShortcut(key, window);
    shortcut->setContext(Qt::WindowShortcut);
    QObject::connect(shortcut, &QShortcut::activated, window, [window] {
      for (QWidget* w = QApplication::focusWidget(); w; w = w->parentWidget()) {
        if (ControlId(w) != 0) {
          ShowHelpPopup(window, ControlId(w));
          return;
        }
        // Tested after the window's own id, so the window can still answer, but the climb does not
        // go on into the window that owns it.
        if (w == window) return;
      }
    });
  }
}

// For windows without a help action. Use either this or SetHelpKey() in one window: with two
// active shortcuts on F1, Qt reports the key as ambiguous and neither runs.
void AddHelpKey(QWidget* window, const QString& topic) {
  auto* shortcut = new QShortcut(QKeySequence(Qt::Key_F1), window);
  shortcut->setContext(Qt::WindowShortcut);
  QObject::connect(shortcut, &QShortcut::activated, window, [topic] { ShowHelpTopic(topic); });
}

void SetHelpKey(QAction* help) {
  help->setShortcut(QKeySequence(Qt::Key_F1));
  help->setShortcutContext(Qt::WindowShortcut);
}

QToolButton* MakeWhatsThisButton(QWidget* parent) {
  auto* button = new QToolButton(parent);
  button->setText(QStringLiteral("?"));
  button->setToolTip(ResText(kIdWhatsThis));
  button->setAccessibleName(ResText(kIdWhatsThis));
  // In this mode the next click on a control shows its What's This text, the one SetControlId()
  // filled in, instead of operating the control.
  QObject::connect(button, &QToolButton::clicked, [] { QWhatsThis::enterWhatsThisMode(); });
  return button;
}

}  // namespace vx::ui
