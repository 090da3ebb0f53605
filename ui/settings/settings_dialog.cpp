/*
 * Shows and edits the adapter's list settings and three window options, and opens the dialogs and
 * file actions that belong to them. RunSettingsDialog builds the dialog from g_Parameters, and
 * user choices collect in the m_n members and check boxes until StoreSettingsDialog commits them
 * after OK. OnInitDialog decides whether the lists show the parameter block or, in simulation, the
 * simulation file. It runs again when a loaded parameter file is announced through
 * CSettingsChanges, so the same dialog can change between the two modes.
 */
#include "settings/settings_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <cstring>

#include "core/parameters.h"
#include "core/run_state.h"
#include "files/parameter_file.h"
#include "files/record_file.h"
#include "plugins/plugin_runtime.h"
#include "settings/extended_settings.h"
#include "settings/help_ok_cancel_row.h"
#include "settings/settings_changes.h"
#include "settings/settings_ids.h"
#include "settings/settings_texts.h"
#include "settings/sound_settings.h"

namespace vx::ui {

bool g_ParameterFileLoaded = false;

namespace {

// These counts are both the number of list entries and the limit CheckedIndex applies to stored
// values.
constexpr int kBitRateCount = 10;
constexpr int kExtTimeoutCount = 4;
constexpr int kNetworkTypeCount = 2;

// The texts must have consecutive ids from firstId on, in the order of the stored values: entry i
// stands for the value i.
QComboBox* MakeList(QWidget* parent, uint32_t firstId, int count) {
  auto* list = new QComboBox(parent);
  for (int i = 0; i < count; ++i) list->addItem(ResText(firstId + static_cast<uint32_t>(i)));
  return list;
}

// A stored index, or -1 when a loaded file holds one out of range.
int CheckedIndex(uint32_t value, int count) { return value < static_cast<uint32_t>(count) ? static_cast<int>(value) : -1; }

bool Running() {
  const uint32_t state = g_ConnectState.load();
  return state == RUN_ONLINE || state == RUN_SIMULATION;
}

}  // namespace

// The function-local static is constructed on first use, so code that runs during start-up can
// already assign to the returned reference. Until then the function is empty and a click on the
// button does nothing.
std::function<void(QWidget*)>& CDialogEinstellungen::PluginsOpener() {
  static std::function<void(QWidget*)> opener;
  return opener;
}

CDialogEinstellungen::CDialogEinstellungen(bool toolTips, bool alwaysOnTop, bool contextHelp, QWidget* parent)
    : QDialog(parent) {
  setWindowTitle(ResText(ids::kSettingsTitle));
  m_BitRate = MakeList(this, ids::kBitRateFirst, kBitRateCount);
  m_ExtTimeout = MakeList(this, ids::kExtTimeoutFirst, kExtTimeoutCount);
  m_NetworkType = MakeList(this, ids::kNetworkTypeFirst, kNetworkTypeCount);
  m_ToolTips = new QCheckBox(ResText(ids::kToolTips), this);
  m_AlwaysOnTop = new QCheckBox(ResText(ids::kAlwaysOnTop), this);
  m_ContextHelp = new QCheckBox(ResText(ids::kContextHelp), this);
  m_ToolTips->setChecked(toolTips);
  m_AlwaysOnTop->setChecked(alwaysOnTop);
  m_ContextHelp->setChecked(contextHelp);
  m_Load = new QPushButton(ResText(ids::kLoad), this);
  m_Save = new QPushButton(ResText(ids::kSave), this);
  m_Plugins = new QPushButton(ResText(ids::kPlugins), this);
  auto* extended = new QPushButton(ResText(ids::kExtended), this);
  auto* sound = new QPushButton(ResText(ids::kSoundButton), this);

  auto* form = new QFormLayout;
  const std::pair<uint32_t, QComboBox*> rows[] = {
      {ids::kBusSpeed, m_BitRate}, {ids::kExtTimeouts, m_ExtTimeout}, {ids::kCompatibility, m_NetworkType}};
  for (const auto& [label, list] : rows) {
    auto* text = new QLabel(ResText(label), this);
    text->setBuddy(list);
    list->setAccessibleName(text->text());
    form->addRow(text, list);
  }
  auto* side = new QVBoxLayout;
  for (auto* b : {extended, sound, m_Plugins, m_Load, m_Save}) side->addWidget(b);
  side->addStretch();
  auto* top = new QHBoxLayout;
  auto* left = new QVBoxLayout;
  left->addLayout(form);
  left->addSpacing(8);
  for (auto* c : {m_ToolTips, m_AlwaysOnTop, m_ContextHelp}) left->addWidget(c);
  left->addStretch();
  top->addLayout(left, 1);
  top->addLayout(side);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  AddHelpOkCancelRow(this, layout, ResText(ids::kHelpAmp), "::/html/idd_einstellungen.htm");

  // activated comes only from a choice by the user, not from setCurrentIndex, so filling the lists
  // never overwrites the members. Subtracting the offset turns a row into a stored index: with
  // "n.a." on top, row 3 is index 2.
  connect(m_ExtTimeout, &QComboBox::activated, this, [this](int i) { m_nExtTimeout = i - ListOffset(); });
  connect(m_BitRate, &QComboBox::activated, this, [this](int i) { m_nBitRate = i - ListOffset(); });
  connect(m_NetworkType, &QComboBox::activated, this, &CDialogEinstellungen::OnCompatibilitySelChange);
  connect(extended, &QPushButton::clicked, this, &CDialogEinstellungen::OnExtended);
  connect(m_Load, &QPushButton::clicked, this, &CDialogEinstellungen::OnLoad);
  connect(m_Save, &QPushButton::clicked, this, &CDialogEinstellungen::OnSave);
  connect(sound, &QPushButton::clicked, this, &CDialogEinstellungen::OnSound);
  connect(m_Plugins, &QPushButton::clicked, this, [this] {
    if (PluginsOpener()) PluginsOpener()(this);
  });
  NameControlsByText(this);
  // With this as the receiver, the connection ends when the dialog is destroyed, while the
  // CSettingsChanges instance lives on.
  connect(&CSettingsChanges::Instance(), &CSettingsChanges::changed, this, &CDialogEinstellungen::OnSettingsChanged);
  OnInitDialog();
}

void CDialogEinstellungen::OnSettingsChanged(SettingsGroup group) {
  // Only a loaded file changes what the dialog shows while it is open:
  // every control shows the loaded block (in the mode it brings), so OK
  // stores exactly what was loaded.
  if (group != SettingsGroup::All) return;
  // OnInitDialog leaves the three check boxes alone, since at construction they come from the
  // caller. After a load they have to be set here.
  m_ToolTips->setChecked(g_Parameters.ToolTipsOn != 0);
  m_AlwaysOnTop->setChecked(g_Parameters.AlwaysOnTop != 0);
  m_ContextHelp->setChecked(g_Parameters.ContextHelpButton != 0);
  OnInitDialog();
}

bool CDialogEinstellungen::ToolTips() const { return m_ToolTips->isChecked(); }
bool CDialogEinstellungen::AlwaysOnTop() const { return m_AlwaysOnTop->isChecked(); }
bool CDialogEinstellungen::ContextHelp() const { return m_ContextHelp->isChecked(); }

// Must be repeatable: it first undoes what an earlier run did to the lists, then fills them for
// the current mode. The disabling for a running connection comes last, because the steps before it
// enable lists again.
void CDialogEinstellungen::OnInitDialog() {
  m_bSimulation = g_Parameters.OperatingMode == MODE_SIMULATION;
  // Run again after a load: the lists lose an "n.a." of the mode before.
  if (m_nListOffset != 0) {
    // Without the removal, a second run in simulation would stack another "n.a." row, and online
    // each row would be one off its index.
    for (auto* list : {m_BitRate, m_ExtTimeout, m_NetworkType}) list->removeItem(0);
    m_nListOffset = 0;
  }
  if (!m_bSimulation) {
    // The network type is read first because type 1 forces time-out index 0. A stored value out of
    // range becomes -1: a BitRateIndex of 12 with 10 entries leaves the list without a selection.
    m_nNetworkType = CheckedIndex(g_Parameters.NetworkType, kNetworkTypeCount);
    m_nBitRate = CheckedIndex(g_Parameters.BitRateIndex, kBitRateCount);
    m_nExtTimeout = m_nNetworkType == 1 ? 0 : CheckedIndex(g_Parameters.ExtTimeoutIndex, kExtTimeoutCount);
    m_BitRate->setEnabled(true);
    m_NetworkType->setEnabled(true);
    ShowListValues();
  } else {
    // In simulation the m_n members are not updated. The lists only display the file's values, and
    // StoreSettingsDialog skips them.
    const S_FILE_INFO info = g_FileInfo.Get();
    if (!info.BitRatePresent || !info.Valid) {
      m_nListOffset = 1;
      for (auto* list : {m_BitRate, m_ExtTimeout, m_NetworkType}) {
        list->insertItem(0, ResText(ids::kNotAvailable));
        list->setCurrentIndex(0);
      }
    } else {
      m_BitRate->setCurrentIndex(CheckedIndex(info.BitRateIndex, kBitRateCount));
      m_ExtTimeout->setCurrentIndex(CheckedIndex(info.ExtTimeoutIndex, kExtTimeoutCount));
      m_NetworkType->setCurrentIndex(CheckedIndex(info.NetworkType, kNetworkTypeCount));
    }
    for (auto* list : {m_BitRate, m_ExtTimeout, m_NetworkType}) list->setEnabled(false);
  }
  m_Plugins->setEnabled(g_PluginCount.load() != 0);
  // While online or simulation runs, the capture lists and the file buttons are locked. The
  // extended settings, sounds and check boxes stay usable.
  if (Running())
    for (QWidget* w : std::initializer_list<QWidget*>{m_Load, m_Save, m_BitRate, m_ExtTimeout, m_NetworkType})
      w->setEnabled(false);
}

// Online: the three lists show the members; the time-out list is usable
// with ARCNET only.
void CDialogEinstellungen::ShowListValues() {
  // An index of -1 clears the selection. No offset is added, since online the lists have no "n.a."
  // row.
  m_NetworkType->setCurrentIndex(m_nNetworkType);
  m_BitRate->setCurrentIndex(m_nBitRate);
  m_ExtTimeout->setCurrentIndex(m_nExtTimeout);
  m_ExtTimeout->setEnabled(m_nNetworkType != 1 && !Running());
}

void CDialogEinstellungen::OnCompatibilitySelChange(int index) {
  m_nNetworkType = index - ListOffset();
  // Leaving type 1 brings back the time-out stored in the block, not an unconfirmed choice: with 2
  // stored and 3 picked, switching to type 1 gives 0 and switching back gives 2.
  if (m_nNetworkType == 1)
    m_nExtTimeout = 0;
  else
    m_nExtTimeout = CheckedIndex(g_Parameters.ExtTimeoutIndex, kExtTimeoutCount);
  // -1 must not be shifted by the offset, or 0 would select the "n.a." row.
  m_ExtTimeout->setCurrentIndex(m_nExtTimeout < 0 ? -1 : m_nExtTimeout + ListOffset());
  m_ExtTimeout->setEnabled(m_nNetworkType != 1 && !m_bSimulation && !Running());
}

// The sub-dialog gets the network type chosen here, even if it is not committed yet. What it
// confirms is stored at once and stays stored when this dialog is cancelled.
void CDialogEinstellungen::OnExtended() {
  CEinstellungenErweitert dialog(m_nNetworkType, this);
  if (dialog.exec() == QDialog::Accepted) StoreExtendedSettings(dialog);
}

void CDialogEinstellungen::OnSound() {
  CSoundEinstellungen dialog(this);
  if (dialog.exec() == QDialog::Accepted) StoreSoundSettings(dialog);
}

// A successful load replaces choices not yet confirmed, because the change signal runs
// OnSettingsChanged before LoadParameterFile returns.
void CDialogEinstellungen::OnLoad() {
  const QString path = ChooseFile(this, {false, QString(), QString(), "qai",
                                         FileDialogFilterOf(ids::kParameterFileFilter)});
  if (path.isEmpty()) return;
  // A file that cannot be read (or is corrupt) changes nothing: it reports
  // itself and the block, the loaded mark and the controls stay. A loaded
  // one is shown by every window, this one included.
  LoadParameterFile(path.toStdString());
}

// Nothing is committed before the write, so choices made in this dialog but not confirmed with OK
// are not yet in the block.
void CDialogEinstellungen::OnSave() {
  const QString path = ChooseFile(this, {true, QString(), "user.qai", "qai",
                                         FileDialogFilterOf(ids::kParameterFileFilter)});
  if (path.isEmpty()) return;
  CParameterFile().Write(path.toStdString());
}

void StoreSettingsDialog(const CDialogEinstellungen& dialog) {
  // The lists hold the block's values only where the dialog showed them
  // (online); in simulation they show the simulation file's.
  const bool lists = !dialog.Simulation();
  // Two commits are needed because each announces one group, and the debug check in CommitSettings
  // rejects fields of another group.
  CommitSettings(SettingsGroup::Options, [&dialog](S_PARAMETERS& p) {
    p.ToolTipsOn = dialog.ToolTips() ? 1 : 0;
    p.AlwaysOnTop = dialog.AlwaysOnTop() ? 1 : 0;
    p.ContextHelpButton = dialog.ContextHelp() ? 1 : 0;
  });
  if (!lists) return;
  CommitSettings(SettingsGroup::Capture, [&dialog](S_PARAMETERS& p) {
    // The mode is tested again on the block being edited. If it is no longer online, the edit
    // leaves all three fields alone, though the group is still announced.
    if (p.OperatingMode != MODE_ONLINE) return;
    // A negative index means no selection, so an out-of-range value from a file stays as it was
    // instead of being replaced by a guess.
    if (dialog.m_nExtTimeout >= 0) p.ExtTimeoutIndex = static_cast<uint32_t>(dialog.m_nExtTimeout);
    if (dialog.m_nBitRate >= 0) p.BitRateIndex = static_cast<uint32_t>(dialog.m_nBitRate);
    if (dialog.m_nNetworkType >= 0) p.NetworkType = static_cast<uint32_t>(dialog.m_nNetworkType);
  });
}

// Cancel returns before anything is stored, but a parameter file loaded meanwhile stays in effect.
bool RunSettingsDialog(QWidget* parent) {
  CDialogEinstellungen dialog(g_Parameters.ToolTipsOn != 0, g_Parameters.AlwaysOnTop != 0,
                              g_Parameters.ContextHelpButton != 0, parent);
  if (dialog.exec() != QDialog::Accepted) return false;
  StoreSettingsDialog(dialog);
  return true;
}

}  // namespace vx::ui
