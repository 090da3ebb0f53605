// The protocol monitor list's model: one compact row per shown element
// ({ring index, number, serial}, 16 bytes) and at most one end-of-buffer row
// at the end. New rows are staged by AddElement and announced in one batch by
// Flush (beginInsertRows/endInsertRows).
//
// A row keeps the texts of the element it was added for. AddElement gets a
// copy the ring handed out while the slot held that element; the model keeps
// a compact snapshot of it (the element record and the data bytes the list
// shows, about 100 bytes) for the newest rows added, at least 4,096 of them
// and at least two pages, and makes the row's texts from that snapshot. A
// row's slot can only be overwritten while it is shown in ring mode during a
// recording, when the list holds at most one page, so every such row still
// has its snapshot. Older rows read their element from the ring (only while
// the slot still holds it: a row never shows another element's texts). A
// small cache keeps the texts of the rows on screen; a version counter
// clears it when the view settings change, and the texts are made again in
// the new format from the snapshots.
//
// GUI thread only.
#pragma once

#include <QIcon>

#include <array>
#include <deque>
#include <functional>
#include <optional>
#include <unordered_map>
#include <vector>

#include "decode/ape_ring.h"
#include "monitors/common/sync_list_model.h"
#include "monitors/protocol_monitor/ape_monitor_state.h"
#include "monitors/protocol_monitor/ape_row_format.h"

namespace vx::ui {

enum class ApeColumn { Number, Type, Timestamp, Timediff, Status, Sender, Receiver, Length, Data };
inline constexpr int kApeColumnKinds = 9;

class CApeListModel : public ui::SyncListModel {
  Q_OBJECT

 public:
  CApeListModel(ApeRing* ring, ApeMonitorState& state, QObject* parent = nullptr);

  void SetRing(ApeRing* ring);
  ApeRing* Ring() const { return ring_; }
  // The rows that fit the list's page (the row limit while recording in ring mode).
  void SetPageRowsFunction(std::function<int()> fn) { pageRows_ = std::move(fn); }

  // Columns by ApeShowTimestamp and ApeShowTimeDiff.
  void SetColumns(bool timestamp, bool timediff);
  const std::vector<ApeColumn>& Columns() const { return columns_; }
  int ColumnOf(ApeColumn c) const;
  static int DefaultWidth(ApeColumn c);

  // Appends the element's row (the update machine): false while the list is
  // full or being cleared. An element outside the view filter adds no row.
  // With endOfBuffer an end-of-buffer row follows it.
  bool AddElement(uint32_t index, const ApeSlotCopy& element, bool endOfBuffer);
  // The update machine passed the element at index over: the view filter
  // hides it (a synchronisation asking for it is told so).
  void PassFiltered(uint32_t index);
  // The end-of-buffer row for the newest element of the ring.
  bool AddEndOfBuffer();
  // Announces the rows staged since the last flush.
  void Flush();
  // Removes every row.
  void ClearList();
  // The view settings changed: texts are made again.
  void InvalidateTexts();

  int RowLimit() const;
  // Rows including those not yet announced (the end-of-buffer row included).
  int TotalRows() const;
  bool IsEndOfBufferRow(int row) const;
  bool HasEndOfBufferRow() const { return eob_.has_value(); }
  std::optional<ApeListRow> RowAt(int row) const;
  // The row showing the number, or -1.
  int FindRowByNumber(uint64_t number) const;
  // Number shown in the row (the end-of-buffer row's too).
  std::optional<uint64_t> NumberAt(int row) const;
  static constexpr std::size_t BytesPerRow() { return sizeof(Row); }
  // Bytes the rows take now (their storage, growth reserve included).
  std::size_t RowMemoryBytes() const;
  // The newest rows keep a snapshot of their element (at least this many).
  static constexpr std::size_t kMinSnapshotRows = 4096;
  std::size_t SnapshotRows() const { return snapshots_.size(); }

  static QIcon Icon(int image);

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation o, int role) const override;

 private:
  struct Row {
    uint32_t index;
    uint32_t number;
    uint64_t serial;
  };
  struct EndOfBuffer {
    uint64_t number;
    uint64_t time;
  };
  struct Texts {
    std::array<QString, kApeColumnKinds> cell;
    int image = -1;
  };
  // What a row shows of its element: the record and the data bytes shown.
  struct Snapshot {
    S_APE_ELEMENT element;  // Data is null
    uint16_t bytes = 0;
    std::array<uint8_t, kApeShownDataBytes> data;
  };
  const Texts& TextsOf(int row) const;
  // The row's element: its snapshot, else a copy from its slot while the
  // slot holds it; null when neither.
  const Snapshot* ElementOf(int row, Snapshot& scratch) const;
  const Snapshot* SnapshotOf(int row) const;
  std::size_t SnapshotLimit() const;
  QString TimediffText(int row, const S_APE_ELEMENT& e) const;

  ApeRing* ring_;
  ApeMonitorState& state_;
  std::function<int()> pageRows_;
  std::vector<ApeColumn> columns_;
  std::deque<Row> rows_;  // grows in small blocks: no copy of millions of rows, no reserve
  std::vector<Row> pending_;
  // Snapshots of the newest rows (staged ones included), oldest first: they
  // belong to the last snapshots_.size() rows.
  std::deque<Snapshot> snapshots_;
  std::optional<EndOfBuffer> eob_;          // shown
  std::optional<EndOfBuffer> eobWanted_;    // after the next flush
  bool eobDirty_ = false;
  uint64_t version_ = 0;
  mutable uint64_t cacheVersion_ = 0;
  mutable std::unordered_map<int, Texts> cache_;
  mutable ApeSlotCopy copy_;
};

}  // namespace vx::ui
