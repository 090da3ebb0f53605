/*
 * Shows the registered plug-ins with their rights and edits these directly in the live plug-in
 * table. A toggled check box goes to OnRightClicked, which stores the new rights and calls Refresh
 * to rebuild list and boxes from the table. RunPluginRightsDialog frames this: it notes the rights
 * beforehand, writes the registry file on OK and otherwise puts the changed rights back.
 */
#include "settings/plugin_rights.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QListWidget>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <vector>

#include "platform/byte_order.h"
#include "platform/registry_file.h"
#include "plugins/plugin_registry.h"
#include "plugins/plugin_runtime.h"
#include "settings/help_ok_cancel_row.h"
#include "settings/settings_dialog.h"
#include "settings/settings_texts.h"

namespace vx::ui {

namespace {

// The text IDs run on from kTitle: kLocal is 30001 and kListName 30006.
enum : uint32_t {
  kTitle = 30000, kLocal, kStandalone, kToggleLocal, kToggleRemote, kHelp, kListName,
};
constexpr int kListId = 1235;
constexpr const char* kHelpTopic = "::/html/idd_piconfig.htm";

// Bit order of the check boxes: L, R, m (local), m (remote).
constexpr std::array<uint32_t, 4> kBits = {PI_RIGHT_LOCAL, PI_RIGHT_STANDALONE, PI_RIGHT_TOGGLE_LOCAL,
                                           PI_RIGHT_TOGGLE_REMOTE};
// Runs parallel to kBits. Refresh and OnRightClicked also use the positions 0 to 3 as plain
// numbers, so a new order must be carried through there too.
constexpr std::array<uint32_t, 4> kBoxTexts = {kLocal, kStandalone, kToggleLocal, kToggleRemote};

}  // namespace

// The limit keeps every index below this count inside the table.
std::size_t RegisteredPluginCount() { return std::min<std::size_t>(g_PluginCount.load(), kMaxPlugins); }

// The field's size bounds the read, so a name that fills the whole field needs no closing zero.
QString PluginFriendlyName(std::size_t i) {
  const std::string_view name = BoundedText(g_PluginTable[i].FriendlyName, sizeof g_PluginTable[i].FriendlyName);
  return QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
}

// A plug-in with the local right and its "m" right but no remote ones gives "Lm/----", a tab and
// the name.
QString CEinstellungenPlugin::LineOf(uint32_t rights, const QString& friendlyName) {
  auto mark = [rights](uint32_t bit, const char* text) { return QString::fromLatin1(rights & bit ? text : "--"); };
  return mark(PI_RIGHT_LOCAL, "L") + mark(PI_RIGHT_TOGGLE_LOCAL, "m") + "/" + mark(PI_RIGHT_STANDALONE, "R") +
         mark(PI_RIGHT_TOGGLE_REMOTE, "m") + "\t" + friendlyName;
}

CEinstellungenPlugin::CEinstellungenPlugin(QWidget* parent) : QDialog(parent) {
  setWindowTitle(ResText(kTitle));
  m_List = new QListWidget(this);
  m_List->setObjectName(QStringLiteral("ctl%1").arg(kListId));
  m_List->setAccessibleName(ResText(kListName));
  m_List->setMinimumWidth(260);
  auto* boxes = new QVBoxLayout;
  for (std::size_t b = 0; b < kBits.size(); ++b) {
    m_Boxes[b] = new QCheckBox(ResText(kBoxTexts[b]), this);
    boxes->addWidget(m_Boxes[b]);
    // toggled also fires when code changes the box, not just on a click, which is why Refresh
    // blocks the signals.
    connect(m_Boxes[b], &QCheckBox::toggled, this, [this, b](bool on) { OnRightClicked(static_cast<int>(b), on); });
  }
  boxes->addStretch();
  auto* top = new QHBoxLayout;
  top->addWidget(m_List, 1);
  top->addLayout(boxes);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  AddHelpOkCancelRow(this, layout, ResText(kHelp), kHelpTopic);
  connect(m_List, &QListWidget::currentRowChanged, this, &CEinstellungenPlugin::OnSelChange);
  NameControlsByText(this);
  Refresh();
}

// Brings list and boxes in line with the table. It can also write: rights of the selected plug-in
// that break the "m" rule are corrected in the table first, so the line shown is already the
// corrected one.
void CEinstellungenPlugin::Refresh() {
  const std::size_t count = RegisteredPluginCount();
  // A selection past the end falls back to the first row, or to -1 when there are no plug-ins.
  if (m_Selected >= static_cast<int>(count)) m_Selected = count ? 0 : -1;
  if (m_Selected >= 0) {
    // An "m" right only together with its L or R right.
    const auto i = static_cast<std::size_t>(m_Selected);
    uint32_t rights = PluginRights(i);
    if (!(rights & PI_RIGHT_LOCAL)) rights &= ~PI_RIGHT_TOGGLE_LOCAL;
    if (!(rights & PI_RIGHT_STANDALONE)) rights &= ~PI_RIGHT_TOGGLE_REMOTE;
    if (rights != PluginRights(i)) SetPluginRights(i, rights);
  }
  {
    // Clearing and refilling changes the current row. Unblocked, that would call OnSelChange and
    // through it Refresh again, in the middle of the rebuild.
    const QSignalBlocker block(m_List);
    m_List->clear();
    for (std::size_t i = 0; i < count; ++i) m_List->addItem(LineOf(PluginRights(i), PluginFriendlyName(i)));
    m_List->setCurrentRow(m_Selected);
  }
  const uint32_t rights = m_Selected >= 0 ? PluginRights(static_cast<std::size_t>(m_Selected)) : 0;
  for (std::size_t b = 0; b < kBits.size(); ++b) {
    // Without the blocker, setting a box for another plug-in would count as a user's change and be
    // written to its rights.
    const QSignalBlocker blockBox(m_Boxes[b]);
    m_Boxes[b]->setChecked((rights & kBits[b]) != 0);
    m_Boxes[b]->setEnabled(m_Selected >= 0);
  }
  // Overrides the loop above for the two "m" boxes, which are usable only while their L or R right
  // is set.
  m_Boxes[2]->setEnabled(m_Selected >= 0 && (rights & PI_RIGHT_LOCAL));
  m_Boxes[3]->setEnabled(m_Selected >= 0 && (rights & PI_RIGHT_STANDALONE));
}

// Row -1, sent when no row is current, leaves the selection as it was.
void CEinstellungenPlugin::OnSelChange(int row) {
  if (row < 0 || row >= static_cast<int>(RegisteredPluginCount())) return;
  m_Selected = row;
  Refresh();
}

// Starts from the rights in the table and changes only the affected bits, so other bits survive.
// With L, its "m" and R set, switching L off leaves R.
void CEinstellungenPlugin::OnRightClicked(int bit, bool on) {
  if (m_Selected < 0 || bit < 0 || bit >= static_cast<int>(kBits.size())) return;
  const auto i = static_cast<std::size_t>(m_Selected);
  uint32_t rights = PluginRights(i);
  uint32_t bits = kBits[static_cast<std::size_t>(bit)];
  // Clearing L or R also clears its "m" right.
  if (!on && bit == 0) bits |= PI_RIGHT_TOGGLE_LOCAL;
  if (!on && bit == 1) bits |= PI_RIGHT_TOGGLE_REMOTE;
  rights = on ? (rights | bits) : (rights & ~bits);
  SetPluginRights(i, rights);
  Refresh();
}

bool RunPluginRightsDialog(QWidget* parent, const std::string& registryPath) {
  const std::size_t count = RegisteredPluginCount();
  // Taken before the dialog is built, because its constructor calls Refresh, which may already
  // correct rights. Cancel has to undo that as well.
  std::vector<uint32_t> before(count);
  for (std::size_t i = 0; i < count; ++i) before[i] = PluginRights(i);
  CEinstellungenPlugin dialog(parent);
  if (dialog.exec() != QDialog::Accepted) {
    // Only what the dialog changed goes back: the higher slots belong to
    // the connection thread.
    for (std::size_t i = 0; i < count; ++i)
      if (PluginRights(i) != before[i]) SetPluginRights(i, before[i]);
    return false;
  }
  WritePluginRightsFile(registryPath);
  return true;
}

void InstallPluginRightsOpener() {
  // The registry path is asked for at each opening, not when the opener is installed.
  CDialogEinstellungen::PluginsOpener() = [](QWidget* parent) { RunPluginRightsDialog(parent, RegistryFilePath()); };
}

}  // namespace vx::ui
