/*
 * Opens, places, watches and closes the monitor windows behind the main dialog's check boxes. A
 * toggled box first asks monitor_toggles, then goes through Open or Close; the window's close
 * event and its destruction come back through the event filter and the destroyed signal. The box
 * is then corrected by Follow, with its signals blocked, so a correction never starts another open
 * or close. The spec, set-up and entry tables are all indexed by the number of the MonitorKind,
 * and set-ups must be registered before the window they are meant for is opened.
 */
#include "main/monitor_registry.h"

#include <QCheckBox>
#include <QEvent>
#include <QIcon>
#include <QSignalBlocker>

#include "common/icons.h"
#include "common/placement_fit.h"
#include "common/res_text.h"
#include "common/title_suffix.h"
#include "core/string_table.h"
#include "main/monitor_toggles.h"

namespace vx::ui {

namespace {

constexpr uint32_t kNotInThisVersionId = 21043;

// The rows stand in the order of the MonitorKind values, because SpecOf picks a row by the kind's
// number; a new kind needs its row at the same position.
constexpr std::array<MonitorSpec, kMonitorKinds> kSpecs = {{
    {1000, 21016, &S_WINDOW_PLACEMENTS::NetMap, true},
    {1063, 21017, &S_WINDOW_PLACEMENTS::Protocol, false},
    {1002, 2002, &S_WINDOW_PLACEMENTS::GlobalStat, false},
    {1003, 2003, &S_WINDOW_PLACEMENTS::Log, false},
    {1006, 2004, &S_WINDOW_PLACEMENTS::FingerPrint, false},
}};

// A function-local static is built on first use, so a set-up can be registered before this file's
// own globals exist. A kind nobody registered holds an empty function, which Open skips.
std::array<MonitorSetUp, kMonitorKinds>& SetUps() {
  static std::array<MonitorSetUp, kMonitorKinds> setUps;
  return setUps;
}

std::size_t Index(MonitorKind kind) { return static_cast<std::size_t>(kind); }

}  // namespace

const MonitorSpec& SpecOf(MonitorKind kind) { return kSpecs.at(Index(kind)); }

void SetMonitorSetUp(MonitorKind kind, MonitorSetUp setUp) { SetUps().at(Index(kind)) = std::move(setUp); }

CMonitorRegistry::CMonitorRegistry(QWidget* mainDialog, CMonitorOwner* owner)
    : QObject(mainDialog), mainDialog_(mainDialog), owner_(owner) {}

void CMonitorRegistry::Bind(MonitorKind kind, QCheckBox* box) {
  entries_.at(Index(kind)).box = box;
  if (!HasMonitorFactory(kind)) {
    box->setEnabled(false);
    box->setToolTip(ResText(kNotInThisVersionId));
    return;
  }
  // The box has already changed when this runs. A refused or failed open therefore has to take the
  // tick back.
  connect(box, &QCheckBox::toggled, this, [this, kind](bool on) {
    if (on) {
      if (!MayOpenMonitor(kind, mainDialog_) || !Open(kind)) Follow(kind, false);
    } else {
      Close(kind);
    }
  });
}

QWidget* CMonitorRegistry::Window(MonitorKind kind) const { return entries_.at(Index(kind)).window; }

bool CMonitorRegistry::Open(MonitorKind kind) {
  Entry& e = entries_.at(Index(kind));
  if (e.window) return true;
  QWidget* window = MakeMonitorWindow(kind, owner_);
  if (!window) return false;
  // Runs before the window is placed and shown, so its wiring is in place when the user first sees
  // it.
  if (const MonitorSetUp& setUp = SetUps().at(Index(kind))) setUp(window);
  const MonitorSpec& spec = SpecOf(kind);
  window->setAttribute(Qt::WA_DeleteOnClose);
  window->setWindowTitle(QString::fromStdString(WithTitleSuffix(ResString(spec.captionId))));
  window->setWindowIcon(ApplicationIcon());
  const PlacementRect def = DefaultPlacements().*spec.placement;
  PlaceWindow(window, g_WindowPlacements.*spec.placement, QSize(def.Width(), def.Height()), spec.fixedSize);
  window->installEventFilter(this);
  // Covers a window closed by its own button as well: WA_DeleteOnClose destroys it, and the box
  // loses its tick without passing through Close.
  connect(window, &QObject::destroyed, this, [this, kind] { Follow(kind, false); });
  e.window = window;
  Follow(kind, true);
  window->show();
  return true;
}

void CMonitorRegistry::Close(MonitorKind kind) {
  Entry& e = entries_.at(Index(kind));
  if (!e.window) return;
  // A minimized window is brought back instead of closed.
  if (e.window->isMinimized()) {
    // The click has just cleared the box while the window stays open, so the tick is put back.
    Follow(kind, true);
    e.window->showNormal();
    e.window->raise();
    e.window->activateWindow();
    return;
  }
  if (!MayCloseMonitor(kind, mainDialog_)) {
    Follow(kind, true);
    return;
  }
  // Deletion after an accepted close is deferred, so the pointer may still be set afterwards;
  // visibility is what tells a refusal from a close.
  e.window->close();  // the close event stores the placement
  // A window may refuse (the protocol monitor while it records): the box
  // keeps following it.
  if (e.window && e.window->isVisible()) Follow(kind, true);
}

void CMonitorRegistry::StorePlacement(MonitorKind kind) {
  const Entry& e = entries_.at(Index(kind));
  // A minimized or maximized window keeps the rectangle stored earlier, so its next opening uses a
  // normal size and position.
  if (!e.window || e.window->isMinimized() || e.window->isMaximized()) return;
  g_WindowPlacements.*SpecOf(kind).placement = StoredPlacement(e.window);
}

void CMonitorRegistry::StorePlacements() {
  for (int k = 0; k < kMonitorKinds; ++k) StorePlacement(static_cast<MonitorKind>(k));
}

void CMonitorRegistry::CloseAll() {
  // At exit every window goes at once, also one that would refuse to close:
  // none may outlive the engine stores (the element ring) that the shutdown
  // frees next, as a deferred delete would.
  for (Entry& e : entries_) {
    // The plain pointer is needed because deleting the window clears the entry's QPointer.
    if (QWidget* w = e.window) {
      w->removeEventFilter(this);  // placements are already stored
      delete w;
    }
  }
}

bool CMonitorRegistry::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Close) {
    // The rectangle is taken before the window handles the event, while it is still on screen; the
    // event then goes on to the window, which may still refuse it.
    for (int k = 0; k < kMonitorKinds; ++k)
      if (entries_.at(static_cast<std::size_t>(k)).window == watched) StorePlacement(static_cast<MonitorKind>(k));
  }
  return QObject::eventFilter(watched, event);
}

void CMonitorRegistry::Follow(MonitorKind kind, bool open) {
  QCheckBox* box = entries_.at(Index(kind)).box;
  if (!box || box->isChecked() == open) return;
  const QSignalBlocker block(box);
  box->setChecked(open);
}

}  // namespace vx::ui
