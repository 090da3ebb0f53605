// The protocol monitor window's search, settings, printing and timed
// recording commands.
#include <QDir>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHeaderView>
#include <QMessageBox>
#include <QPainter>
#include <QPrinter>

#include <chrono>
#include <cstdio>

#include <algorithm>
#include "common/offscreen.h"
#include "common/plain_message_box.h"
#include "common/qt_pool_threads.h"
#include "common/res_text.h"
#include "core/element_stream.h"
#include "core/parameters.h"
#include "core/run_state.h"
#include "core/string_ids.h"
#include "core/timed_recording.h"
#include "decode/ape_ring_create.h"
#include "files/record_file.h"
#include "monitors/common/print_target.h"
#include "monitors/protocol_monitor/ape_list_model.h"
#include "monitors/protocol_monitor/ape_list_view.h"
#include "monitors/protocol_monitor/ape_list_wnd.h"
#include "monitors/protocol_monitor/ape_print_line.h"
#include "monitors/protocol_monitor/ape_search_dialog.h"
#include "monitors/protocol_monitor/ape_settings_dialog.h"
#include "monitors/protocol_monitor/ape_slider_bar.h"
#include "monitors/protocol_monitor/ape_string_ids.h"
#include "settings/record_time_settings.h"
#include "settings/settings_changes.h"
#include "settings/settings_texts.h"

namespace vx::ui {

namespace {

using ui::ResText;

using ui::CommitSettings;
using ui::Offscreen;

// Fractions of a second are cut off, so times built from this move in whole-second steps.
int64_t SystemSeconds() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

bool Simulation() { return g_Parameters.OperatingMode == MODE_SIMULATION; }

}  // namespace

// The time the monitor's timed recording is judged at: online the system
// clock; in simulation the replay's time base while idle, else the replayed
// file's start time (50 ns ticks since 1970).
uint64_t ApeTimedReferenceTicks() {
  // The cast comes before the multiplication so that the product is formed in 64-bit unsigned
  // arithmetic. With 50 ns ticks one second is 20,000,000 ticks, so second 10 becomes 200,000,000.
  if (!Simulation()) return static_cast<uint64_t>(SystemSeconds()) * kTicksPerSecond;
  if (g_ConnectState.load() == RUN_IDLE) return g_TimeBase.load();
  return g_FileInfo.Get().StartTime;
}

// ---------------------------------------------------------------------------
// Search

CAPESearch* CAPEListWnd::SearchDialog() const { return search_.data(); }

// Does nothing while the ring is missing or empty. Otherwise at most one dialog exists: search_
// turns null when the dialog is destroyed, and until then the existing one is brought to the front
// instead of a second being made.
void CAPEListWnd::OnSearch() {
  if (!ring_ || ring_->Count() == 0) return;
  SuspendUpdate();
  if (search_) {
    search_->showNormal();
    search_->raise();
    search_->activateWindow();
    return;
  }
  // The stored criteria are handed over only here, when a dialog is made. A dialog that is merely
  // shown again is not given them anew.
  search_ = new CAPESearch(searchCriteria_, this);
  search_->SetSearchEnabled(!Recording());
  connect(search_, &CAPESearch::searchRequested, this, &CAPEListWnd::RunSearch);
  search_->show();
}

// Keeps the criteria before checking whether a search may run, so even a refused search leaves
// them for the next dialog. A hit is shown through SelectAndShow; the other results only inform
// the user and leave the selection alone.
void CAPEListWnd::RunSearch(const ApeSearchCriteria& criteria) {
  searchCriteria_ = criteria;
  // The rows map back to elements only while nothing is recorded.
  if (Recording() || !ring_) return;
  SuspendUpdate();
  // Stays empty when no row is selected, so RunApeSearch can tell "no start given" from a start at
  // index 0.
  std::optional<uint32_t> start;
  if (const auto sel = view_->GetSelectedElement()) start = sel->index;
  const ApeSearchResult r = RunApeSearch(*ring_, start, criteria);
  switch (r.status) {
    case ApeSearchResult::kInvalidPosition: Inform(ape_ids::kInvalidPacDataPosition, vx::ids::kInformation); return;
    case ApeSearchResult::kInvalidRange: Inform(ape_ids::kInvalidPacDataRange, vx::ids::kInformation); return;
    case ApeSearchResult::kNotFound: Inform(ape_ids::kSearchNotFound, vx::ids::kInformation); return;
    case ApeSearchResult::kFound: SelectAndShow(r.index, ApeViewStartFor(*ring_, r.index)); return;
  }
}

// ---------------------------------------------------------------------------
// Settings

void CAPEListWnd::OnSettings() {
  if (Recording()) return;
  QAction* button = Action(ape_ids::kCmdSettings);
  // The button looks pressed for as long as the modal dialog is open; exec() returns only when it
  // closes, and both OK and Cancel reach the line that releases it.
  button->setChecked(true);
  CAPERecBufProperties dlg(this);
  dlg.FromParameters();
  // Matches the conditions under which RecreateRing agrees to act: the program's ring, and no
  // connection or replay running. Keep the two in step, or the dialog announces something else
  // than what happens.
  dlg.SetBufferSizeAtOnce(programRing_ && g_ConnectState.load() == RUN_IDLE);
  if (dlg.exec() == QDialog::Accepted) {
    ApplySettings(dlg.BufferSize(), dlg.MaxViewElements(), dlg.m_bSameAsBufferSize, dlg.Interval(), dlg.m_bTimed,
                  dlg.m_bTimestamp, dlg.m_bTimediff, dlg.m_bWithDate, dlg.m_bFollowsConnect);
  }
  button->setChecked(false);
}

// Order matters here: first the ring, then the commit that makes FollowSettings run, and last a
// rebuild of the list if that run did not already do one.
void CAPEListWnd::ApplySettings(uint32_t bufferSize, uint32_t maxView, bool maxViewIsBufferSize, uint16_t interval,
                                bool timedUpdate, bool timestamp, bool timediff, bool withDate, bool followsConnect) {
  // A new size makes a new ring first, so the list below is made once, on it.
  const bool bufferChanged = g_Parameters.ApeBufferSize != bufferSize;
  // Both tests are needed. If the block says 5000 but the ring was made with 3000, pressing OK
  // with 5000 unchanged must not discard the recorded elements; if the ring already has the newly
  // entered size, there is nothing to make.
  const bool ringChanged = !ring_ || bufferSize != ring_->Capacity();
  if (bufferChanged && ringChanged) RecreateRing(bufferSize);
  // RebuildForView raises this counter, so comparing it after the commit tells whether the list
  // was already made again. This relies on the announcement reaching FollowSettings before
  // CommitSettings returns; arriving later, it could cause a second rebuild.
  const uint64_t rebuilds = settingsRebuilds_;
  // The columns, the row limit and the toolbar follow the announcement.
  CommitSettings(ui::SettingsGroup::ProtocolMonitor, [&](S_PARAMETERS& p) {
    p.ApeBufferSize = bufferSize;
    // With the option set the entered row limit is ignored: a buffer of 10000 and a limit of 500
    // store 10000.
    p.ApeMaxViewElements = maxViewIsBufferSize ? bufferSize : maxView;
    p.ApeUpdateInterval = interval;
    p.ApeTimedUpdate = timedUpdate ? 1 : 0;
    p.ApeShowTimestamp = timestamp ? 1 : 0;
    p.ApeShowTimeDiff = timediff ? 1 : 0;
    p.ApeTimestampWithDate = withDate ? 1 : 0;
    p.ApeMaxViewIsBufferSize = maxViewIsBufferSize ? 1 : 0;
    p.RecordingFollowsConnect = followsConnect ? 1 : 0;
  });
  // Every OK shows the list again from the slider, once.
  if (settingsRebuilds_ == rebuilds) {
    SuspendUpdate();
    RebuildFromSlider();
    UpdateToolBarState();
  }
}

// Discards everything recorded. Model and window both let go of the old ring before the new one is
// created, and take up the new one only afterwards.
void CAPEListWnd::RecreateRing(uint32_t capacity) {
  // Only the program's ring, and only while no capture or replay stores
  // into it; otherwise the new size takes effect at the next start.
  if (!programRing_ || Recording() || g_ConnectState.load() != RUN_IDLE) return;
  // The rows go first: none may point into the old ring.
  model_->ClearList();
  model_->SetRing(nullptr);
  ring_ = nullptr;
  keptCache_ = {};  // a new ring numbers its elements from 1 again
  const ApeRingCreation made = CreateProgramApeRing(capacity, ApeRingAvailableBytes(QtPoolThreads()));
  ring_ = TheApeRing();
  model_->SetRing(ring_);
  // The old state described positions and progress in the ring that is gone, so it starts over
  // with the new one.
  state_ = ApeMonitorState{};
  state_.windowLastRecording = true;
  AllocPreTriggerRing();
  // The user is told only when a ring was made smaller than requested. The signal is emitted in
  // any case; the message box is left out when running offscreen.
  if (made.created && made.reduced) {
    const QString text = QString::fromStdString(ApeRingReducedText(made.capacity));
    emit informed(text, ResText(vx::ids::kWarning));
    if (!Offscreen()) ui::ShowPlainMessage(this, QMessageBox::Warning, ResText(vx::ids::kWarning), text);
  }
  machine_->Wake();
}

// ---------------------------------------------------------------------------
// Printing

void CAPEListWnd::OnPrint() {
  if (Recording()) return;
  // Taken before the dialog opens, because it decides whether printing a selection is offered at
  // all.
  const bool anySelected = view_->selectionModel() && view_->selectionModel()->hasSelection();
  if (Offscreen()) return;  // no one to answer a dialog
  QPrinter printer(QPrinter::HighResolution);
  printer.setDocName(PrintDocumentName());
  // No printer: the page goes to a PDF file; with rows selected the user
  // chooses between them and all rows shown.
  const ui::FileChoice choice =
      ui::PdfFileChoice(ResText(ape_ids::kPrintPdfTitle), ResText(ape_ids::kPrintPdfFilter), PrintFileProposal());
  const ui::PrintRangeTexts range{ResText(ape_ids::kPrintRangeCaption), ResText(ape_ids::kPrintRangeAll),
                                  ResText(ape_ids::kPrintRangeSelection)};
  bool selection = false;
  if (!ui::ChoosePrintTarget(printer, this, choice, anySelected, selection, false, true, &range)) return;
  PrintRows(printer, selection);
}

QString CAPEListWnd::PrintDocumentName() const {
  return ResText(ape_ids::kAppTitle) + QLatin1Char(' ') + windowTitle();
}

QString CAPEListWnd::PrintFileProposal() const {
  // Without a loaded trace this is a bare file name with no folder. With "/data/run.1.log" loaded
  // and the window titled "Monitor" it becomes "/data/Monitor - run.1.pdf": only the last suffix
  // is dropped.
  if (loadedTrace_.isEmpty()) return windowTitle() + QStringLiteral(".pdf");
  const QFileInfo loaded(loadedTrace_);
  return loaded.dir().filePath(windowTitle() + QStringLiteral(" - ") + loaded.completeBaseName() + QStringLiteral(".pdf"));
}

bool CAPEListWnd::PrintRows(QPrinter& printer, bool selection) {
  // Rows: the selected range (first to last selected row), else the rows
  // the list shows from its top row.
  int first = 0, last = -1;
  if (selection) {
    const QModelIndexList rows = view_->selectionModel() ? view_->selectionModel()->selectedRows() : QModelIndexList();
    if (rows.isEmpty()) {
      Inform(ape_ids::kSelectRangeFirst, vx::ids::kInformation);
      return false;
    }
    // The selected rows come in no guaranteed order, so the smallest and largest are searched for.
    // Everything between them is printed too: selecting rows 3 and 7 prints 3 to 7.
    first = INT32_MAX;
    for (const QModelIndex& i : rows) {
      first = std::min(first, i.row());
      last = std::max(last, i.row());
    }
  } else {
    // rowAt gives -1 when no row lies at the top, which becomes row 0. With top row 100, 25 rows
    // per page and 110 rows in total, last is min(125, 110) - 1 = 109. An empty list gives last =
    // -1, so only the header line is printed.
    first = std::max(view_->rowAt(0), 0);
    last = std::min(first + std::max(view_->RowsPerPage(), 1), model_->rowCount()) - 1;
  }
  // Must be set before the painter begins, so that the first page already has this orientation.
  printer.setPageOrientation(QPageLayout::Landscape);
  printer.setDocName(PrintDocumentName());
  QPainter painter;
  auto fail = [this](uint32_t id) {
    const QString text = ResText(id);
    emit informed(text, ResText(ape_ids::kAppTitle));
    if (!Offscreen()) ui::ShowPlainMessage(this, QMessageBox::Information, ResText(ape_ids::kAppTitle), text);
  };
  if (!painter.begin(&printer)) {
    fail(ape_ids::kPrinterNoInit);
    return false;
  }
  QFont font(ResText(ape_ids::kPrintFont));
  font.setStyleHint(QFont::TypeWriter);
  font.setFamilies({ResText(ape_ids::kPrintFont), QStringLiteral("Courier New"), QStringLiteral("monospace")});
  font.setFixedPitch(true);
  // A tenth of an inch on any printer: 600 dpi gives 60 pixels. The lower bound of 1 is there
  // because QFont does not accept a pixel size of 0.
  font.setPixelSize(std::max(printer.logicalDpiY() / 10, 1));
  QFont header = font;
  header.setUnderline(true);
  // Measured for the printer, not the screen; otherwise the line height would not fit the
  // printer's resolution.
  const QFontMetrics fm(font, &printer);
  const int lh = fm.height();
  const QRect page = printer.pageLayout().paintRectPixels(printer.resolution());
  const int width = page.width(), height = page.height();

  // A column switched off in the settings has no index in the model (negative), and is left out of
  // the printed lines as well.
  const bool ts = model_->ColumnOf(ApeColumn::Timestamp) >= 0;
  const bool td = model_->ColumnOf(ApeColumn::Timediff) >= 0;
  // Header and rows go through the same formatter and differ only in where the text comes from,
  // which keeps their columns aligned.
  auto line = [&](const std::function<QString(ApeColumn)>& text) { return ApePrintLine(text, ts, td); };
  auto cell = [this](int row, ApeColumn c) {
    const int col = model_->ColumnOf(c);
    if (col < 0) return QString();
    return model_->data(model_->index(row, col), Qt::DisplayRole).toString();
  };
  auto headerText = [this](ApeColumn c) {
    const int col = model_->ColumnOf(c);
    return col < 0 ? QString() : model_->headerData(col, Qt::Horizontal, Qt::DisplayRole).toString();
  };
  auto draw = [&](int y, const QString& text, const QColor& bg) {
    painter.fillRect(QRect(0, y, width, lh), bg);
    painter.drawText(QRect(0, y, width, lh), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
  };
  painter.setFont(header);
  draw(lh, line(headerText), Qt::white);
  painter.setFont(font);
  int n = 0;
  // row counts through the list while n counts lines on the current page. With a height of 1000
  // and lines of 60, n = 13 ends at 960 and fits; n = 14 would end at 1020, so that row opens a
  // new page with n back at 0.
  for (int row = first; row <= last; ++row, ++n) {
    int y = (n + 2) * lh;
    if (y + lh > height) {
      if (!printer.newPage()) {
        fail(ape_ids::kCouldNotStartPage);
        painter.end();
        return false;
      }
      n = 0;
      y = 2 * lh;
    }
    // Shading follows the list's row number, not the place on the page, so the stripes continue
    // unbroken across a page change.
    draw(y, line([&](ApeColumn c) { return cell(row, c); }), (row % 2) ? QColor(0xF0, 0xF0, 0xF0) : QColor(Qt::white));
  }
  painter.end();
  return true;
}

// ---------------------------------------------------------------------------
// Timed recording

void CAPEListWnd::OnTimedRecording() {
  if (Recording()) return;
  QAction* button = Action(ape_ids::kCmdTimedRecording);
  button->setChecked(true);
  const bool sim = Simulation();
  // The record's times are whole seconds, while the time base and file times are ticks, hence the
  // division.
  const int64_t now = sim ? static_cast<int64_t>(g_TimeBase.load() / kTicksPerSecond) : SystemSeconds();
  const int64_t fileEnd = sim ? static_cast<int64_t>(g_FileInfo.Get().EndTime / kTicksPerSecond) : 0;
  ui::CRecordTimeSettings dlg(this);
  // The dialog offers the saved record raised to what can still happen; the
  // block keeps it as it is unless the dialog ends with OK.
  S_TIMED_RECORDING saved = g_Parameters.ApeTimedRecording;
  // The start is corrected first because the end is then compared with it. Online with now = 1000,
  // a saved range of 400 to 700 becomes 1000 to 1300. In simulation, an end not after the start
  // becomes the file's end instead.
  if (saved.TimedFromTime < now || (sim && saved.TimedFromTime > fileEnd)) saved.TimedFromTime = now;
  if (saved.TimedToTime <= saved.TimedFromTime) saved.TimedToTime = sim ? fileEnd : now + 300;
  dlg.m_bActive = saved.TimedActive != 0;
  dlg.m_bFromEnabled = saved.TimedFromEnabled != 0;
  dlg.m_bToEnabled = saved.TimedToEnabled != 0;
  dlg.m_tFromDate = dlg.m_tFromTime = saved.TimedFromTime;
  dlg.m_tToDate = dlg.m_tToTime = saved.TimedToTime;
  dlg.m_tNow = now;
  if (dlg.exec() == QDialog::Accepted) {
    // Starts from the adjusted record, so fields the dialog does not offer keep their values.
    S_TIMED_RECORDING live = saved;
    live.TimedActive = dlg.m_bActive ? 1 : 0;
    live.TimedFromEnabled = dlg.m_bFromEnabled ? 1 : 0;
    live.TimedToEnabled = dlg.m_bToEnabled ? 1 : 0;
    live.TimedFromTime = dlg.FromTime();
    live.TimedToTime = dlg.ToTime();
    // Must run before the commit, so that both copies written there hold the same, already judged
    // record. The reference passed is in ticks, unlike the record's own times.
    GetTimedRecordingState(live, ApeTimedReferenceTicks());
    // The live record (which the fetch thread follows) and the saved one
    // change together.
    CommitSettings(ui::SettingsGroup::Recording, [&live](S_PARAMETERS& p) {
      g_ApeTimedRecordingLive = live;
      p.ApeTimedRecording = live;
    });
  }
  UpdateStatusIcons();
  button->setChecked(false);
}

}  // namespace vx::ui
