/*
 * Joins the three filter pages in one tabbed dialog and controls when each reads and writes its
 * values. A page is initialised when its tab is first shown and refreshed on each later showing.
 * Changes reach the sheet through modifiedChanged, which decides whether Apply is enabled; Apply
 * and OK write the modified pages in tab order, and OK then closes the dialog.
 */
#include "settings/filter_sheet.h"

#include <QDialogButtonBox>
#include <QKeyEvent>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "settings/filter_common_page.h"
#include "settings/filter_fbe_page.h"
#include "settings/filter_pac_page.h"
#include "settings/help_ok_cancel_row.h"
#include "settings/settings_ids.h"
#include "settings/settings_texts.h"

namespace vx::ui {

CAPEFilterPropSheet::CAPEFilterPropSheet(QWidget* parent, int firstPage) : QDialog(parent) {
  setWindowTitle(ResText(ids::kFilterSettings));
  m_Tabs = new QTabWidget(this);
  m_Common = new CFilterCommonDlg(m_Tabs);
  m_Pac = new CFilterPropPAC(m_Tabs);
  m_Fbe = new CFilterPropFBE(m_Tabs);
  m_Tabs->addTab(m_Common, ResText(ids::kRecordingFilter));
  m_Tabs->addTab(m_Pac, ResText(ids::kPacFilter));
  m_Tabs->addTab(m_Fbe, ResText(ids::kFbeFilter));
  QDialogButtonBox* buttons = MakeOkCancelButtons(this).box;
  m_Apply = buttons->addButton(ResText(ids::kApply), QDialogButtonBox::ApplyRole);
  auto* help = buttons->addButton(ResText(ids::kHelpAmp), QDialogButtonBox::HelpRole);
  m_Apply->setEnabled(false);
  connect(m_Apply, &QPushButton::clicked, this, &CAPEFilterPropSheet::OnApplyNow);
  connect(help, &QPushButton::clicked, this, &CAPEFilterPropSheet::OnHelpTopic);
  for (CFilterPage* page : Pages())
    connect(page, &CFilterPage::modifiedChanged, this, [this] {
      // All pages are asked, since one page losing its mark must not disable Apply while another
      // still has changes.
      bool any = false;
      for (CFilterPage* p : Pages()) any = any || p->Modified();
      m_Apply->setEnabled(any);
    });
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(m_Tabs);
  layout->addWidget(buttons);
  NameControlsByText(this);
  m_Tabs->setCurrentIndex(firstPage);
  // The current index is used because Qt ignores a firstPage that is out of range. The signal is
  // connected only afterwards, so the opening page is activated once, not twice.
  Activate(m_Tabs->currentIndex());
  connect(m_Tabs, &QTabWidget::currentChanged, this, &CAPEFilterPropSheet::Activate);
}

// The order is shared by the tabs, the help topics and OnApplyNow. The class page has to come
// first: the PAC and FBE pages test the record filter it has just stored.
std::array<CFilterPage*, 3> CAPEFilterPropSheet::Pages() const { return {m_Common, m_Pac, m_Fbe}; }

void CAPEFilterPropSheet::SetActivePage(int index) { m_Tabs->setCurrentIndex(index); }

void CAPEFilterPropSheet::Activate(int index) {
  // The tab widget reports -1 when no tab is current.
  if (index < 0 || index >= 3) return;
  CFilterPage* page = Pages()[static_cast<std::size_t>(index)];
  if (!page->Created()) {
    page->MarkCreated();
    page->OnInitDialog();
  }
  page->OnSetActive();
}

void CAPEFilterPropSheet::OnApplyNow() {
  for (CFilterPage* page : Pages())
    if (page->Created() && page->Modified()) {
      page->OnApply();
      // Emits modifiedChanged, so Apply goes off once the last modified page is written.
      page->SetModified(false);
    }
  // A page shown after the class page applied sees the new classes.
  Activate(m_Tabs->currentIndex());
}

void CAPEFilterPropSheet::accept() {
  OnApplyNow();
  QDialog::accept();
}

void CAPEFilterPropSheet::OnHelpTopic() {
  static constexpr const char* kTopics[] = {"::/html/idd_pmf_common.htm", "::/html/idd_pmf_pac.htm",
                                            "::/html/idd_pmf_fbe.htm"};
  const int index = m_Tabs->currentIndex();
  if (index >= 0 && index < 3) ShowSettingsHelp(kTopics[index]);
}

void CAPEFilterPropSheet::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_F1) {
    OnHelpTopic();
    // F1 ends here; other keys, such as Enter and Escape, keep their usual dialog handling.
    return;
  }
  QDialog::keyPressEvent(event);
}

}  // namespace vx::ui
