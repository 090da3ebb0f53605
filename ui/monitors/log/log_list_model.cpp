/*
 * Holds one page of log entries for the list and turns them into cell texts and class icons on
 * demand. AddEntry filters an entry and stages it in rows_; the view learns of it when Flush
 * raises shown_, which is the row count that rowCount() and data() go by. A synchronisation target
 * set beforehand is matched as entries arrive, and the resulting selection is announced by Flush
 * after the rows exist for the view. ClearList starts the next page.
 */
#include "monitors/log/log_list_model.h"

#include <bit>

#include "common/res_text.h"
#include "core/parameters.h"
#include "core/text_format.h"
#include "files/node_map.h"
#include "monitors/log/log_string_ids.h"
#include "settings/settings_texts.h"

// Q_INIT_RESOURCE declares a function of its own and therefore cannot be used inside a namespace,
// which is why this helper stands before vx::ui.
static void InitLogIconResources() { Q_INIT_RESOURCE(log_icons); }

namespace vx::ui {

// For type 0x14 there are 27 leading zeros, which gives bit 4. Zero is handled apart because 32
// leading zeros would give -1, an invalid table index.
int LogEntryTypeBit(uint32_t type) { return type == 0 ? 0 : 31 - std::countl_zero(type); }

CLogListModel::CLogListModel(QObject* parent) : SyncListModel(parent) {
  InitLogIconResources();
  rows_.reserve(kLogListMaxRows);
}

bool CLogListModel::AddEntry(uint32_t index, const S_LOG_ENTRY& entry) {
  // Tested before the target, so a full list leaves the target pending for a later page.
  if (rows_.size() >= static_cast<std::size_t>(kLogListMaxRows)) return false;
  // Compared in 64 bits, so that the largest 32-bit index cannot be mistaken for -1, the value for
  // no target.
  const bool target = syncTarget_ >= 0 && syncTarget_ == int64_t{index};
  if (!(entry.Type & g_Parameters.LogViewFilter)) {
    if (target) {
      syncTarget_ = -1;
      emit syncItemNotVisible();
    }
    return true;
  }
  rows_.push_back({index, entry});
  if (target) {
    syncTarget_ = -1;
    // The view does not know this row yet, so selecting it has to wait for Flush.
    SelectWhenShown(static_cast<int>(rows_.size()) - 1);
  }
  return true;
}

void CLogListModel::Flush() {
  const int total = TotalRows();
  if (total > shown_) {
    // Qt wants the old row count until beginInsertRows has been called, so shown_ changes between
    // the two calls. With 200 rows shown and 250 held, rows 200 to 249 are announced.
    beginInsertRows(QModelIndex(), shown_, total - 1);
    shown_ = total;
    endInsertRows();
  }
  // Runs even without new rows, and after the insertion, so that a requested row already has a
  // valid index in the view.
  AnnounceSelection(shown_);
}

void CLogListModel::ClearList() {
  beginResetModel();
  rows_.clear();
  shown_ = 0;
  // A remembered row number would point at an unrelated entry after the refill. The
  // synchronisation target is an entry index, not a row, and survives the reset.
  ForgetSelection();
  endResetModel();
}

void CLogListModel::InvalidateTexts() {
  if (shown_ > 0) emit dataChanged(index(0, 0), index(shown_ - 1, kLogColumns - 1));
}

std::optional<uint32_t> CLogListModel::NumberAt(int row) const {
  if (row < 0 || row >= TotalRows()) return std::nullopt;
  return rows_[static_cast<std::size_t>(row)].index;
}

std::optional<S_LOG_ENTRY> CLogListModel::EntryAt(int row) const {
  if (row < 0 || row >= TotalRows()) return std::nullopt;
  return rows_[static_cast<std::size_t>(row)].entry;
}

int CLogListModel::FindRowByNumber(uint32_t number) const {
  // Rows are added in file order: their numbers rise.
  return RowOfNumber(rows_, number, [](const Row& r) { return r.index; });
}

LogEntryTexts CLogListModel::TextsOf(const S_LOG_ENTRY& e) const {
  LogEntryTexts texts;
  const uint32_t mode = g_Parameters.LogIdDisplayMode;
  // The texts are formatted inside the callback, while the alias table is at hand, and leave it as
  // finished strings.
  g_NodeAlias.With([&](const NodeMapTable& aliases) { texts = FormatLogEntry(e, mode, aliases); });
  return texts;
}

int CLogListModel::ImageOf(const S_LOG_ENTRY& e, const LogEntryTexts& texts) {
  // A level outside the known classes falls back to the class of the type, as 999 does.
  if (texts.level != 999 && texts.level >= 0 && texts.level <= LOGCLASS_FATAL) return texts.level;
  return g_LogClassOfType[static_cast<std::size_t>(LogEntryTypeBit(e.Type))];
}

QIcon CLogListModel::ClassIcon(int logClass) {
  static const char* const kNames[] = {"startstop", "info", "warning", "error", "fatal"};
  if (logClass < 0 || logClass > 4) return {};
  static QIcon icons[5];
  // Each icon is created at its first use and then shared by all models; class 2, for example,
  // loads warning.svg.
  QIcon& icon = icons[logClass];
  if (icon.isNull()) icon = QIcon(QStringLiteral(":/log_icons/%1.svg").arg(QLatin1String(kNames[logClass])));
  return icon;
}

QString CLogListModel::CellText(int row, LogColumn column) const {
  const auto e = EntryAt(row);
  if (!e) return {};
  switch (column) {
    case LogColumn::Number:
      return QString::number(rows_[static_cast<std::size_t>(row)].index);
    case LogColumn::EventType:
      return QString::fromStdString(std::string(LogTypeName(LogEntryTypeBit(e->Type))));
    case LogColumn::Timestamp:
      return QString::fromStdString(FormatTimeStamp(e->Time, true));
    default:
      break;
  }
  // The columns handled above return before this point, so they never pay for formatting the node
  // and info texts.
  const LogEntryTexts t = TextsOf(*e);
  // Node descriptions are stored bytes; the other texts are ASCII.
  if (column == LogColumn::Sender) return ui::FromStoredText(t.sender);
  if (column == LogColumn::Receiver) return ui::FromStoredText(t.receiver);
  return ui::FromStoredText(t.info);
}

int CLogListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : shown_; }
int CLogListModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : kLogColumns; }

QVariant CLogListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= shown_) return {};
  if (role == Qt::DisplayRole) return CellText(index.row(), static_cast<LogColumn>(index.column()));
  if (role == Qt::DecorationRole && index.column() == 0) {
    const S_LOG_ENTRY& e = rows_[static_cast<std::size_t>(index.row())].entry;
    // The texts are needed even for the icon, because their level takes precedence over the
    // entry's type.
    return ClassIcon(ImageOf(e, TextsOf(e)));
  }
  return {};
}

QVariant CLogListModel::headerData(int section, Qt::Orientation o, int role) const {
  if (o != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= kLogColumns) return {};
  // Same order as LogColumn, since the section number is the index.
  static constexpr uint32_t kIds[] = {log_ids::kColNumber, log_ids::kColEventType, log_ids::kColTimestamp,
                                      log_ids::kColSender, log_ids::kColReceiver, log_ids::kColInfo};
  return ui::ResText(kIds[section]);
}

}  // namespace vx::ui
