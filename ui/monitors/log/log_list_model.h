// The log list's model: one row per shown log entry, at most one page of
// 10,000 rows. A row keeps the entry's index in the log file and a copy of
// the entry (32 bytes); cell texts are made in data() with FormatLogEntry in
// the current node-ID mode. New rows are staged by AddEntry and announced in
// one batch by Flush (beginInsertRows/endInsertRows).
//
// GUI thread only.
#pragma once

#include <QIcon>

#include <cstdint>
#include <optional>
#include <vector>

#include "files/log_entry.h"
#include "monitors/common/sync_list_model.h"

namespace vx::ui {

enum class LogColumn { Number, EventType, Timestamp, Sender, Receiver, Info };
inline constexpr int kLogColumns = 6;
inline constexpr int kLogListMaxRows = 10'000;

class CLogListModel : public ui::SyncListModel {
  Q_OBJECT

 public:
  explicit CLogListModel(QObject* parent = nullptr);

  // Appends the entry with its index in the log file: false, adding
  // nothing, while the list holds 10,000 rows. An entry outside the view
  // filter adds no row (true). When the index is the synchronisation
  // target the row is selected as it is added (or the target is reported
  // as not visible) and the target forgotten.
  bool AddEntry(uint32_t index, const S_LOG_ENTRY& entry);
  // Announces the rows staged since the last flush.
  void Flush();
  void ClearList();
  // The node-ID mode or the node descriptions changed.
  void InvalidateTexts();

  // -1: none.
  void SetSyncTarget(int64_t index) { syncTarget_ = index; }
  int64_t SyncTarget() const { return syncTarget_; }

  // Rows including those not yet announced.
  int TotalRows() const { return static_cast<int>(rows_.size()); }
  std::optional<uint32_t> NumberAt(int row) const;
  std::optional<S_LOG_ENTRY> EntryAt(int row) const;
  // The row of an entry number, or -1.
  int FindRowByNumber(uint32_t number) const;
  // The image (log class) of a row's entry.
  static int ImageOf(const S_LOG_ENTRY& e, const LogEntryTexts& texts);
  static QIcon ClassIcon(int logClass);
  // The texts of one cell as the list shows them.
  QString CellText(int row, LogColumn column) const;

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation o, int role) const override;

 private:
  struct Row {
    uint32_t index;
    S_LOG_ENTRY entry;
  };
  LogEntryTexts TextsOf(const S_LOG_ENTRY& e) const;

  std::vector<Row> rows_;
  int shown_ = 0;  // rows announced to the view
  int64_t syncTarget_ = -1;
};

// A log entry's type bit for its texts: the highest set bit (0 for none).
int LogEntryTypeBit(uint32_t type);

}  // namespace vx::ui
