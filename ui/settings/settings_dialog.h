// "Settings": the capture settings of the adapter (bus speed, extended
// time-outs, network type), three options of the windows, loading and saving
// parameter files, and the buttons of the extended settings, the sounds and
// the plug-ins. The dialog stores nothing itself but a loaded parameter file
// and what its sub-dialogs confirm; its caller takes the values back on OK
// (StoreSettingsDialog).
//
// Keys: Tab through the controls, Alt + the underlined letters, Enter = OK,
// Escape = Cancel.
//
// Thread: the GUI thread.
#pragma once

#include <QDialog>
#include <functional>

class QCheckBox;
class QComboBox;
class QPushButton;

namespace vx::ui {

enum class SettingsGroup;

// Set after a parameter file was loaded in the settings (the exit offers to
// save the block back there when it changed against g_ParametersCopy).
extern bool g_ParameterFileLoaded;

class CDialogEinstellungen : public QDialog {
  Q_OBJECT

 public:
  // The caller hands in the three check values.
  CDialogEinstellungen(bool toolTips, bool alwaysOnTop, bool contextHelp, QWidget* parent = nullptr);

  // List indexes (-1: no selection; the stored value is kept).
  int m_nNetworkType = 0;
  int m_nBitRate = 0;
  int m_nExtTimeout = 0;
  bool ToolTips() const;
  bool AlwaysOnTop() const;
  bool ContextHelp() const;
  // The lists show the simulation file's values (not the block's).
  bool Simulation() const { return m_bSimulation; }

  // Opens the plug-in configuration ("&Plugins..."); set by the plug-in windows.
  static std::function<void(QWidget* parent)>& PluginsOpener();

  void OnCompatibilitySelChange(int index);
  void OnExtended();
  void OnLoad();
  void OnSave();
  void OnSound();

  QComboBox* BitRateList() const { return m_BitRate; }
  QComboBox* ExtTimeoutList() const { return m_ExtTimeout; }
  QComboBox* NetworkTypeList() const { return m_NetworkType; }
  QCheckBox* ToolTipsBox() const { return m_ToolTips; }
  QCheckBox* AlwaysOnTopBox() const { return m_AlwaysOnTop; }
  QCheckBox* ContextHelpBox() const { return m_ContextHelp; }
  QPushButton* LoadButton() const { return m_Load; }
  QPushButton* SaveButton() const { return m_Save; }
  QPushButton* PluginsButton() const { return m_Plugins; }

 private:
  void OnInitDialog();
  void OnSettingsChanged(SettingsGroup group);
  void ShowListValues();
  int ListOffset() const { return m_nListOffset; }

  bool m_bSimulation = false;
  int m_nListOffset = 0;  // 1 while the lists carry "n.a." at the top
  QComboBox* m_BitRate;
  QComboBox* m_ExtTimeout;
  QComboBox* m_NetworkType;
  QCheckBox* m_ToolTips;
  QCheckBox* m_AlwaysOnTop;
  QCheckBox* m_ContextHelp;
  QPushButton* m_Load;
  QPushButton* m_Save;
  QPushButton* m_Plugins;
};

// The caller's take-back after OK: the three check values always; the three
// list values only online and only when their list has a selection.
void StoreSettingsDialog(const CDialogEinstellungen& dialog);

// Runs the dialog with the values of g_Parameters and stores them on OK.
// True when it ended with OK.
bool RunSettingsDialog(QWidget* parent);

}  // namespace vx::ui
