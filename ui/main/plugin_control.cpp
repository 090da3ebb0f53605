/*
 * Starts and stops the selected plugin from a list and a check box without blocking the GUI
 * thread. A click on the box stops a running plugin or begins a start; a timer then polls a named
 * event until the connection attempt is over or the deadline passes, and EndStart collects the
 * result. While starting_ is set, the list is disabled and the box stays ticked, and slot changes
 * are not shown. Outside a start the box follows the Running state of the slot in
 * g_SelectedPlugin.
 */
#include "main/plugin_control.h"

#include <QCheckBox>
#include <QComboBox>
#include <QMessageBox>
#include <QSignalBlocker>
#include <QTimer>

#include "common/qt_host.h"
#include "common/res_text.h"
#include "platform/named_sync.h"
#include "plugins/plugin_pipes.h"
#include "plugins/plugin_registry.h"
#include "plugins/plugin_runtime.h"
#include "plugins/plugin_server.h"
#include "settings/plugin_friendly_name.h"
#include "settings/plugin_rights.h"
#include "common/plain_message_box.h"

namespace vx::ui {

namespace {

constexpr const char* kNoLocalRight =
    "Plugin cannot be started, because connection right \"Local (L)\" not applied.";
constexpr uint32_t kWarningId = 111;  // "Warning"

// The connection thread ends a start on its own after its set-up time-outs
// (the main socket, the three sockets, the exchanges of the set-up); the
// wait here outlasts all of them and only ends a start that lost its thread.
std::chrono::milliseconds DefaultStartBound() {
  // The wait is derived from the pipe timings, so it grows with them. With 10 steps of 100 ms and
  // a pause of 50 ms, for example, it would be 12 * 1000 + 4 * 50 = 12200 ms.
  const PipeTimings& t = PluginPipeTimings();
  const int setUp = t.controlSteps * t.controlStepMs;
  return std::chrono::milliseconds(12 * setUp + 4 * t.infoPauseMs);
}

}  // namespace

CPluginControl::CPluginControl(QComboBox* list, QCheckBox* box, QWidget* owner, CQtHost* host)
    : QObject(owner), list_(list), box_(box), owner_(owner), poll_(new QTimer(this)), bound_(DefaultStartBound()) {
  poll_->setInterval(step_);
  connect(poll_, &QTimer::timeout, this, &CPluginControl::PollStart);
  connect(list_, &QComboBox::currentIndexChanged, this, &CPluginControl::OnPluginSelChange);
  // Toggled by a click, a key or an assistive tool; the box is set here only
  // with its signals blocked.
  connect(box_, &QCheckBox::toggled, this, &CPluginControl::OnPlugin);
  if (host) connect(host, &CQtHost::pluginSlotChanged, this, &CPluginControl::OnSlotChanged);
}

// A new bound applies from the next start on, because the deadline is fixed when a start begins;
// the polling step reaches the timer at once.
void CPluginControl::SetStartWait(std::chrono::milliseconds bound, std::chrono::milliseconds step) {
  bound_ = bound;
  step_ = step;
  poll_->setInterval(step_);
}

void CPluginControl::LoadPluginRegistry(const std::string& registryPath) {
  QWidget* owner = owner_;
  LoadPluginRegistryFile(registryPath, [owner](const std::string& prompt) { return AskFriendlyName(prompt, owner); });
  list_->clear();
  const std::size_t count = RegisteredPluginCount();
  for (std::size_t i = 0; i < count; ++i) list_->addItem(PluginFriendlyName(i));
  // With no plugin registered the list has no current entry, and OnPlugin answers a click by
  // clearing the box.
  if (count == 0) return;
  const uint16_t selected = g_SelectedPlugin.load();
  list_->setCurrentIndex(selected < count ? selected : 0);
  g_SelectedPlugin.store(static_cast<uint16_t>(list_->currentIndex()));
  ShowSelectedState();
}

void CPluginControl::SetBox(bool checked) {
  // Unblocked, the change would reach OnPlugin as if the user had clicked, and start or stop a
  // plugin.
  const QSignalBlocker block(box_);
  box_->setChecked(checked);
}

void CPluginControl::ShowSelectedState() {
  const uint16_t selected = g_SelectedPlugin.load();
  // Keeps the index inside the runtime table; the box is then left as it is.
  if (selected >= kMaxPlugins) return;
  SetBox(g_PluginRuntime[selected].Running.load() == 1);
}

void CPluginControl::OnPluginSelChange(int index) {
  // Clearing the list reports index -1, which must not be stored as a selection.
  if (index < 0) return;
  g_SelectedPlugin.store(static_cast<uint16_t>(index));
  if (!starting_) ShowSelectedState();
}

void CPluginControl::OnPlugin() {
  if (starting_) {
    SetBox(true);  // a start is under way
    return;
  }
  const int index = list_->currentIndex();
  if (index < 0 || static_cast<std::size_t>(index) >= RegisteredPluginCount()) {
    SetBox(false);
    return;
  }
  g_SelectedPlugin.store(static_cast<uint16_t>(index));
  const auto slot = static_cast<std::size_t>(index);
  // The plugin's running state decides between stop and start, not the tick the click has just set
  // or cleared.
  if (g_PluginRuntime[slot].Running.load() == 1) {
    SetBox(false);
    StopPluginSlot(static_cast<int>(slot));
    return;
  }
  if (!(PluginRights(slot) & PI_RIGHT_LOCAL)) {
    SetBox(false);
    ShowPlainMessage(owner_, QMessageBox::Warning, ResText(kWarningId),
                     QString::fromLatin1(kNoLocalRight));
    return;
  }
  // An event still set from an earlier start would make the first poll end this one at once, so it
  // is reset before the plugin is started.
  CreateNamedEvent(kPluginConnectionEvent, true)->Reset();
  if (!PIStartPlugin()) {
    SetBox(false);
    return;
  }
  SetBox(true);
  starting_ = true;
  list_->setEnabled(false);
  // A steady clock keeps the wait right when the system time is changed.
  deadline_ = std::chrono::steady_clock::now() + bound_;
  poll_->start();
}

void CPluginControl::PollStart() {
  if (!starting_) return;
  const auto event = OpenNamedEvent(kPluginConnectionEvent);
  // An event that cannot be opened counts as not yet signalled, and the deadline still ends the
  // wait. A set event only ends the waiting; whether the plugin connected is told by
  // FinishPluginStart.
  const bool attempted = event && event->IsSet();
  if (!attempted && std::chrono::steady_clock::now() < deadline_) return;
  EndStart();
}

void CPluginControl::EndStart() {
  // The timer stops first so that no further poll comes in for this start. The signal goes out
  // last, when the list is enabled and the box shows the final state.
  poll_->stop();
  starting_ = false;
  const bool connected = FinishPluginStart();
  list_->setEnabled(true);
  ShowSelectedState();
  emit startFinished(connected);
}

void CPluginControl::OnSlotChanged(int slot) {
  // Changes during a start are passed over because EndStart reads the state afresh; changes of
  // other slots do not concern the box.
  if (starting_ || slot != g_SelectedPlugin.load()) return;
  ShowSelectedState();
}

void CPluginControl::Shutdown() {
  // A pending start is finished at once, without waiting for its event or deadline, and
  // startFinished is still emitted.
  if (starting_) EndStart();
}

}  // namespace vx::ui
