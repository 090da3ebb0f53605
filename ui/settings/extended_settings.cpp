/*
 * Shows the capture options of the adapter and writes them back in a separate step. The
 * constructor fills the controls from g_Parameters or, in simulation, mostly from the description
 * of the record file, and then disables what cannot be changed in the current mode, network type
 * and run state. The dialog itself stores nothing: its caller passes it to StoreExtendedSettings
 * after OK, which reads the controls and commits them as one change.
 */
#include "settings/extended_settings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

#include "core/parameters.h"
#include "core/run_state.h"
#include "files/record_file.h"
#include "settings/help_ok_cancel_row.h"
#include "settings/settings_changes.h"
#include "settings/settings_ids.h"
#include "settings/settings_texts.h"

namespace vx::ui {

CEinstellungenErweitert::CEinstellungenErweitert(int networkType, QWidget* parent)
    : QDialog(parent), m_nNetworkType(networkType) {
  setWindowTitle(ResText(ids::kExtendedTitle));
  auto* events = new QGroupBox(ResText(ids::kEventActivation), this);
  m_IttAlwaysOn = new QCheckBox(ResText(ids::kIttAlwaysOn), events);
  m_IttFirstNode = new QCheckBox(ResText(ids::kIttFirstNode), events);
  m_PacData = new QCheckBox(ResText(ids::kPacData), events);
  auto* eventsLayout = new QVBoxLayout(events);
  for (auto* c : {m_IttAlwaysOn, m_IttFirstNode, m_PacData}) eventsLayout->addWidget(c);
  auto* circlink = new QGroupBox(ResText(ids::kCircLink), this);
  m_PageSize = new QComboBox(circlink);
  // The entries keep the order of g_PageSizes, so a list index is also the value of PageSizeIndex.
  for (uint32_t size : g_PageSizes) m_PageSize->addItem(QString::number(size));
  auto* pageLabel = new QLabel(ResText(ids::kPageSize), circlink);
  pageLabel->setBuddy(m_PageSize);
  m_PageSize->setAccessibleName(pageLabel->text());
  auto* circlinkLayout = new QHBoxLayout(circlink);
  circlinkLayout->addWidget(pageLabel);
  circlinkLayout->addWidget(m_PageSize, 1);
  m_Fpga8Bit = new QCheckBox(ResText(ids::kFpga8Bit), this);
  m_FbeTimeout = new QCheckBox(ResText(ids::kFbeTimeoutIsError), this);
  QDialogButtonBox* buttons = MakeOkCancelButtons(this).box;
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(events);
  layout->addWidget(circlink);
  layout->addWidget(m_Fpga8Bit);
  layout->addWidget(m_FbeTimeout);
  layout->addWidget(buttons);
  NameControlsByText(this);
  // The dialog has no Help button: F1 opens its page.
  connect(new QShortcut(QKeySequence(Qt::Key_F1), this), &QShortcut::activated, this,
          [] { ShowSettingsHelp("::/html/idd_einstellungen_erweitert.htm"); });

  // Opening
  m_Fpga8Bit->setChecked(g_Parameters.Fpga8Bit != 0);
  // These two boxes show the stored parameters in both modes. The FBE time-out box is the one
  // control that stays enabled throughout.
  m_FbeTimeout->setChecked(g_Parameters.FbeTimeoutIsError != 0);
  // An index beyond the table gives -1, which leaves the list without a selection instead of
  // showing a wrong size. The comparison is made on the unsigned value, before the cast could turn
  // a huge one negative.
  const auto pageIndex = [](uint32_t value) { return value < std::size(g_PageSizes) ? static_cast<int>(value) : -1; };
  if (g_Parameters.OperatingMode != MODE_SIMULATION) {
    m_IttAlwaysOn->setChecked(g_Parameters.IttAlwaysOn != 0);
    m_IttFirstNode->setChecked(g_Parameters.IttFirstNodeAlwaysOn != 0);
    m_PacData->setChecked(g_Parameters.PacDataOn != 0);
    m_PageSize->setCurrentIndex(pageIndex(g_Parameters.PageSizeIndex));
  } else {
    const S_FILE_INFO info = g_FileInfo.Get();
    // A record file may carry no capture flags; the three boxes then stay clear, whatever the flag
    // fields hold.
    const bool flags = info.CaptureFlagsPresent != 0;
    m_IttAlwaysOn->setChecked(flags && info.IttAlwaysOn != 0);
    m_IttFirstNode->setChecked(flags && info.IttFirstNodeAlwaysOn != 0);
    m_PacData->setChecked(flags && info.PacDataOn != 0);
    // Without network data in the file no page size is selected.
    m_PageSize->setCurrentIndex(info.NetworkPresent ? pageIndex(info.PageSizeIndex) : -1);
    for (QWidget* w : std::initializer_list<QWidget*>{m_PageSize, m_IttAlwaysOn, m_IttFirstNode, m_PacData, m_Fpga8Bit})
      w->setEnabled(false);
  }
  // Only the enabling changes for network type 0; the selected page size stays and is still stored
  // in online mode.
  if (m_nNetworkType == 0) m_PageSize->setEnabled(false);
  // Loaded once, so that both comparisons below judge the same state.
  const uint32_t state = g_ConnectState.load();
  if (state == RUN_ONLINE || state == RUN_SIMULATION)
    for (QWidget* w : std::initializer_list<QWidget*>{m_IttAlwaysOn, m_IttFirstNode, m_PacData, m_Fpga8Bit})
      w->setEnabled(false);
}

int CEinstellungenErweitert::PageSize() const { return m_PageSize->currentIndex(); }

void StoreExtendedSettings(const CEinstellungenErweitert& dialog) {
  CommitSettings(SettingsGroup::Capture, [&dialog](S_PARAMETERS& p) {
    // Comes before the mode check because this value can be changed in simulation too.
    p.FbeTimeoutIsError = dialog.FbeTimeoutBox()->isChecked() ? 1 : 0;
    // In simulation the other controls show the values of the record file or are locked; storing
    // them would overwrite the user's own online settings.
    if (p.OperatingMode != MODE_ONLINE) return;
    p.IttAlwaysOn = dialog.IttAlwaysOnBox()->isChecked() ? 1 : 0;
    p.IttFirstNodeAlwaysOn = dialog.IttFirstNodeBox()->isChecked() ? 1 : 0;
    p.PacDataOn = dialog.PacDataBox()->isChecked() ? 1 : 0;
    p.Fpga8Bit = dialog.Fpga8BitBox()->isChecked() ? 1 : 0;
    // Without a selection PageSize() is -1, which the cast would turn into index 4294967295, so
    // the stored index is kept instead.
    if (dialog.PageSize() >= 0) p.PageSizeIndex = static_cast<uint32_t>(dialog.PageSize());
  });
}

}  // namespace vx::ui
