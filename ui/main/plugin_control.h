// The main dialog's plug-ins: the list of registered plug-ins (combo 1227)
// and the "Plugin" check box (1226) that starts and stops the selected one.
//
// A start launches the plug-in's program and then polls the connection
// thread's "PluginConnection" event from a timer (the GUI thread never
// waits); the start ends when the event is set or after a bounded wait, and
// the box then shows whether the plug-in connected. A plug-in that connects
// or goes away later moves the box through the host's slot notices.
//
// Thread: the GUI thread.
#pragma once

#include <QObject>
#include <QPointer>
#include <chrono>
#include <string>

class QCheckBox;
class QComboBox;
class QTimer;

namespace vx::ui {

class CQtHost;

class CPluginControl : public QObject {
  Q_OBJECT

 public:
  CPluginControl(QComboBox* list, QCheckBox* box, QWidget* owner, CQtHost* host);

  // Start-up: the registry file into the table and the list; a friendly
  // name that is taken asks for a new one. Then the selection and the box.
  void LoadPluginRegistry(const std::string& registryPath);

  void OnPluginSelChange(int index);
  void OnPlugin();
  // The slot of a plug-in connected or gone.
  void OnSlotChanged(int slot);

  bool Starting() const { return starting_; }
  // Exit: a start still waiting ends now.
  void Shutdown();

  // The start's wait (tests shorten it): its bound and its poll step.
  void SetStartWait(std::chrono::milliseconds bound, std::chrono::milliseconds step);
  std::chrono::milliseconds StartWaitBound() const { return bound_; }

 signals:
  // A start has ended; connected: the plug-in's slot runs.
  void startFinished(bool connected);

 private:
  void PollStart();
  void EndStart();
  void ShowSelectedState();
  void SetBox(bool checked);

  QPointer<QComboBox> list_;
  QPointer<QCheckBox> box_;
  QWidget* owner_;
  QTimer* poll_;
  bool starting_ = false;
  std::chrono::steady_clock::time_point deadline_{};
  std::chrono::milliseconds bound_;
  std::chrono::milliseconds step_{50};
};

}  // namespace vx::ui
