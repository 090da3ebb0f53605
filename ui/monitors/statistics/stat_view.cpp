/*
 * A view shows one statistics table, global or of a node, and carries out resets and snapshots on
 * its rows. Such commands set request flags; UpdateStatistics serves them, then sorts, rebuilds
 * the items and lets Redraw write the texts into the model. While the connection is idle a command
 * runs this at once, otherwise its flag waits for the next refresh. Counter changes go out through
 * RequestStatChange, and pendingRows_ marks rows whose request may still be waiting.
 * OnInitialUpdate fills the list and must run before RequestUpdate has an effect.
 */
#include "monitors/statistics/stat_view.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <algorithm>
#include <atomic>
#include <cstring>

#include "common/res_text.h"
#include "core/element_stream.h"
#include "core/parameters.h"
#include "core/run_state.h"
#include "monitors/common/settings_follow.h"
#include "monitors/statistics/stat_row_text.h"
#include "monitors/statistics/stat_texts.h"
#include "monitors/statistics/statistics_wnd.h"
#include "network/statistics.h"

namespace vx::ui {

namespace {

// The wait between filling new items and sorting them again by their finished texts.
constexpr int kSortDelayMs = 100;
constexpr int kColumnWidths[kStatColumns] = {240, 40, 20, 105, 120, 80, 120, 120, 120};

// The fields a refresh reads, loaded one by one (the fetch thread counts).
struct RowCopy {
  uint64_t value, shown, snapshot, snapshotTime, firstTime, resetTime;
  uint32_t mark;
};

// The initialisers must follow the field order of RowCopy; six fields share one type, so a swap
// would compile unnoticed.
RowCopy CopyOf(const S_STAT_ENTRY& row) {
  return {StatValue(row),           StatLoad(row.Shown),     StatLoad(row.Snapshot),
          StatLoad(row.SnapshotTime), StatLoad(row.FirstTime), StatLoad(row.ResetTime), StatMark(row)};
}

// The size is passed along because a string_view need not end with a zero.
QString Q(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

uint64_t NowSeconds() { return TicksToSeconds(g_TimeBase.load()); }

// Bit i stands for table row i: flags 0 and 3 give 1 + 8 = 9. The 64-bit one is needed for rows
// from 32 on, and row numbers must stay below 64.
uint64_t MaskOf(const StatFlags& flags) {
  uint64_t mask = 0;
  for (std::size_t i = 0; i < flags.size(); ++i)
    if (flags[i]) mask |= uint64_t{1} << i;
  return mask;
}

// strcmp promises only the sign of its result; with -1, 0 or 1 Compare can negate it without
// overflow.
int Sign(int v) { return v > 0 ? 1 : (v < 0 ? -1 : 0); }

}  // namespace

// A node outside 0 to 255 selects the global table. rows_ and rowCount_ are computed from node_,
// so the class must declare node_ before them.
CStatView::CStatView(int node, QWidget* parent)
    : CListViewEx(parent),
      node_(node >= 0 && node < 256 ? node : -1),
      rows_(node_ < 0 ? g_StatGlobal : g_StatNode[node_]),
      rowCount_(node_ < 0 ? kGlobalStatRows : kNodeStatRows),
      model_(new CStatListModel(this)) {
  setObjectName(QStringLiteral("GlobStatView"));
  setAccessibleName(ResText(stat_ids::kListName));
  SetShowSelectionAlways(true);
  setModel(model_);
  sortTimer_.setSingleShot(true);
  sortTimer_.setInterval(kSortDelayMs);
  // Runs once after each start, when the redraw has filled the new items.
  connect(&sortTimer_, &QTimer::timeout, this, [this] {
    sortRequest_ = true;
    UpdateStatistics();
  });
  horizontalHeader()->setSectionsClickable(true);
  connect(horizontalHeader(), &QHeaderView::sectionClicked, this, &CStatView::OnColumnClick);
  sortKey_ = g_Parameters.StatSortKey;
  FollowSettings(this, {SettingsGroup::Statistics}, [this] { OnSettingsChanged(); });
}

void CStatView::OnInitialUpdate() {
  // The date-time columns are at least as wide as a whole date and time in
  // this system's font (the list's widths were set for a narrower one).
  const int stampWidth = fontMetrics().horizontalAdvance(QStringLiteral("00/00/0000 00:00:00")) + 16;
  for (int c = 0; c < kStatColumns; ++c) {
    // Column 5, the difference, is a number and keeps its listed width.
    const bool dateTime = c == 4 || c >= 6;
    setColumnWidth(c, dateTime ? std::max(kColumnWidths[c], stampWidth) : kColumnWidths[c]);
  }
  for (int r = 0; r < rowCount_; ++r)
    if (LevelsMeet(rows_[r].Levels, levelMask_)) model_->Append(r, Q(rows_[r].Name));
  if (model_->ItemCount() > 0) setCurrentIndex(model_->index(0, 0));
  // From here on RequestUpdate is served; earlier calls are dropped, which loses nothing because
  // this first refresh is forced.
  notInitialised_ = false;
  resetGeneration_ = StatisticsResetGeneration();
  setFocus();
  forcedRedraw_ = true;
  UpdateStatistics();
  sortTimer_.start();
}

bool CStatView::Idle() const { return g_ConnectState.load() == RUN_IDLE; }

// When not idle the request flags stay set until UpdateStatistics next runs, for example through
// RequestUpdate or the sort timer.
void CStatView::ServeIfIdle() {
  if (Idle()) UpdateStatistics();
}

void CStatView::RequestUpdate(bool forced) {
  if (notInitialised_) return;
  // A refresh that is not forced leaves an earlier forced request standing.
  if (forced) forcedRedraw_ = true;
  UpdateStatistics();
}

// ---------------------------------------------------------------------------
// Commands

void CStatView::OnResetSelected() {
  resetSelectedRequest_ = true;
  ServeIfIdle();
}

void CStatView::OnResetAll() {
  resetAllRequest_ = true;
  ServeIfIdle();
}

void CStatView::OnSnapshotSelected() {
  snapshotSelectedRequest_ = true;
  ServeIfIdle();
}

void CStatView::OnSnapshotAll() {
  snapshotAllRequest_ = true;
  ServeIfIdle();
  viewport()->update();
}

void CStatView::OnLevel(int bit) {
  if (bit < 0 || bit > 3) return;
  // Toggles the level: mask 1 with bit 2 becomes 5, and with bit 2 again 1.
  levelMask_ ^= 1u << bit;
  emit levelMaskChanged(levelMask_);
  // All three are needed: items come and go, their order changes, and new items have no texts
  // until a forced redraw.
  rebuildRequest_ = sortRequest_ = forcedRedraw_ = true;
  ServeIfIdle();
}

// Holding stops only ordinary redraws; requests are still served, and a forced redraw still shows
// its result.
void CStatView::OnHold() {
  hold_ = !hold_;
  emit holdChanged(hold_);
}

void CStatView::OnColumnClick(int column) {
  const uint32_t key = NextStatSortKey(column, g_Parameters.StatSortKey);
  if (key == g_Parameters.StatSortKey) {
    // The same order again (the values may have moved since).
    sortRequest_ = true;
    ServeIfIdle();
    return;
  }
  // Every statistics list re-sorts when it hears of the new key.
  CommitSettings(SettingsGroup::Statistics, [key](S_PARAMETERS& p) { p.StatSortKey = key; });
}

void CStatView::OnSettingsChanged() {
  // sortKey_ serves only to notice a change, so other statistics settings cause no sorting.
  // Compare reads the key from g_Parameters.
  const uint32_t key = SettingsSnapshot().StatSortKey;
  if (key == sortKey_) return;
  sortKey_ = key;
  sortRequest_ = true;
  ServeIfIdle();
}

void CStatView::ReceiveFlaggedReset(const StatFlags& flags) {
  // Resets that arrive before the next refresh add up: none of them is lost.
  if (!flaggedResetRequest_) flags_.fill(false);
  // With row 1 waiting and row 4 arriving, both are reset at the next refresh.
  for (std::size_t r = 0; r < flags_.size(); ++r) flags_[r] = flags_[r] || flags[r];
  flaggedResetRequest_ = true;
  ServeIfIdle();
}

void CStatView::OnResetSelectedAllNodes() {
  // The rows of the global table are not those of a node, so its selection cannot be applied to
  // nodes.
  if (IsGlobal()) return;
  StatFlags flags{};
  for (const QModelIndex& i : selectionModel()->selectedRows()) {
    const int row = model_->ItemAt(i.row()).row;
    if (row >= 0 && row < kNodeStatRows) flags[static_cast<std::size_t>(row)] = true;
  }
  // This node is reset through its own request, which the final ServeIfIdle in ResetNodes can
  // serve. It must be set before that call.
  resetSelectedRequest_ = true;
  ResetNodes(flags, NowSeconds());
}

void CStatView::OnResetAllItemsAllNodes() {
  if (IsGlobal()) return;
  StatFlags flags{};
  // The levels of this view decide for all nodes, whatever levels their own windows show.
  for (int r = 0; r < rowCount_; ++r) flags[static_cast<std::size_t>(r)] = LevelsMeet(rows_[r].Levels, levelMask_);
  resetAllRequest_ = true;
  ResetNodes(flags, NowSeconds());
}

void CStatView::ResetAllNodes() {
  if (!IsGlobal()) return;
  StatFlags flags;
  flags.fill(true);
  resetAllRequest_ = true;  // this window's rows at its levels
  ResetNodes(flags, NowSeconds());
}

void CStatView::ResetNodes(const StatFlags& flags, uint64_t now) {
  const uint64_t mask = MaskOf(flags);
  // For the global view node_ is -1, so no node is skipped.
  for (int n = 0; n < 256; ++n) {
    if (n == node_) continue;  // served by this view's own request
    if (CStatView* view = NodeStatisticsView(n)) {
      view->ReceiveFlaggedReset(flags);
    } else if (mask != 0) {
      // Without a window there is no view to take the flags, so the request goes out directly. The
      // caller read the time once, which gives these nodes the same reset time.
      StatRequest r;
      r.kind = StatRequest::ResetFully;
      r.table = StatTable::Node;
      r.node = n;
      r.seconds = now;
      r.rowMask = mask;
      RequestStatChange(r);
    }
  }
  ServeIfIdle();
}

// ---------------------------------------------------------------------------
// Resets and snapshots

uint64_t CStatView::RowMaskOf(bool all) const {
  uint64_t mask = 0;
  // The level is tested again although the item is listed: OnLevel changes the mask at once, while
  // the items follow only in Rebuild, which runs after the resets and snapshots.
  auto take = [&](int row) {
    if (row >= 0 && row < rowCount_ && LevelsMeet(rows_[row].Levels, levelMask_)) mask |= uint64_t{1} << row;
  };
  if (all) {
    for (int i = 0; i < model_->ItemCount(); ++i) take(model_->ItemAt(i).row);
  } else {
    for (const QModelIndex& i : selectionModel()->selectedRows()) take(model_->ItemAt(i.row()).row);
  }
  return mask;
}

void CStatView::RequestRows(int kind, uint64_t mask, uint64_t now) {
  // Nothing selected or listed: no request is sent.
  if (mask == 0) return;
  StatRequest r;
  r.kind = static_cast<StatRequest::Kind>(kind);
  r.table = IsGlobal() ? StatTable::Global : StatTable::Node;
  r.node = IsGlobal() ? 0 : node_;
  r.seconds = now;
  r.rowMask = mask;
  RequestStatChange(r);
  // Requests still waiting may include this one, so the rows stay marked until UpdateStatistics
  // finds none waiting.
  if (g_statRequestsWaiting.load(std::memory_order_acquire)) pendingRows_ |= mask;
}

void CStatView::ClearTexts(uint64_t mask, std::initializer_list<int> columns, const QString& text) {
  for (int i = 0; i < model_->ItemCount(); ++i) {
    const int row = model_->ItemAt(i).row;
    // The mask is shifted by the row number, which must be below 64.
    if (((mask >> row) & 1) == 0) continue;
    for (int c : columns) model_->SetText(i, c, text);
  }
}

void CStatView::ResetRows(uint64_t mask, uint64_t now) {
  RequestRows(StatRequest::Reset, mask, now);
  // Clears snapshot time, first, last and difference; the value and the reset time are left to the
  // forced redraw.
  ClearTexts(mask, {6, 7, 8, 5}, QString());
}

void CStatView::TakeSnapshot(bool all, uint64_t now) {
  const uint64_t mask = RowMaskOf(all);
  for (int r = 0; r < rowCount_; ++r) {
    if (((mask >> r) & 1) == 0) continue;
    // Redraw takes a FirstTime of 0 as "no change since the snapshot", so the traces of an earlier
    // snapshot are removed here.
    StatStore(rows_[r].Difference, 0);
    StatStore(rows_[r].FirstTime, 0);
    StatStore(rows_[r].LastTime, 0);
  }
  RequestRows(StatRequest::Snapshot, mask, now);
  // Blanks these columns in all items, also for a snapshot of the selection. The forced redraw
  // that follows writes them again for rows that have a recorded change and no pending request.
  ClearTexts(~uint64_t{0}, {7, 8, 5}, QStringLiteral(" "));
}

// ---------------------------------------------------------------------------
// The refresh

void CStatView::UpdateStatistics() {
  const uint64_t now = NowSeconds();
  const uint64_t generation = StatisticsResetGeneration();
  if (generation != resetGeneration_) {
    // A statistics reset of the engine: every row again, also those that
    // stay 0.
    resetGeneration_ = generation;
    forcedRedraw_ = true;
  }
  if (pendingRows_ != 0 && !g_statRequestsWaiting.load(std::memory_order_acquire)) {
    pendingRows_ = 0;  // applied: show what they did
    forcedRedraw_ = true;
  }
  // Resets are requested before snapshots when both are waiting. Each flag is cleared as it is
  // served, so a request runs once.
  if (resetSelectedRequest_) {
    resetSelectedRequest_ = false;
    ResetRows(RowMaskOf(false), now);
    forcedRedraw_ = true;
  }
  if (resetAllRequest_) {
    resetAllRequest_ = false;
    ResetRows(RowMaskOf(true), now);
    forcedRedraw_ = true;
  }
  if (flaggedResetRequest_) {
    flaggedResetRequest_ = false;
    uint64_t mask = MaskOf(flags_);
    // Keeps only bits of existing rows: 5 rows give the mask 31. The test avoids a shift by 64,
    // which is undefined.
    if (rowCount_ < 64) mask &= (uint64_t{1} << rowCount_) - 1;
    ResetRows(mask, now);
    forcedRedraw_ = true;
  }
  if (snapshotSelectedRequest_) {
    snapshotSelectedRequest_ = false;
    TakeSnapshot(false, now);
    forcedRedraw_ = true;
  }
  if (snapshotAllRequest_) {
    snapshotAllRequest_ = false;
    TakeSnapshot(true, now);
    forcedRedraw_ = true;
  }
  // Redraw comes later, so keys that compare texts still see those from before this refresh.
  if (sortRequest_) {
    sortRequest_ = false;
    SortItems();
  }
  // Must come before Redraw, which fills the new items. The redraw is forced because a row whose
  // value equals Shown would otherwise stay without texts.
  if (rebuildRequest_) {
    rebuildRequest_ = false;
    Rebuild();
    forcedRedraw_ = true;
  }
  if (!hold_ || forcedRedraw_) {
    Redraw(now, forcedRedraw_);
    viewport()->update();
    // Cleared only after a redraw, so a forced request is never lost to hold.
    forcedRedraw_ = false;
  }
}

void CStatView::Redraw(uint64_t now, bool forced) {
  // Sized for a node table; rowCount_ must not exceed kNodeStatRows for the global table either.
  std::array<RowCopy, kNodeStatRows> copy{};
  // All rows are copied before texts are formatted, which keeps the shown values close together in
  // time.
  for (int r = 0; r < rowCount_; ++r) copy[static_cast<std::size_t>(r)] = CopyOf(rows_[r]);
  for (int r = 0; r < rowCount_; ++r) {
    S_STAT_ENTRY& row = rows_[r];
    const RowCopy& c = copy[static_cast<std::size_t>(r)];
    if (!LevelsMeet(row.Levels, levelMask_)) continue;
    // Shown holds the value of the last redraw, so a row at rest costs no formatting.
    if (c.value == c.shown && !forced) continue;
    const int item = model_->ItemOfRow(r);
    if (item < 0) continue;
    model_->SetText(item, 3, Q(StatValueText(row, c.value)));
    model_->SetText(item, 1, Q(StatLevelText(row.Levels)));
    model_->SetText(item, 2, Q(StatMarkText(c.mark)));
    if (forced) {
      if (c.resetTime != 0) {
        model_->SetText(item, 4, Q(StatTimeText(c.resetTime)));
        std::atomic_ref<uint32_t>(row.ResetFlag).store(0, std::memory_order_relaxed);
      } else {
        model_->SetText(item, 4, QStringLiteral(" "));
      }
    }
    const bool pending = ((pendingRows_ >> r) & 1) != 0;
    // While a request is pending, the snapshot in the table may still be the old one and would
    // give a wrong difference.
    if (c.snapshotTime != 0 && !pending) {
      // Unsigned, so a value below its snapshot wraps: 7 minus 10 is formatted as -3 after the
      // cast in StatValueText.
      const uint64_t d = c.value - c.snapshot;
      bool show = forced;
      // With a snapshot at 100 and the value still 100, d equals the stored 0 and nothing is
      // recorded. At 130, d is 30: FirstTime and LastTime become now, and a later change moves
      // only LastTime.
      if (d != StatLoad(row.Difference)) {
        if (c.firstTime == 0) StatStore(row.FirstTime, now);
        StatStore(row.Difference, d);
        StatStore(row.LastTime, now);
        show = true;
      }
      if (show) {
        const uint64_t first = StatLoad(row.FirstTime);
        // No change since the snapshot: difference, first and last keep the blanks they have.
        if (first != 0) {
          model_->SetText(item, 7, Q(StatTimeText(first)));
          model_->SetText(item, 8, Q(StatTimeText(StatLoad(row.LastTime))));
          model_->SetText(item, 5, Q(StatValueText(row, d)));
        }
        if (forced) model_->SetText(item, 6, Q(StatTimeText(c.snapshotTime)));
      }
    } else if (c.snapshotTime == 0 && forced) {
      for (int col : {6, 5, 8, 7}) model_->SetText(item, col, QString());
    }
    // Stored from the copy, not read again, so a count that arrived during the redraw is noticed
    // next time.
    StatStore(row.Shown, c.value);
  }
}

// ---------------------------------------------------------------------------
// Items and sorting

void CStatView::Rebuild() {
  // Backwards, because a removal shifts only the items behind it, which have been visited already.
  for (int i = model_->ItemCount() - 1; i >= 0; --i) {
    const int row = model_->ItemAt(i).row;
    if (!LevelsMeet(rows_[row].Levels, levelMask_)) model_->RemoveItem(i);
  }
  SortItems();
  // Only rows without an item are appended, so none appears twice and kept items retain their
  // texts.
  for (int r = 0; r < rowCount_; ++r)
    if (LevelsMeet(rows_[r].Levels, levelMask_) && model_->ItemOfRow(r) < 0) model_->Append(r, Q(rows_[r].Name));
  SortItems();
  // New items have just their names so far; a sort by value or difference is right only after the
  // redraw.
  sortTimer_.start();
}

// Positive means that a belongs after b. The number and time keys return only 1 or 0, which is
// enough because SortItems tests for greater than 0 alone.
int CStatView::Compare(const CStatListModel::Item& a, const CStatListModel::Item& b) const {
  const uint32_t key = g_Parameters.StatSortKey;
  auto text = [](const CStatListModel::Item& i, int col) { return i.texts[static_cast<std::size_t>(col)].toUtf8(); };
  auto bytes = [&](int col) {
    const QByteArray x = text(a, col), y = text(b, col);
    return Sign(std::strcmp(x.constData(), y.constData()));
  };
  // Compares the numbers on display, not the counters. The cast to unsigned places negative
  // numbers above all others, and an empty text counts as 0.
  auto number = [&](int col) {
    const auto x = static_cast<uint64_t>(StatTextAsNumber(text(a, col).toStdString()));
    const auto y = static_cast<uint64_t>(StatTextAsNumber(text(b, col).toStdString()));
    return std::pair{x, y};
  };
  // Times are compared from the table in whole seconds, as the shown date text (month first) would
  // not sort by time.
  auto time = [&](uint64_t S_STAT_ENTRY::*field) {
    const auto x = static_cast<int64_t>(StatLoad(rows_[a.row].*field));
    const auto y = static_cast<int64_t>(StatLoad(rows_[b.row].*field));
    return std::pair{x, y};
  };
  switch (key) {
    case 1: return bytes(0);
    case 2: return -bytes(0);
    case 3: return bytes(1);
    case 4: return -bytes(1);
    // Largest first: with a = 7 and b = 3, SortItems calls Compare(b, a), 3 < 7 gives 1, and a
    // comes first. The even key of each pair reverses the order.
    case 5: { auto [x, y] = number(3); return x < y ? 1 : 0; }
    case 6: { auto [x, y] = number(3); return x > y ? 1 : 0; }
    case 9: { auto [x, y] = number(5); return x < y ? 1 : 0; }
    case 10: { auto [x, y] = number(5); return x > y ? 1 : 0; }
    case 7: { auto [x, y] = time(&S_STAT_ENTRY::ResetTime); return x < y ? 1 : 0; }
    case 8: { auto [x, y] = time(&S_STAT_ENTRY::ResetTime); return x > y ? 1 : 0; }
    case 11: { auto [x, y] = time(&S_STAT_ENTRY::SnapshotTime); return x < y ? 1 : 0; }
    case 12: { auto [x, y] = time(&S_STAT_ENTRY::SnapshotTime); return x > y ? 1 : 0; }
    case 13: { auto [x, y] = time(&S_STAT_ENTRY::FirstTime); return x < y ? 1 : 0; }
    case 14: { auto [x, y] = time(&S_STAT_ENTRY::FirstTime); return x > y ? 1 : 0; }
    case 15: { auto [x, y] = time(&S_STAT_ENTRY::LastTime); return x < y ? 1 : 0; }
    case 16: { auto [x, y] = time(&S_STAT_ENTRY::LastTime); return x > y ? 1 : 0; }
    default: return 0;
  }
}

void CStatView::SortItems() {
  // a comes first when the comparison puts b after a.
  model_->Sort([this](const CStatListModel::Item& a, const CStatListModel::Item& b) { return Compare(b, a) > 0; });
}

// ---------------------------------------------------------------------------
// For the window and its tests

QString CStatView::RowText(int row, int column) const { return model_->Text(model_->ItemOfRow(row), column); }

// Gives table row numbers, not item positions, in the present order of the list.
std::vector<int> CStatView::RowsInListOrder() const {
  std::vector<int> rows;
  for (int i = 0; i < model_->ItemCount(); ++i) rows.push_back(model_->ItemAt(i).row);
  return rows;
}

void CStatView::SelectRows(std::initializer_list<int> rows) {
  selectionModel()->clearSelection();
  // Takes table rows as well; a row hidden by the levels has no item and is passed over.
  for (int row : rows) {
    const int item = model_->ItemOfRow(row);
    if (item >= 0)
      selectionModel()->select(model_->index(item, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
  }
}

}  // namespace vx::ui
