// "Nodetable": edits the global node map, a description of up to 8
// characters for every node ID, and loads or stores node map files. OK makes
// the edited map the global one (and the active one where it is in use);
// Cancel drops the edits, but a loaded or stored file name and the number
// display switch stay.
//
// Keys: Tab, the arrow keys in the list, Enter = "Modify" (also a double
// click), Escape = Cancel.
//
// Thread: the GUI thread.
#pragma once

#include <QDialog>

#include "files/node_map.h"

class QLabel;
class QPushButton;
class QTreeWidget;

namespace vx::ui {

class CNodeMapSettings : public QDialog {
  Q_OBJECT

 public:
  explicit CNodeMapSettings(QWidget* parent = nullptr);

  const vx::NodeMapTable& Descriptions() const { return m_Descriptions; }

  void RefillList();
  void OnDefault();
  void OnHex();
  void OnModify();
  void OnLoad();
  void OnStore();
  void accept() override;

  // Sets one description as "Modify" does after its editor's OK.
  void SetDescription(int id, const QString& text);

  QTreeWidget* List() const { return m_List; }
  QPushButton* HexButton() const { return m_Hex; }
  QLabel* FileLabel() const { return m_File; }

 private:
  QString ItemId(int id) const;
  QString OfferedName(const std::string& online) const;
  void ShowFileName();

  vx::NodeMapTable m_Descriptions;
  QTreeWidget* m_List;
  QPushButton* m_Hex;
  QLabel* m_File;
};

// The name kept in NodeMapFileName for a chosen file: the bare name inside
// the program directory, the full path elsewhere.
std::string NodeMapNameToKeep(const std::string& path);
// The name offered in simulation: the record file's name without its folder,
// cut before ".qar" and before a first "%", with ".qan" (unchanged without ".qar").
std::string SimulationNodeMapName(std::string_view simulationFile);

bool RunNodeMapSettings(QWidget* parent);

}  // namespace vx::ui
