// "Sound": a wave file for each of the 13 sound events and the master switch.
// Edits a copy of the block's sound table and switch; its caller stores them
// (StoreSoundSettings) when it ends with OK, so Cancel changes nothing.
//
// Keys: Tab between the event list, the file list and the buttons; the arrow
// keys choose in a list; Alt + F "File...", Enter = OK, Escape = Cancel.
//
// Thread: the GUI thread.
#pragma once

#include <QDialog>
#include <QString>
#include <array>
#include <string>

#include "core/parameters.h"

class QCheckBox;
class QComboBox;
class QListWidget;

namespace vx::ui {

class CSoundEinstellungen : public QDialog {
  Q_OBJECT

 public:
  explicit CSoundEinstellungen(QWidget* parent = nullptr);

  void Refresh(int event);
  void OnFile();
  void OnTest();
  void OnUseSounds();
  void OnEventListSelChange(int event);
  void OnSoundFileSelChange(int index);
  // Takes a chosen path for the selected event: false (with a warning) when
  // it does not fit its entry.
  bool SetSelectedEventFile(const QString& path);

  QListWidget* EventList() const { return m_Events; }
  QComboBox* FileList() const { return m_Files; }
  QCheckBox* UseSoundsBox() const { return m_UseSounds; }
  int SelectedEvent() const;
  // What the dialog holds (the block's values until the user changes them).
  const S_SOUND_TABLE& Table() const { return m_Table; }
  bool UseSounds() const { return m_bUseSounds; }

 private:
  std::string Entry(int event) const;
  void SetEntry(int event, const std::string& path);
  void AddSoundFileName(const std::string& path);
  void SelectFileOf(int event);

  std::array<QString, kSoundEventCount> m_EventNames;
  S_SOUND_TABLE m_Table{};
  bool m_bUseSounds = false;
  QCheckBox* m_UseSounds;
  QComboBox* m_Files;
  QListWidget* m_Events;
};

// Stores an accepted dialog's table and switch in the block.
void StoreSoundSettings(const CSoundEinstellungen& dialog);

}  // namespace vx::ui
