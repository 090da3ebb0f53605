// "Pluginconfiguration": the connection rights of the registered plug-ins.
// One list line per plug-in ("L--/R--", a tab and its name); the four check
// boxes edit the selected plug-in's rights in the table at once (the two
// "m" rights only together with their L or R right).
//
// RunPluginRightsDialog is what the settings dialog's "&Plugins..." runs:
// Cancel puts back the rights the dialog changed; OK gives the rights to the
// plug-ins of the same name connected on their own and writes them into the
// registry file.
//
// Thread: the GUI thread.
#pragma once

#include <QDialog>
#include <array>
#include <cstddef>
#include <string>

class QCheckBox;
class QListWidget;

namespace vx::ui {

class CEinstellungenPlugin : public QDialog {
  Q_OBJECT

 public:
  explicit CEinstellungenPlugin(QWidget* parent = nullptr);

  // The list line of rights and friendly name ("%s%s/%s%s\t%s").
  static QString LineOf(uint32_t rights, const QString& friendlyName);

  QListWidget* List() const { return m_List; }
  // Local (L), Standalone/Remote (R), toggle local (m), toggle remote (m).
  QCheckBox* RightBox(int bit) const { return m_Boxes.at(static_cast<std::size_t>(bit)); }

  void OnSelChange(int row);
  void OnRightClicked(int bit, bool on);

 private:
  // Rebuilds the list (keeping the selection) and shows the selected rights.
  void Refresh();

  QListWidget* m_List;
  std::array<QCheckBox*, 4> m_Boxes{};
  int m_Selected = 0;
};

// The registered plug-ins (at most kMaxPlugins) and plug-in i's friendly
// name, as the lists of the main dialog and of this dialog show them.
std::size_t RegisteredPluginCount();
QString PluginFriendlyName(std::size_t i);

// Runs the dialog and stores its outcome (above). True when it ended with OK.
bool RunPluginRightsDialog(QWidget* parent, const std::string& registryPath);

// The settings dialog's "&Plugins..." opens the dialog on the per-user
// registry file.
void InstallPluginRightsOpener();

}  // namespace vx::ui
