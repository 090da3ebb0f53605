// The icon status bar at the bottom of the main dialog and of every monitor
// window. Every bar draws the same global state (run state, the indicators
// the decoder raises, timed recording, trigger, alarm output, active nodes);
// the indicator refreshers (status_indicators.h) redraw a pane in every open
// bar at once.
//
// Clicking a pane connects or disconnects, acknowledges an indicator or opens
// the related dialog. Acknowledgements are atomic exchanges on the engine's
// flags (a flag raised by the data fetch thread after the exchange stays set).
// The actions whose target is another window are signals; the bar forwards
// each of them to the same signal of the indicator hub as well, so a window
// may connect either.
//
// Thread: the GUI thread only.
#pragma once

#include <QWidget>
#include <array>

#include "common/status_pane_look.h"

namespace vx::ui {

class CStatusPane;

class CCommonStatusBar : public QWidget {
  Q_OBJECT

 public:
  explicit CCommonStatusBar(QWidget* parent = nullptr);
  ~CCommonStatusBar() override;

  // Redraws one pane (0 to 8; 1 includes pane 12) or, with kAllPanes, every
  // pane this bar draws. Panes 9 to 11 belong to the protocol monitor.
  void UpdatePanes(int pane);

  // Sets the look of a pane that its window draws itself (panes 9 to 11).
  void SetPaneLook(int pane, const PaneLook& look);

  PaneLook Look(int pane) const;
  CStatusPane* Pane(int pane) const;
  // Pane widths: 22 pixels for panes 0 to 11, pane 12 takes the rest.
  void SetPaneWidth(int pane, int width);

  // The click action of a pane (as a left-button release on it).
  void ClickPane(int pane);

 signals:
  // Pane 0: connect or disconnect, asked by this window.
  void connectDisconnectRequested(QWidget* askingWindow);
  // Pane 6: the record file's timed-recording dialog.
  void recordTimeSettingsRequested();
  // Pane 7: the triggered-recording dialog for the record file (pane 7 is
  // redrawn after the connected slot returns).
  void triggerSettingsRequested();
  // Pane 11: the protocol monitor's timed-recording dialog (the monitor,
  // when open, decides).
  void apeTimedRecordingRequested();

 private:
  std::array<CStatusPane*, kStatusPaneCount> panes_{};
};

}  // namespace vx::ui
