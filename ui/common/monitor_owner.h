// What a monitor window may ask of the window that opens it (the main
// dialog): the host whose notices it follows, a connect or disconnect as the
// owner's own "Connect" makes it, whether exit is allowed, and the news that
// a run actually started. A monitor sees only this, never the owner's class.
//
// Thread: the GUI thread.
#pragma once

#include <QObject>

namespace vx::ui {

class CQtHost;

class CMonitorOwner : public QObject {
  Q_OBJECT

 public:
  using QObject::QObject;

  // The host whose notices and run ends the windows follow (null: none).
  virtual CQtHost* Host() const = 0;
  // Connect or disconnect, asked by the owner itself.
  virtual void ConnectDisconnect() = 0;
  // While blocked (a dialog of the window that must close first is open),
  // the program does not exit.
  virtual void SetExitBlocked(bool blocked) = 0;

 signals:
  // A run actually started (a refused start sends nothing).
  void runStarted();
};

}  // namespace vx::ui
