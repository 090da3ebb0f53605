/*
 * Keeps one factory per monitor kind in a single table: registering fills or replaces a kind's
 * slot, and making a window calls what the slot holds.
 */
#include "common/monitor_factory.h"

#include <array>
#include <cstddef>

namespace vx::ui {

namespace {

// Built on first use, so registering works even during static initialisation.
std::array<MonitorFactory, kMonitorKinds>& Factories() {
  static std::array<MonitorFactory, kMonitorKinds> factories;
  return factories;
}

std::size_t Index(MonitorKind kind) { return static_cast<std::size_t>(kind); }

}  // namespace

void RegisterMonitorFactory(MonitorKind kind, MonitorFactory factory) {
  Factories().at(Index(kind)) = std::move(factory);
}

bool HasMonitorFactory(MonitorKind kind) { return static_cast<bool>(Factories().at(Index(kind))); }

QWidget* MakeMonitorWindow(MonitorKind kind, CMonitorOwner* owner) {
  const MonitorFactory& factory = Factories().at(Index(kind));
  return factory ? factory(owner) : nullptr;
}

}  // namespace vx::ui
