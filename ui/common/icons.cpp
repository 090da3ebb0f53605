// The program's pictures by their resource numbers.
#include "common/icons.h"

#include <QHash>

#include "common/resources.h"

namespace vx::ui {

namespace {

struct IconFile {
  int id;
  const char* file;
};

// Lookup is a scan that takes the first match, so the order of the rows does not matter but each
// number should stand here once.
constexpr IconFile kIconFiles[] = {
    {icon::kApplication, "app.svg"},
    {icon::kConnectIdle, "connect_idle.svg"},
    {icon::kNeutral, "pane_neutral.svg"},
    {icon::kConnectOnline, "connect_online.svg"},
    {icon::kNetNoActivity, "net_no_activity.svg"},
    {icon::kConnectSimulation, "connect_simulation.svg"},
    {icon::kNetOk, "net_ok.svg"},
    {icon::kNetErrors, "net_errors.svg"},
    {icon::kDataOverflow, "data_overflow.svg"},
    {icon::kSplash, "splash.svg"},
    {icon::kFpgaError, "fpga_error.svg"},
    {icon::kTriggerArmed, "trigger_armed.svg"},
    {icon::kTriggerFired, "trigger_fired.svg"},
    {icon::kTimedPrepared, "timed_prepared.svg"},
    {icon::kTimedActive, "timed_active.svg"},
    {icon::kTimedFinished, "timed_finished.svg"},
    {icon::kRecon, "recon.svg"},
    {icon::kTimeouts, "timeouts.svg"},
    {icon::kAlarmActive, "alarm_active.svg"},
    {icon::kAlarmSet, "alarm_set.svg"},
    {icon::kPacFilter, "monitor_pane_pac_filter.svg"},
    {icon::kFbeFilter, "monitor_pane_fbe_filter.svg"},
    {icon::kApeTimedFinished, "monitor_pane_timed_finished.svg"},
    {icon::kApeTimedPrepared, "monitor_pane_timed_waiting.svg"},
    {icon::kApeTimedActive, "monitor_pane_timed_active.svg"},
};

}  // namespace

// Scans the table for the number: 188 gives ":/icons/connect_online.svg", while 194, which has no
// row, gives an empty string.
QString IconPath(int id) {
  InitResources();
  for (const IconFile& f : kIconFiles)
    if (f.id == id) return QStringLiteral(":/icons/") + QLatin1String(f.file);
  return {};
}

// Returns a copy of the cached icon, which is cheap because QIcon shares its data. The cache has
// no lock, so a call from another thread could corrupt it.
QIcon Icon(int id) {
  // Icons are made on the GUI thread only.
  static QHash<int, QIcon> cache;
  auto it = cache.find(id);
  if (it != cache.end()) return *it;
  const QString path = IconPath(id);
  QIcon icon = path.isEmpty() ? QIcon() : QIcon(path);
  // Unknown numbers are stored too, as null icons, so asking again for one does not scan the table
  // again.
  cache.insert(id, icon);
  return icon;
}

QIcon ApplicationIcon() { return Icon(icon::kApplication); }

}  // namespace vx::ui
