// "Filter settings": the recording filter of the protocol monitor on three
// pages (element classes, PAC node filter, FBE node filter) with OK, Cancel
// and Apply. A page reads its values when first shown; OK and Apply write the
// pages that changed; node selections, "as with PAC" and the forcing of a
// node filter whose class is not recorded reach g_Parameters at once.
//
// Keys: Ctrl+Tab / Ctrl+Shift+Tab change the page, Tab the control, Enter =
// OK, Escape = Cancel, F1 the help of the page shown.
//
// Thread: the GUI thread.
#pragma once

#include <QDialog>
#include <array>

class QPushButton;
class QTabWidget;

namespace vx::ui {

class CFilterPage;
class CFilterCommonDlg;
class CFilterPropPAC;
class CFilterPropFBE;

class CAPEFilterPropSheet : public QDialog {
  Q_OBJECT

 public:
  explicit CAPEFilterPropSheet(QWidget* parent = nullptr, int firstPage = 0);

  CFilterCommonDlg* CommonPage() const { return m_Common; }
  CFilterPropPAC* PacPage() const { return m_Pac; }
  CFilterPropFBE* FbePage() const { return m_Fbe; }
  QTabWidget* Tabs() const { return m_Tabs; }
  QPushButton* ApplyButton() const { return m_Apply; }

  void SetActivePage(int index);
  // Applies every page that was created and changed (in page order).
  void OnApplyNow();
  void OnHelpTopic();

  void accept() override;

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void Activate(int index);
  std::array<CFilterPage*, 3> Pages() const;

  QTabWidget* m_Tabs;
  CFilterCommonDlg* m_Common;
  CFilterPropPAC* m_Pac;
  CFilterPropFBE* m_Fbe;
  QPushButton* m_Apply;
};

}  // namespace vx::ui
