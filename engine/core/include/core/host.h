// The one boundary between the engine and the windows.
//
// Worker threads never touch a widget: every effect a worker has on a window
// goes through IHost. The Qt application implements it by queueing onto the
// GUI thread; tests and programs without windows use RecordingHost.
//
// Threads: every method may be called from any thread. Only Ask blocks its
// caller, and it may be called only on a thread that holds no engine lock
// (the bit-rate check thread, the plug-in threads).
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <string>

namespace vx {

// An opaque token for a window that owns a box or an info window; 0 is none.
using OwnerToken = std::uintptr_t;
inline constexpr OwnerToken kNoOwner = 0;
inline constexpr OwnerToken kMainWindow = 1;

// Private messages to the main window (numbers as the windows know them).
// The protocol monitor's status refresh is WindowNotice::ApeStatus.
enum MainDlgMessage : uint32_t {
  WM_SRAM_LOAD_UPDATE = 0x400 + 1001,
  WM_INDICATORS_UPDATE = 0x400 + 1002,
  WM_NETMAP_UPDATE = 0x400 + 1003,
  WM_GLOBAL_STAT_UPDATE = 0x400 + 1004,
  WM_NODE_STAT_UPDATE = 0x400 + 1005,
  WM_ERROR_BOX = 0x400 + 2000,
  WM_ERROR_BOX_PARAM = 0x400 + 2001,
};

enum class BoxIcon { None, Error, Warning, Information, Question };
enum class BoxButtons { Ok, YesNo, YesNoCancel };
enum class BoxAnswer { Ok, Yes, No, Cancel };

struct MessageBoxRequest {
  std::string text;
  std::string caption;
  BoxIcon icon = BoxIcon::None;
  OwnerToken owner = kNoOwner;
};

// Per-window notifications: what a worker used to call on a window directly.
// These are all the engine sends. The run controls follow the windows' own
// start and stop and RunFinished; the protocol monitor's and the log's
// toolbars follow their windows' update timers.
enum class WindowNotice : uint32_t {
  NetMapUpdateNodes,        // arg: node ID, or -1 for all
  NetMapClearInactive,
  SettingsText,             // the main window's current-settings text
  Indicator,                // arg: status pane 0..8, arg2: force redraw
  SramLoad,                 // the load bars
  ReplayTime,               // replay time text and slider position
  StatRequestUpdate,        // open statistics views: one last refresh
  LogReset,                 // the log was reopened: page list cleared, list restarts (arg: generation)
  FingerprintCancelCreation,
  FingerprintProgress,      // arg: progress of a running creation
  ApeStatus,                // protocol monitor status icons (timed recording state changed)
};

// A plug-in's request to start or stop capture (toggle, as the main window's
// connect button does).
struct RunControlRequest {
  int slot = -1;
};

using InfoToken = uint32_t;

class IHost {
 public:
  virtual ~IHost() = default;

  // A message for the main window; callers go through PostToMainDlg, which
  // keeps one pending message per number.
  virtual void Post(uint32_t message, uint32_t wParam, int64_t lParam) = 0;

  // A composed message box (driver, plug-in and log-store errors): queued and
  // shown one after another; never blocks the caller.
  virtual void ShowMessage(MessageBoxRequest request) = 0;

  // A question: blocks the calling thread until the user answers.
  virtual BoxAnswer Ask(MessageBoxRequest request, BoxButtons buttons) = 0;

  // The "Please wait...." window: shown, changed and hidden by token.
  virtual InfoToken ShowInfo(OwnerToken owner, std::string text) = 0;
  virtual void SetInfoText(InfoToken token, std::string text) = 0;
  virtual void HideInfo(InfoToken token) = 0;

  virtual void Notify(WindowNotice notice, int32_t arg = 0, int32_t arg2 = 0) = 0;

  // The run has ended; the engine part of its end has already run.
  virtual void RunFinished() = 0;

  virtual void RequestRunControl(RunControlRequest request) = 0;
  virtual void PluginSlotChanged(int slot) = 0;

  // Plays a WAV file asynchronously; a new sound replaces the one playing.
  virtual void PlaySound(std::string wavPath) = 0;
};

// The host of this process. Without one, every call is dropped (questions
// answer No).
void SetHost(IHost* host);
IHost& Host();

// ---------------------------------------------------------------------------
// The one-pending rule of main-window messages: a message is not posted again
// while one with the same number is still queued. The host calls
// PostConsumed when it takes a message out of its queue.
uint32_t PostToMainDlg(uint32_t message, uint32_t wParam = 0, int64_t lParam = 0);
void PostConsumed(uint32_t message);
// Forgets every pending mark (a new host, or tests).
void ResetPostGate();

// Error boxes are shown one at a time; requests that come while one is open
// are dropped. Used by hosts that show error boxes.
class ErrorBoxGate {
 public:
  // True when the box may be shown now (none open); it is then open.
  bool TryOpen(uint32_t stringId) {
    int64_t expected = -1;
    return open_.compare_exchange_strong(expected, static_cast<int64_t>(stringId));
  }
  void Close() { open_.store(-1); }
  int64_t OpenId() const { return open_.load(); }

 private:
  std::atomic<int64_t> open_{-1};
};

// The text of an error message: the string-table text of the ID, with the
// number formatted in for WM_ERROR_BOX_PARAM; cut to 1,023 characters.
std::string ErrorBoxText(uint32_t message, uint32_t stringId, int64_t param);

}  // namespace vx
