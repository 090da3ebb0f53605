/*
 * Turns a recording's settings, times, node states, statistics and replay points into the
 * four-byte words of a record file and appends them to a stdio stream. The Build functions only
 * fill byte vectors, which the Write functions hand to Append, so the layout can be had without a
 * file. A block is a start word, data words of three payload bytes each, and an end word from
 * CloseBlock that holds the word count. WriteTrailer puts the closing parts in order after the
 * body, and the end time is written separately, after it.
 */
#include "files/record_file.h"

#include <algorithm>

namespace vx {

namespace {

void PutWord(std::vector<uint8_t>& out, uint8_t code, uint8_t b1, uint8_t b2, uint8_t b3) {
  out.insert(out.end(), {code, b1, b2, b3});
}
// The value goes low byte first: 0x1234 is stored as code, item, 0x34, 0x12.
void PutItem(std::vector<uint8_t>& out, uint8_t code, uint8_t item, uint16_t value) {
  PutWord(out, code, item, static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8));
}

bool Append(std::FILE* file, const std::vector<uint8_t>& bytes) {
  // A missing stream fails even when there is nothing to write; with a stream, an empty vector
  // counts as success.
  if (!file) return false;
  if (bytes.empty()) return true;
  return std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
}

// Appends the end word of a block that starts at start.
void CloseBlock(std::vector<uint8_t>& out, std::size_t start) {
  // Counted before the end word is added, so the start word is included and the end word is not.
  // The node info block has 1 + 255 = 256 words, stored in the end word's three payload bytes as
  // 0, 1, 0.
  const uint32_t words = static_cast<uint32_t>((out.size() - start) / 4);
  const uint32_t end = (words << 8) | ELEM_BLOCK_END;
  PutWord(out, ELEM_BLOCK_END, static_cast<uint8_t>(end >> 8), static_cast<uint8_t>(end >> 16),
          static_cast<uint8_t>(end >> 24));
}

bool AnyRowSet(std::span<const S_STAT_ENTRY> rows) {
  return std::any_of(rows.begin(), rows.end(), [](const S_STAT_ENTRY& r) { return r.Value != 0; });
}

}  // namespace

RecordHeaderSource RecordHeaderFromSettings(const S_PARAMETERS& p, uint64_t startTime,
                                           const NodeMapTable& nodeMap, const AdapterIdentity& adapter) {
  RecordHeaderSource s;
  s.fpgaVersion = adapter.fpgaVersion;
  s.driverVersion = adapter.driverVersion;
  s.fpgaAccessMode = adapter.fpgaAccessMode;
  s.comAccessMode = adapter.comAccessMode;
  s.hwSerial = adapter.hwSerial;
  s.hwVersion = adapter.hwVersion;
  s.osVersion = adapter.osVersion;
  s.ittAlwaysOn = p.IttAlwaysOn;
  s.ittFirstNodeAlwaysOn = p.IttFirstNodeAlwaysOn;
  s.pacDataOn = p.PacDataOn;
  s.extTimeoutIndex = p.ExtTimeoutIndex;
  s.bitRateIndex = p.BitRateIndex;
  s.networkType = p.NetworkType;
  s.pageSizeIndex = p.PageSizeIndex;
  s.startTime = startTime;
  s.nodeMap = nodeMap;
  return s;
}

// Splits the 64-bit time into four items with consecutive sub codes, highest 16 bits first, though
// each item holds its own value low byte first.
std::vector<uint8_t> BuildTimeWords(uint8_t firstSubCode, uint64_t ticks) {
  std::vector<uint8_t> out;
  for (int i = 0; i < 4; ++i)
    PutItem(out, ELEM_META, static_cast<uint8_t>(firstSubCode + i), static_cast<uint16_t>(ticks >> (48 - 16 * i)));
  return out;
}

std::vector<uint8_t> BuildRecordFileHeader(const RecordHeaderSource& s) {
  std::vector<uint8_t> out;
  // 14 items and 4 time words make 18, and the node map's 768 words bring the header to 786. An
  // added or dropped item would move the node map away from kRecordNodeMapOffset.
  out.reserve(786 * 4);
  // An item keeps only the low 16 bits of its value, which is why the serial number is split over
  // two items.
  const auto item = [&](uint8_t it, uint32_t value) { PutItem(out, ELEM_FILE_SETTING, it, static_cast<uint16_t>(value)); };
  item(ITEM_VERSION, kRecordFormatVersion);
  item(ITEM_BUILD, 0);
  item(ITEM_FPGA_VERSION, s.fpgaVersion);
  item(ITEM_DRIVER_VERSION, s.driverVersion);
  item(ITEM_FPGA_ACCESS, s.fpgaAccessMode & 0xFF);
  item(ITEM_SERIAL_HIGH, s.hwSerial >> 16);
  item(ITEM_SERIAL_LOW, s.hwSerial & 0xFFFF);
  const auto start = BuildTimeWords(META_START_TIME_0, s.startTime);
  out.insert(out.end(), start.begin(), start.end());
  item(ITEM_CAPTURE_FLAGS, (s.ittAlwaysOn ? 1u : 0u) | (s.ittFirstNodeAlwaysOn ? 2u : 0u) | (s.pacDataOn ? 4u : 0u));
  // Two indexes share one value: timeout 3 and bit rate 2 give 50. The bit rate index must stay
  // below 16 or it runs into the timeout.
  item(ITEM_TIMEOUT_BITRATE, s.extTimeoutIndex * 16 + s.bitRateIndex);
  item(ITEM_COM_ACCESS, s.comAccessMode & 0xFF);
  item(ITEM_HW_VERSION, s.hwVersion);
  item(ITEM_OS, s.osVersion);
  item(ITEM_PLUGIN_IF, kPluginInterfaceVersion);
  item(ITEM_NETWORK, s.pageSizeIndex * 16 + s.networkType);
  for (const NodeDescription& d : s.nodeMap) {
    // Nine bytes a0..a8 (zero-padded) as (a0, a2, a1), (a3, a5, a4), (a6, a8, a7).
    for (int k = 0; k < 3; ++k) {
      const auto a = [&](int i) { return static_cast<uint8_t>(d[3 * k + i]); };
      PutWord(out, ELEM_EXTENDER_BOX, a(0), a(2), a(1));
    }
  }
  return out;
}

std::vector<uint8_t> BuildNodeList(const NodeTable& nodes) {
  std::vector<uint8_t> out;
  out.reserve(256 * 4);
  // Node 0 gets no word; nodes 1 to 255 and the end word make 256.
  for (unsigned n = 1; n < 256; ++n)
    PutWord(out, ELEM_META, META_NODE_STATE, static_cast<uint8_t>(n), static_cast<uint8_t>(nodes[n].State));
  PutWord(out, ELEM_META, META_NODE_LIST_END, 0, 0);
  return out;
}

std::vector<uint8_t> BuildNodeInfoBlock(const NodeTable& nodes) {
  std::vector<uint8_t> out;
  PutWord(out, ELEM_BLOCK_START, BLOCK_NODE_INFO, 0, 0);
  // The data words carry no node number, so a word's place in the block gives its node and none
  // may be skipped.
  for (unsigned n = 1; n < 256; ++n) {
    const uint32_t last = nodes[n].LastState;
    PutWord(out, ELEM_BLOCK_DATA, static_cast<uint8_t>(last), static_cast<uint8_t>(last >> 8), 0);
  }
  CloseBlock(out, 0);
  return out;
}

std::vector<uint8_t> BuildStatBlock(RecordBlockKind kind, uint8_t node, std::span<const S_STAT_ENTRY> rows) {
  std::vector<uint8_t> out;
  // With every row zero the result is empty, and Append then writes nothing and reports success.
  if (!AnyRowSet(rows)) return out;
  PutWord(out, ELEM_BLOCK_START, kind, kind == BLOCK_NODE_STATS ? node : 0, 0);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const uint64_t v = rows[i].Value;
    // Zero rows are left out, so each stored row starts with its index. Row 5 with value 300
    // begins 5, 44, 1 after the code, and its four words hold the index, eight value bytes and the
    // mark's low 24 bits.
    if (v == 0) continue;
    const auto b = [&](int k) { return static_cast<uint8_t>(v >> (8 * k)); };
    const uint32_t mark = rows[i].Mark;
    PutWord(out, ELEM_BLOCK_DATA, static_cast<uint8_t>(i), b(0), b(1));
    PutWord(out, ELEM_BLOCK_DATA, b(2), b(3), b(4));
    PutWord(out, ELEM_BLOCK_DATA, b(5), b(6), b(7));
    PutWord(out, ELEM_BLOCK_DATA, static_cast<uint8_t>(mark), static_cast<uint8_t>(mark >> 8),
            static_cast<uint8_t>(mark >> 16));
  }
  CloseBlock(out, 0);
  return out;
}

std::vector<uint8_t> BuildReplayPointBlock(std::span<const S_REPLAY_POINT> points) {
  std::vector<uint8_t> out;
  out.reserve(8 + points.size() * 64);
  PutWord(out, ELEM_BLOCK_START, BLOCK_REPLAY_POINTS, 0, 0);
  uint8_t record[kReplayPointSize];
  for (const S_REPLAY_POINT& p : points) {
    WriteReplayPoint(p, record);
    // Three record bytes fit in a word, so kReplayPointSize has to be a multiple of three or the
    // last step would read past the record.
    for (std::size_t i = 0; i < kReplayPointSize; i += 3)
      PutWord(out, ELEM_BLOCK_DATA, record[i], record[i + 1], record[i + 2]);
  }
  CloseBlock(out, 0);
  return out;
}

bool WriteRecordFileHeader(std::FILE* file, const RecordHeaderSource& src) {
  return Append(file, BuildRecordFileHeader(src));
}

bool WriteNodeList(std::FILE* file, const NodeTable& nodes) { return Append(file, BuildNodeList(nodes)); }

bool WriteStopWord(std::FILE* file) {
  std::vector<uint8_t> out;
  PutWord(out, ELEM_META, META_STOP, 0, 0);
  return Append(file, out);
}

bool WriteNodeInfoBlock(std::FILE* file, const NodeTable& nodes) { return Append(file, BuildNodeInfoBlock(nodes)); }

bool WriteNodeStatBlocks(std::FILE* file) {
  bool ok = true;
  for (unsigned n = 0; n < 256; ++n)
    ok = Append(file, BuildStatBlock(BLOCK_NODE_STATS, static_cast<uint8_t>(n), g_StatNode[n])) && ok;
  return ok;
}

bool WriteGlobalStatBlock(std::FILE* file) {
  return Append(file, BuildStatBlock(BLOCK_GLOBAL_STATS, 0, g_StatGlobal));
}

bool WriteReplayPointBlock(std::FILE* file, std::span<const S_REPLAY_POINT> points) {
  return Append(file, BuildReplayPointBlock(points));
}

bool WriteEndTime(std::FILE* file, uint64_t ticks) { return Append(file, BuildTimeWords(META_END_TIME_0, ticks)); }

// The stop word must come first: ReorganizeRecordFile copies the body up to it and so drops the
// old trailer. Each part is attempted even after an earlier one failed, because the write stands
// left of && ok.
bool WriteTrailer(std::FILE* file, const NodeTable& nodes, std::span<const S_REPLAY_POINT> points) {
  bool ok = WriteStopWord(file);
  ok = WriteNodeInfoBlock(file, nodes) && ok;
  ok = WriteNodeStatBlocks(file) && ok;
  ok = WriteGlobalStatBlock(file) && ok;
  ok = WriteReplayPointBlock(file, points) && ok;
  return ok;
}

}  // namespace vx
