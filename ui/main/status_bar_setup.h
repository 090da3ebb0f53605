// Puts the shared status pieces into a window: the common status bar into its
// place, and the load bars with their "Reset" button under the hub.
#pragma once

class QAbstractButton;
class QProgressBar;
class QWidget;

namespace vx::ui {

class CCommonStatusBar;
class CSramLoadBars;

// A new common status bar (control 185, with its pop-up help) in the area's
// layout (one is made when the area has none).
CCommonStatusBar* AttachStatusBar(QWidget* area);

// The load bars of the main window: refreshed by WM_SRAM_LOAD_UPDATE and the
// SramLoad notice, "Reset" zeroes the peak. Owned by the current bar.
CSramLoadBars* AttachLoadBars(QProgressBar* current, QProgressBar* peak, QAbstractButton* reset);

}  // namespace vx::ui
