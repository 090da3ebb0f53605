// The five monitor windows that the main dialog's check boxes open and close:
// one registry for all of them. A monitor window's module registers how its
// window is made (monitor_factory.h); the registry gives every window
// its caption (with the title suffix), the application icon and its saved
// rectangle, stores the rectangle when the window closes, and keeps the
// check box following the window.
//
// Thread: the GUI thread.
#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <array>
#include <functional>

#include "common/monitor_factory.h"
#include "common/window_placements.h"

class QCheckBox;

namespace vx::ui {

struct MonitorSpec {
  int checkBoxId;          // the main dialog's check box
  uint32_t captionId;      // string-table caption
  PlacementRect S_WINDOW_PLACEMENTS::*placement;
  bool fixedSize;          // the net map keeps its size
};
const MonitorSpec& SpecOf(MonitorKind kind);

// What the main dialog adds to a kind's window once its factory made it: the
// wiring between windows that only the owner of both knows (one per kind; a
// later one replaces it).
using MonitorSetUp = std::function<void(QWidget* window)>;
void SetMonitorSetUp(MonitorKind kind, MonitorSetUp setUp);

class CMonitorRegistry : public QObject {
  Q_OBJECT

 public:
  // The windows' questions are owned by mainDialog; the windows talk back
  // to owner (null: to nobody).
  explicit CMonitorRegistry(QWidget* mainDialog, CMonitorOwner* owner = nullptr);

  // The check box of a kind: checking opens, unchecking closes. A kind
  // without a window in this version disables its box.
  void Bind(MonitorKind kind, QCheckBox* box);

  QWidget* Window(MonitorKind kind) const;
  bool Open(MonitorKind kind);
  void Close(MonitorKind kind);

  // Every open window's rectangle into its placement (unless minimized or
  // maximized); then every window deleted at once (exit).
  void StorePlacements();
  void CloseAll();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct Entry {
    QPointer<QWidget> window;
    QPointer<QCheckBox> box;
  };
  void StorePlacement(MonitorKind kind);
  void Follow(MonitorKind kind, bool open);

  QWidget* mainDialog_;
  CMonitorOwner* owner_;
  std::array<Entry, kMonitorKinds> entries_{};
};

}  // namespace vx::ui
