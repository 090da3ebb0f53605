// "Sound": a wave file for each of the 13 sound events and the master switch.
// Edits g_Parameters.SoundTable and UseSounds while it runs; its caller puts
// both back unless it ends with OK.
//
// Keys: Tab between the event list, the file list and the buttons; the arrow
// keys choose in a list; Alt + F "File...", Enter = OK, Escape = Cancel.
//
// Thread: the GUI thread.
#pragma once

#include <QDialog>
#include <QString>
#include <array>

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

 private:
  void AddSoundFileName(const std::string& path);
  void SelectFileOf(int event);

  std::array<QString, kSoundEventCount> m_EventNames;
  QCheckBox* m_UseSounds;
  QComboBox* m_Files;
  QListWidget* m_Events;
};

}  // namespace vx::ui
