/*
 * Presents ring elements as rows of a Qt table without keeping their texts. AddElement queues
 * light rows, each a slot index, a number and a serial, and Flush inserts the queue in one step,
 * followed by the end-of-buffer marker if one is wanted. Cell texts are built when a view asks for
 * them, from a snapshot for the newest rows and from the ring for older ones, where the serial
 * tells whether the slot still holds the same element. Built texts are cached by row number until
 * the version changes, the cache grows too large or the list is cleared.
 */
#include "monitors/protocol_monitor/ape_list_model.h"

#include <QPainter>
#include <QPixmap>

#include <algorithm>

#include "core/parameters.h"
#include "core/run_state.h"
#include "core/string_table.h"
#include "core/text_format.h"
#include "files/node_map.h"
#include "monitors/protocol_monitor/ape_row_format.h"
#include "monitors/protocol_monitor/ape_string_ids.h"

namespace vx::ui {

namespace {

// TextsOf empties the whole cache once it holds more rows than this.
constexpr std::size_t kCacheRows = 512;

QString Q(const std::string& s) { return QString::fromStdString(s); }

uint32_t HeaderId(ApeColumn c) {
  switch (c) {
    case ApeColumn::Number: return ape_ids::kColNumber;
    case ApeColumn::Type: return ape_ids::kColType;
    case ApeColumn::Timestamp: return ape_ids::kColTimestamp;
    case ApeColumn::Timediff: return ape_ids::kColTimediff;
    case ApeColumn::Status: return ape_ids::kColStatus;
    case ApeColumn::Sender: return ape_ids::kColSender;
    case ApeColumn::Receiver: return ape_ids::kColReceiver;
    case ApeColumn::Length: return ape_ids::kColLength;
    case ApeColumn::Data: return ape_ids::kColData;
  }
  return 0;
}

}  // namespace

CApeListModel::CApeListModel(ApeRing* ring, ApeMonitorState& state, QObject* parent)
    : SyncListModel(parent), ring_(ring), state_(state) {
  SetColumns(g_Parameters.ApeShowTimestamp != 0, g_Parameters.ApeShowTimeDiff != 0);
}

// The list is emptied first because its rows refer to slots and serials of the old ring.
void CApeListModel::SetRing(ApeRing* ring) {
  ClearList();
  ring_ = ring;
}

// Needs a full reset because later columns move: Status is at position 2 with both optional
// columns off and at 4 with both on.
void CApeListModel::SetColumns(bool timestamp, bool timediff) {
  beginResetModel();
  columns_ = {ApeColumn::Number, ApeColumn::Type};
  if (timestamp) columns_.push_back(ApeColumn::Timestamp);
  if (timediff) columns_.push_back(ApeColumn::Timediff);
  for (ApeColumn c : {ApeColumn::Status, ApeColumn::Sender, ApeColumn::Receiver, ApeColumn::Length, ApeColumn::Data})
    columns_.push_back(c);
  ++version_;
  endResetModel();
}

// Returns -1 for a column that is currently hidden.
int CApeListModel::ColumnOf(ApeColumn c) const {
  auto it = std::find(columns_.begin(), columns_.end(), c);
  return it == columns_.end() ? -1 : static_cast<int>(it - columns_.begin());
}

int CApeListModel::DefaultWidth(ApeColumn c) {
  switch (c) {
    case ApeColumn::Number: return 80;
    case ApeColumn::Type: return 70;
    case ApeColumn::Timestamp: return 180;
    case ApeColumn::Timediff: return 100;
    case ApeColumn::Status: return 120;
    case ApeColumn::Sender: return 60;
    case ApeColumn::Receiver: return 80;
    case ApeColumn::Length: return 60;
    case ApeColumn::Data: return 300;
  }
  return 80;
}

// While recording into the ring, the list is held to one row less than a page, but at least one: a
// page of 25 gives 24. Otherwise the configured maximum applies, capped so that it fits an int.
int CApeListModel::RowLimit() const {
  if (ApeRecordsInRing(g_Parameters.ApeRecordMode) && g_bApeRecording.load()) {
    const int page = pageRows_ ? pageRows_() : 1;
    return std::max(page - 1, 1);
  }
  return static_cast<int>(std::min<uint32_t>(g_Parameters.ApeMaxViewElements, 100'000'000u));
}

// Counts the rows as they will be after the next Flush. While eobDirty_ is set, the wanted marker
// decides, not the shown one: 10 rows, 3 pending and a wanted marker give 14.
int CApeListModel::TotalRows() const {
  const bool eob = eobDirty_ ? eobWanted_.has_value() : eob_.has_value();
  return static_cast<int>(rows_.size() + pending_.size()) + (eob ? 1 : 0);
}

// False means the element was not taken, because there is no ring or the list is full. An element
// the filter hides counts as handled and returns true, so the caller can move on.
bool CApeListModel::AddElement(uint32_t index, const ApeSlotCopy& copy, bool endOfBuffer) {
  if (!ring_) return false;
  if (TotalRows() >= RowLimit()) return false;
  const S_APE_ELEMENT& e = copy.element;
  if (!(e.Type & g_Parameters.ApeViewFilter)) {
    PassFiltered(index);
    return true;
  }
  const uint32_t number = RingDistance(state_.firstIndex, index, ring_->Capacity());
  // The target row is worked out before the element is queued: with 10 rows and 3 pending it
  // becomes row 13. Clearing syncIndex makes this happen once.
  if (state_.syncIndex >= 0 && static_cast<uint32_t>(state_.syncIndex) == index) {
    SelectWhenShown(static_cast<int>(rows_.size() + pending_.size()));
    state_.syncIndex = -1;
  }
  pending_.push_back({index, number, copy.serial});
  Snapshot& snap = snapshots_.emplace_back();
  snap.element = e;
  // The snapshot carries its own bytes, so it must not keep a pointer taken from the slot.
  snap.element.Data = nullptr;
  const bool data = e.Type == APE_TYPE_PAC && !(e.wFlags & APE_FLAG_NO_DATA);
  snap.bytes = static_cast<uint16_t>(data ? std::min<std::size_t>(e.Length, kApeShownDataBytes) : 0);
  std::copy_n(copy.data.begin(), snap.bytes, snap.data.begin());
  // Dropping from the front keeps the snapshots matched to the last rows, which SnapshotOf relies
  // on.
  const std::size_t limit = SnapshotLimit();
  while (snapshots_.size() > limit) snapshots_.pop_front();
  // Set for every accepted element, so that Flush also removes an old marker when no new one is
  // wanted. The marker's number is widened to 64 bits before 1 is added, so it cannot wrap.
  eobDirty_ = true;
  if (endOfBuffer) eobWanted_ = EndOfBuffer{uint64_t{number} + 1, e.Time()};
  else eobWanted_.reset();
  return true;
}

// Ends a pending synchronisation when its target is hidden by the filter, and reports that once.
void CApeListModel::PassFiltered(uint32_t index) {
  if (state_.syncIndex < 0 || static_cast<uint32_t>(state_.syncIndex) != index) return;
  state_.syncIndex = -1;
  emit syncItemNotVisible();
}

// Queues a marker without any element, also for an empty ring, where number and time are 0. The
// time stays 0 too if the newest slot cannot be read. The row limit is not applied here.
bool CApeListModel::AddEndOfBuffer() {
  if (!ring_) return false;
  uint64_t time = 0;
  if (ring_->Count() > 0) {
    ApeSlotCopy c;
    if (ring_->ReadSlot(NewestIndex(*ring_), c)) time = c.element.Time();
  }
  eobWanted_ = EndOfBuffer{ring_->Count(), time};
  eobDirty_ = true;
  return true;
}

// Removes the old marker before inserting, since the new rows start where it stood. With 5 rows, a
// shown marker, 3 pending rows and a new marker, row 5 is removed and rows 5 to 8 are inserted.
// Each change to the data lies between Qt's begin and end calls, as views require.
void CApeListModel::Flush() {
  if (!eobDirty_ && pending_.empty()) return;
  if (eob_) {
    const int r = static_cast<int>(rows_.size());
    beginRemoveRows(QModelIndex(), r, r);
    eob_.reset();
    endRemoveRows();
  }
  const int added = static_cast<int>(pending_.size()) + (eobWanted_ ? 1 : 0);
  // Qt must not be given an empty range, which happens when only the old marker goes.
  if (added > 0) {
    const int first = static_cast<int>(rows_.size());
    beginInsertRows(QModelIndex(), first, first + added - 1);
    rows_.insert(rows_.end(), pending_.begin(), pending_.end());
    eob_ = eobWanted_;
    endInsertRows();
  }
  pending_.clear();
  // clear() keeps the capacity, so the memory of a large burst is given back here.
  if (pending_.capacity() > 4096) std::vector<Row>().swap(pending_);
  eobDirty_ = false;
  // Called after endInsertRows, so the count covers rows the views already know. The marker is not
  // included.
  AnnounceSelection(static_cast<int>(rows_.size()));
}

// Swapping with empty deques releases their memory.
void CApeListModel::ClearList() {
  beginResetModel();
  std::deque<Row>().swap(rows_);
  pending_.clear();
  std::deque<Snapshot>().swap(snapshots_);
  eob_.reset();
  eobWanted_.reset();
  eobDirty_ = false;
  ForgetSelection();
  // The cache is keyed by row number, so a new row 0 would otherwise show the old row's texts.
  cache_.clear();
  endResetModel();
}

// TextsOf notices the new version at its next call and rebuilds. An empty list has no valid index
// to report, so the signal is skipped.
void CApeListModel::InvalidateTexts() {
  ++version_;
  if (!rows_.empty() || eob_) emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

std::size_t CApeListModel::RowMemoryBytes() const {
  // The deque's blocks of 512 bytes and one map pointer per block.
  constexpr std::size_t kBlockRows = 512 / sizeof(Row);
  // Rounds up to whole blocks: if a block held 32 rows, 100 rows would count as 4 blocks. The text
  // cache is not part of the sum.
  const std::size_t blocks = (rows_.size() + kBlockRows - 1) / kBlockRows;
  return blocks * (512 + sizeof(void*)) + pending_.capacity() * sizeof(Row) + snapshots_.size() * sizeof(Snapshot);
}

// The marker is not stored in rows_; it takes the position just after the last one.
bool CApeListModel::IsEndOfBufferRow(int row) const {
  return eob_ && row == static_cast<int>(rows_.size());
}

std::optional<ApeListRow> CApeListModel::RowAt(int row) const {
  if (row < 0 || row >= static_cast<int>(rows_.size())) return std::nullopt;
  const Row& r = rows_[static_cast<std::size_t>(row)];
  return ApeListRow{r.index, r.number, r.serial};
}

// The marker is tested first because RowAt rejects its position.
std::optional<uint64_t> CApeListModel::NumberAt(int row) const {
  if (IsEndOfBufferRow(row)) return eob_->number;
  if (auto r = RowAt(row)) return r->number;
  return std::nullopt;
}

int CApeListModel::FindRowByNumber(uint64_t number) const {
  // Numbers grow along the list.
  return RowOfNumber(rows_, number, [](const Row& r) { return r.number; });
}

// Pending rows are left out until Flush has announced them. A valid parent has no children, as the
// list is flat.
int CApeListModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(rows_.size()) + (eob_ ? 1 : 0);
}

int CApeListModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(columns_.size());
}

// Keeps two pages of snapshots, or the fixed minimum if that is larger. A negative page size
// counts as 0.
std::size_t CApeListModel::SnapshotLimit() const {
  const int page = pageRows_ ? pageRows_() : 0;
  return std::max<std::size_t>(kMinSnapshotRows, 2 * static_cast<std::size_t>(std::max(page, 0)));
}

// Snapshots cover the tail of the shown and pending rows together. With 1000 rows, 20 pending and
// 300 snapshots the first covered row is 720, so row 750 uses snapshot 30.
const CApeListModel::Snapshot* CApeListModel::SnapshotOf(int row) const {
  const std::size_t total = rows_.size() + pending_.size();
  const std::size_t first = total - snapshots_.size();
  if (row < 0 || static_cast<std::size_t>(row) < first || static_cast<std::size_t>(row) >= total) return nullptr;
  return &snapshots_[static_cast<std::size_t>(row) - first];
}

// Falls back to the ring and returns null when the slot no longer carries the row's serial. The
// result may point into scratch, which must outlive its use. The row must exist, as it is not
// checked here.
const CApeListModel::Snapshot* CApeListModel::ElementOf(int row, Snapshot& scratch) const {
  if (const Snapshot* s = SnapshotOf(row)) return s;
  const Row& r = rows_[static_cast<std::size_t>(row)];
  if (!ring_ || !ring_->ReadSlotIf(r.index, r.serial, copy_)) return nullptr;
  const S_APE_ELEMENT& e = copy_.element;
  scratch.element = e;
  scratch.element.Data = nullptr;
  const bool data = e.Type == APE_TYPE_PAC && !(e.wFlags & APE_FLAG_NO_DATA);
  scratch.bytes = static_cast<uint16_t>(data ? std::min<std::size_t>(e.Length, kApeShownDataBytes) : 0);
  std::copy_n(copy_.data.begin(), scratch.bytes, scratch.data.begin());
  return &scratch;
}

// Measures against the row above, so hidden elements in between are part of the difference. The
// text is empty for the first row, for the element at firstIndex and when the row above can no
// longer be read.
QString CApeListModel::TimediffText(int row, const S_APE_ELEMENT& e) const {
  const Row& r = rows_[static_cast<std::size_t>(row)];
  if (row == 0 || r.index == state_.firstIndex) return {};
  // A separate scratch is needed, because e may refer to the one in TextsOf.
  Snapshot scratch;
  const Snapshot* above = ElementOf(row - 1, scratch);
  if (!above) return {};
  const int64_t diff = static_cast<int64_t>(e.Time() - above->element.Time());
  return Q(FormatTimeDiff(false, diff));
}

// The reference is good only until the cache is next emptied, so callers use it at once. If the
// element is gone, an entry with just the number is cached.
const CApeListModel::Texts& CApeListModel::TextsOf(int row) const {
  if (cacheVersion_ != version_ || cache_.size() > kCacheRows) {
    cache_.clear();
    cacheVersion_ = version_;
  }
  auto it = cache_.find(row);
  if (it != cache_.end()) return it->second;
  Texts t;
  const Row& r = rows_[static_cast<std::size_t>(row)];
  t.cell[static_cast<int>(ApeColumn::Number)] = QString::number(r.number);
  Snapshot scratch;
  if (const Snapshot* s = ElementOf(row, scratch)) {
    const S_APE_ELEMENT& e = s->element;
    const std::span<const uint8_t> bytes(s->data.data(), s->bytes);
    const uint32_t mode = g_Parameters.NodeIdDisplayMode;
    // Only the alias mode needs the node map; the other modes pass an empty table.
    ApeRowTexts f = mode == kNodeIdAlias
                        ? g_NodeAlias.With([&](const NodeMapTable& a) { return FormatApeRow(e, bytes, mode, a); })
                        : FormatApeRow(e, bytes, mode, NodeMapTable{});
    t.cell[static_cast<int>(ApeColumn::Type)] = Q(f.type);
    t.cell[static_cast<int>(ApeColumn::Timestamp)] =
        Q(FormatTimeStamp(e.Time(), g_Parameters.ApeTimestampWithDate != 0));
    const QString diff = TimediffText(row, e);
    t.cell[static_cast<int>(ApeColumn::Timediff)] = diff;
    t.cell[static_cast<int>(ApeColumn::Status)] = Q(f.status);
    t.cell[static_cast<int>(ApeColumn::Sender)] = Q(f.sender);
    t.cell[static_cast<int>(ApeColumn::Receiver)] = Q(f.receiver);
    t.cell[static_cast<int>(ApeColumn::Length)] = Q(f.length);
    t.cell[static_cast<int>(ApeColumn::Data)] = Q(f.data);
    t.image = f.image;
  }
  return cache_.emplace(row, std::move(t)).first->second;
}

QVariant CApeListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.column() >= static_cast<int>(columns_.size())) return {};
  const ApeColumn col = columns_[static_cast<std::size_t>(index.column())];
  const int row = index.row();
  if (role == Qt::TextAlignmentRole) {
    return col == ApeColumn::Timediff ? QVariant(int(Qt::AlignRight | Qt::AlignVCenter))
                                      : QVariant(int(Qt::AlignLeft | Qt::AlignVCenter));
  }
  // Must come before the range check below, which would reject the marker's row.
  if (IsEndOfBufferRow(row)) {
    if (role == Qt::DisplayRole) {
      if (col == ApeColumn::Number) return QString::number(eob_->number);
      if (col == ApeColumn::Type) return Q(ResString(ape_ids::kEndOfBuffer));
      if (col == ApeColumn::Timestamp)
        return Q(FormatTimeStamp(eob_->time, g_Parameters.ApeTimestampWithDate != 0));
      return QString();
    }
    if (role == Qt::DecorationRole && col == ApeColumn::Number) return Icon(kApeImageEob);
    return {};
  }
  if (row < 0 || row >= static_cast<int>(rows_.size())) return {};
  // Other roles leave here, before any texts are built for them.
  if (role != Qt::DisplayRole && role != Qt::DecorationRole && role != Qt::AccessibleTextRole) return {};
  // A row without a snapshot whose slot was overwritten after its texts were
  // cached shows its number only.
  const Texts& t = TextsOf(row);
  const Row& r = rows_[static_cast<std::size_t>(row)];
  // Checked on every call rather than cached, since recording can overwrite the slot at any time
  // between two paints.
  const bool own = SnapshotOf(row) || (ring_ && ring_->SlotSerial(r.index) == r.serial);
  if (role == Qt::DecorationRole) {
    if (col != ApeColumn::Number || !own || t.image < 0) return {};
    return Icon(t.image);
  }
  if (!own && col != ApeColumn::Number) return QString();
  return t.cell[static_cast<int>(col)];
}

QVariant CApeListModel::headerData(int section, Qt::Orientation o, int role) const {
  if (o != Qt::Horizontal || section < 0 || section >= static_cast<int>(columns_.size())) return {};
  const ApeColumn c = columns_[static_cast<std::size_t>(section)];
  if (role == Qt::DisplayRole) return Q(ResString(HeaderId(c)));
  if (role == Qt::TextAlignmentRole)
    return int((c == ApeColumn::Timediff ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
  return {};
}

// Draws each icon on first use and keeps it for all models. It paints on a pixmap, so it belongs
// to the GUI thread.
QIcon CApeListModel::Icon(int image) {
  static std::array<QIcon, kApeImageCount> icons;
  if (image < 0 || image >= kApeImageCount) return {};
  QIcon& icon = icons[static_cast<std::size_t>(image)];
  if (!icon.isNull()) return icon;
  static const char* const kBase[] = {"ape_normal", "ape_repeated", "ape_itt_timeout", "ape_fbe_timeout",
                                      "ape_error", "ape_unknown", "ape_extin"};
  QPixmap pm(16, 16);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  if (image == kApeImageEob) {
    QIcon(QStringLiteral(":/monitor_icons/ape_eob.svg")).paint(&p, pm.rect());
  } else {
    // An image number is a base picture plus an optional trigger offset, and the remainder
    // recovers the base. This needs the post-trigger offset to be a multiple of the trigger
    // offset.
    const int base = image % kApeImageTriggerOffset;
    QIcon(QStringLiteral(":/monitor_icons/%1.svg").arg(QLatin1String(kBase[base]))).paint(&p, pm.rect());
    // Tested before the plain trigger, whose condition a post-trigger image would also meet.
    if (image >= kApeImagePostTriggerOffset)
      QIcon(QStringLiteral(":/monitor_icons/ape_post_trigger_mark.svg")).paint(&p, pm.rect());
    else if (image >= kApeImageTriggerOffset)
      QIcon(QStringLiteral(":/monitor_icons/ape_trigger_mark.svg")).paint(&p, pm.rect());
  }
  // Painting has to end before the pixmap is copied into the icon.
  p.end();
  icon = QIcon(pm);
  return icon;
}

}  // namespace vx::ui
