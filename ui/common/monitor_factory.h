// How the monitor windows are made: each monitor's module registers a factory
// for its kind; whoever opens the windows (the main dialog's registry) calls
// it with the owner the window may talk back to.
//
// Thread: the GUI thread.
#pragma once

#include <functional>

class QWidget;

namespace vx::ui {

class CMonitorOwner;

enum class MonitorKind { NetMap, ProtocolMonitor, GlobalStatistics, Log, FingerPrint };
inline constexpr int kMonitorKinds = 5;

// Makes the window of a kind (a top-level window without parent). The owner
// may be null (a window opened without one talks back to nobody).
using MonitorFactory = std::function<QWidget*(CMonitorOwner* owner)>;
void RegisterMonitorFactory(MonitorKind kind, MonitorFactory factory);
bool HasMonitorFactory(MonitorKind kind);
// The kind's window from its factory; null without a factory.
QWidget* MakeMonitorWindow(MonitorKind kind, CMonitorOwner* owner);

}  // namespace vx::ui
