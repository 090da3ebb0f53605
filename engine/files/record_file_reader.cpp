#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "core/host.h"
#include "core/run_state.h"
#include "files/record_file.h"
#include "files/record_layout.h"
#include "network/status_indicators.h"
#include "platform/byte_order.h"


namespace vx {

namespace {

// The size from the descriptor: a stream seek to the end costs a seek and a
// read and throws away the stream's buffer. Record files are read through
// streams opened for reading only, so nothing buffered is left unwritten.
int64_t FileSize(std::FILE* file) {
  struct stat st{};
  if (!file || ::fstat(fileno(file), &st) != 0) return -1;
  return static_cast<int64_t>(st.st_size);
}

bool SeekTo(std::FILE* file, int64_t pos) { return pos >= 0 && fseeko(file, pos, SEEK_SET) == 0; }

bool ReadBytes(std::FILE* file, uint8_t* out, std::size_t n) { return std::fread(out, 1, n, file) == n; }

bool ReadWord(std::FILE* file, uint32_t& word) {
  uint8_t b[4];
  if (!ReadBytes(file, b, 4)) return false;
  word = read_u32le(b);
  return true;
}

bool ReadValue(std::FILE* file, uint16_t& value) {
  uint8_t b[2];
  if (!ReadBytes(file, b, 2)) return false;
  value = read_u16le(b);
  return true;
}

// Global statistics rows that the status indicators follow.
enum GlobalRow : int {
  kGlobalRowAckTimeout = 1,
  kGlobalRowAlertBurst = 2,
  kGlobalRowDataLost = 6,
  kGlobalRowFbe = 9,
  kGlobalRowFbeDidError = 10,
  kGlobalRowFbeTimeout = 12,
  kGlobalRowItt = 13,
  kGlobalRowIttDidError = 14,
  kGlobalRowNakTimeout = 18,
  kGlobalRowPacDirected = 22,
  kGlobalRowPacTimeout = 26,
  kGlobalRowRecon = 28,
  kGlobalRowFpgaError = 29,
  kGlobalRowUnknown = 30,
};

constexpr std::size_t kRecordNodeMapBytes = kRecordNodeMapWords * 4;

bool IsHeaderItem(uint8_t item) {
  switch (item) {
    case ITEM_VERSION: case ITEM_BUILD: case ITEM_FPGA_VERSION: case ITEM_DRIVER_VERSION:
    case ITEM_FPGA_ACCESS: case ITEM_SERIAL_HIGH: case ITEM_SERIAL_LOW: case ITEM_CAPTURE_FLAGS:
    case ITEM_TIMEOUT_BITRATE: case ITEM_COM_ACCESS: case ITEM_HW_VERSION: case ITEM_OS:
    case ITEM_PLUGIN_IF: case ITEM_NETWORK:
      return true;
    default:
      return false;
  }
}

uint8_t Code(uint32_t word) { return static_cast<uint8_t>(word); }
uint8_t Byte(uint32_t word, int i) { return static_cast<uint8_t>(word >> (8 * i)); }

// A setting item into the information.
void StoreItem(S_FILE_INFO& info, uint8_t item, uint16_t v) {
  switch (item) {
    case ITEM_VERSION:
      info.VersionMajor = static_cast<uint8_t>(v >> 8);
      info.VersionMinor = static_cast<uint8_t>(v);
      return;
    case ITEM_BUILD: info.Build = v; return;
    case ITEM_FPGA_VERSION: info.FpgaVersion = v; return;
    case ITEM_DRIVER_VERSION: info.DriverVersion = v; return;
    case ITEM_FPGA_ACCESS: info.FpgaAccess = v > 2 ? 0 : v; return;
    case ITEM_SERIAL_HIGH: info.Serial = (info.Serial & 0xFFFFu) | (static_cast<uint32_t>(v) << 16); return;
    case ITEM_SERIAL_LOW: info.Serial = (info.Serial & 0xFFFF0000u) | v; return;
    case ITEM_CAPTURE_FLAGS:
      info.IttAlwaysOn = v & 1;
      info.IttFirstNodeAlwaysOn = (v >> 1) & 1;
      info.PacDataOn = (v >> 2) & 1;
      info.CaptureFlagsPresent = 1;
      return;
    case ITEM_TIMEOUT_BITRATE: {
      // Bits 0..3 the bit-rate index (above 9: none), bits 4..7 the time-out index.
      const uint32_t rate = v & 0xF;
      info.BitRatePresent = rate <= 9 ? 1 : 0;
      info.BitRateIndex = rate <= 9 ? rate : 0;
      const uint32_t timeout = (v >> 4) & 0xF;
      info.ExtTimeoutIndex = timeout <= 4 ? timeout : 0;
      return;
    }
    case ITEM_COM_ACCESS: info.ComAccess = v > 2 ? 0 : v; return;
    case ITEM_HW_VERSION: info.HardwareVersion = v; return;
    case ITEM_OS: info.OsCode = v >= 17 ? 0 : v; return;
    case ITEM_PLUGIN_IF: info.PluginIfVersion = v; return;
    case ITEM_NETWORK: {
      const uint32_t type = v & 0xF;
      const uint32_t page = (v >> 4) & 0xF;
      info.NetworkType = type >= 2 ? 0 : type;
      info.PageSizeIndex = page >= 4 ? 0 : page;
      info.NetworkPresent = 1;
      return;
    }
    default:
      return;
  }
}

// The 768 node-map words; false when the file ends inside them or one of
// them is not a node-map word.
bool ReadNodeMapWords(std::FILE* file, NodeMapTable& map) {
  std::vector<uint8_t> words(kRecordNodeMapBytes);
  if (!ReadBytes(file, words.data(), words.size())) return false;
  NodeMapTable read{};
  for (std::size_t n = 0; n < 256; ++n) {
    NodeDescription& d = read[n];
    for (std::size_t k = 0; k < 3; ++k) {
      const uint8_t* w = &words[(n * 3 + k) * 4];
      if (w[0] != ELEM_EXTENDER_BOX) return false;
      d[3 * k] = static_cast<char>(w[1]);
      d[3 * k + 1] = static_cast<char>(w[3]);
      d[3 * k + 2] = static_cast<char>(w[2]);
    }
    d[kNodeDescriptionBytes] = 0;  // a description from a file is always terminated
  }
  map = read;
  return true;
}

bool ReadEndTime(std::FILE* file, int64_t size, uint64_t& endTime) {
  endTime = 0;
  if (size < 16 || !SeekTo(file, size - 16)) return false;
  for (int i = 0; i < 4; ++i) {
    uint8_t tag[2];
    if (!ReadBytes(file, tag, 2)) return false;
    if (tag[0] != ELEM_META || tag[1] < META_END_TIME_0 || tag[1] > META_END_TIME_3) return true;
    uint16_t v = 0;
    if (!ReadValue(file, v)) return false;
    endTime += static_cast<uint64_t>(v) << (16 * (META_END_TIME_3 - tag[1]));
    if (tag[1] == META_END_TIME_3) return true;
  }
  return true;
}

// Statistics entries after a block's start word: four data words each.
// Returns true when the last entry read named a row of the table.
bool ReadStatEntries(std::FILE* file, std::span<S_STAT_ENTRY> rows) {
  bool lastValid = false;
  for (;;) {
    uint32_t w[4];
    if (!ReadWord(file, w[0]) || Code(w[0]) != ELEM_BLOCK_DATA) break;
    bool whole = true;
    for (int i = 1; i < 4 && whole; ++i) whole = ReadWord(file, w[i]) && Code(w[i]) == ELEM_BLOCK_DATA;
    if (!whole) break;
    const uint8_t row = Byte(w[0], 1);
    lastValid = row < rows.size();
    if (!lastValid) continue;
    const uint8_t bytes[8] = {Byte(w[0], 2), Byte(w[0], 3), Byte(w[1], 1), Byte(w[1], 2),
                              Byte(w[1], 3), Byte(w[2], 1), Byte(w[2], 2), Byte(w[2], 3)};
    rows[row].Value = read_u64le(bytes);
    const uint8_t mark = Byte(w[3], 1);
    rows[row].Mark = mark < 5 ? mark : 0;
  }
  return lastValid;
}

void ClearRows(std::span<S_STAT_ENTRY> rows) {
  for (S_STAT_ENTRY& r : rows) {
    r.Value = 0;
    r.ResetTime = 0;
    r.Mark = 0;
  }
}

}  // namespace

bool ParseRecordFileHeader(std::FILE* file, S_FILE_INFO& info, NodeMapTable& nodeMap, int64_t* headerBytes,
                           RecordNodeMapExtent* extent) {
  info = S_FILE_INFO{};
  if (extent) *extent = RecordNodeMapExtent{};
  const int64_t size = FileSize(file);
  if (size < 0 || !SeekTo(file, 0)) return false;
  uint64_t time = 0;
  bool started = false;
  bool nodeMapRead = false;
  int64_t wordStart = 0;  // every header word is 4 bytes: the first that is not one ends it
  for (bool header = true; header;) {
    wordStart = ftello(file);
    uint8_t tag[2];
    if (wordStart < 0 || !ReadBytes(file, tag, 2)) return false;
    const uint8_t code = tag[0];
    const uint8_t item = tag[1];
    uint16_t v = 0;
    if (code == ELEM_FILE_SETTING) {
      if (!IsHeaderItem(item)) break;  // not a header item: the header has ended
      if (!ReadValue(file, v)) return false;
      StoreItem(info, item, v);
    } else if (code == ELEM_META && item <= META_START_TIME_3) {
      if (!ReadValue(file, v)) return false;
      if (item == META_START_TIME_0) {
        if (time != 0) break;
        time = static_cast<uint64_t>(v) << 48;
        started = true;
      } else if (started) {
        time += static_cast<uint64_t>(v) << (16 * (META_START_TIME_3 - item));
      }
    } else if (code == ELEM_META && (item == META_NODE_STATE || item == META_NODE_LIST_END || item == META_STOP)) {
      if (!ReadValue(file, v)) return false;
      header = false;
    } else if (code == ELEM_EXTENDER_BOX && !nodeMapRead) {
      if (fseeko(file, -2, SEEK_CUR) != 0) return false;
      const int64_t from = ftello(file);
      if (from < 0 || !ReadNodeMapWords(file, nodeMap)) return false;
      nodeMapRead = true;
      if (extent) *extent = {from, from + static_cast<int64_t>(kRecordNodeMapBytes)};
    } else {
      header = false;
    }
  }
  // Every record file's header gives its start time: a file without one
  // (other data, a file cut inside its first words) is no record file.
  if (!started) return false;
  if (headerBytes) *headerBytes = wordStart;
  info.StartTime = time;
  if (!ReadEndTime(file, size, info.EndTime)) return false;
  info.Valid = 1;
  return true;
}

bool ReadRecordFileHeader(std::FILE* file, S_FILE_INFO& info, RecordNodeMapExtent* extent) {
  NodeMapTable map = g_GlobalNodeMap.Get();
  if (!ParseRecordFileHeader(file, info, map, nullptr, extent)) return false;
  g_FileNodeMap.Set(map);
  g_TimeBase.store(info.StartTime);
  if (g_ConnectState.load() == RUN_IDLE) LoadRecordFileTrailer(file);
  return true;
}

namespace {

// Words at any position of the file, served from a window read with one
// pread and refilled only for a word outside it. The block search goes
// backwards over a trailer of a few kilobytes: two words per block, nearly
// all in the first window. The stream's own position is not used (a stream
// seek costs a system call each time).
class WordWindow {
 public:
  WordWindow(std::FILE* file, int64_t size) : fd_(file ? fileno(file) : -1), size_(size) {}

  bool Read(int64_t pos, uint32_t& word) {
    if (pos < 0 || pos + 4 > size_) return false;
    if (pos < start_ || pos + 4 > start_ + static_cast<int64_t>(bytes_.size())) {
      // The window ends with this word: the next words asked for lie before it.
      const int64_t end = pos + 4;
      start_ = std::max<int64_t>(0, end - static_cast<int64_t>(kWindowBytes));
      bytes_.resize(static_cast<std::size_t>(end - start_));
      if (!ReadAt(bytes_.data(), bytes_.size(), start_)) {
        bytes_.clear();
        return false;
      }
    }
    word = read_u32le(&bytes_[static_cast<std::size_t>(pos - start_)]);
    return true;
  }

 private:
  static constexpr std::size_t kWindowBytes = 64 * 1024;

  bool ReadAt(uint8_t* out, std::size_t n, int64_t pos) const {
    std::size_t done = 0;
    while (done < n) {
      const ssize_t r = ::pread(fd_, out + done, n - done, static_cast<off_t>(pos) + static_cast<off_t>(done));
      if (r < 0 && errno == EINTR) continue;
      if (r <= 0) return false;
      done += static_cast<std::size_t>(r);
    }
    return true;
  }

  int fd_;
  int64_t size_;
  int64_t start_ = 0;
  std::vector<uint8_t> bytes_;
};

// FindRecordFileBlock with the words read through window.
bool FindBlock(std::FILE* file, WordWindow& window, uint16_t tag, int64_t& position, uint32_t& startWord) {
  int64_t pos = position;
  uint32_t word = 0;
  if (!window.Read(pos, word)) return false;
  for (int examined = 0; examined < kMaxBlocksSearched; ++examined) {
    if (Code(word) != ELEM_BLOCK_END) return false;
    const int64_t words = word >> 8;
    const int64_t start = pos - 4 * words;
    if (start < 0) return false;  // the block would begin before the file start
    uint32_t first = 0;
    if (!window.Read(start, first)) return false;
    if ((first & 0xFFFF) == tag) {
      if (!SeekTo(file, start + 4)) return false;  // the block's data words follow
      position = start;
      startWord = first;
      return true;
    }
    pos = start - 4;  // the previous block's end word
    if (!window.Read(pos, word)) return false;
  }
  return false;
}

// The search's first end word: position 0 is the word in front of the end time.
int64_t SearchStart(int64_t position, int64_t size) { return position == 0 ? size - 20 : position; }

}  // namespace

bool FindRecordFileBlock(std::FILE* file, uint16_t tag, int64_t& position, uint32_t& startWord) {
  const int64_t size = FileSize(file);
  if (size < 0) return false;
  WordWindow window(file, size);
  int64_t pos = SearchStart(position, size);
  if (!FindBlock(file, window, tag, pos, startWord)) return false;
  position = pos;
  return true;
}

bool ReadGlobalStatBlock(std::FILE* file) {
  int64_t pos = 0;
  uint32_t start = 0;
  const auto refresh = [] {
    for (int pane = 1; pane <= 5; ++pane) Host().Notify(WindowNotice::Indicator, pane, pane <= 3 ? 1 : 0);
  };
  if (!FindRecordFileBlock(file, RecordBlockTag(BLOCK_GLOBAL_STATS), pos, start)) {
    g_bTimeoutSeen.store(0);
    g_bReconSeen.store(0);
    g_bDataOverflowSeen.store(0);
    g_bFpgaErrorSeen.store(0);
    refresh();
    return false;
  }
  ClearRows(g_StatGlobal);
  if (ReadStatEntries(file, g_StatGlobal)) {
    PostToMainDlg(WM_GLOBAL_STAT_UPDATE);
    const auto set = [](int row) { return g_StatGlobal[row].Value != 0; };
    const bool fbeIsError = g_Parameters.FbeTimeoutIsError != 0;
    g_bTimeoutSeen.store(set(kGlobalRowAckTimeout) || set(kGlobalRowNakTimeout) || set(kGlobalRowPacTimeout) ||
                         (set(kGlobalRowFbeTimeout) && fbeIsError));
    g_bReconSeen.store(set(kGlobalRowRecon));
    g_bDataOverflowSeen.store(set(kGlobalRowDataLost));
    g_bFpgaErrorSeen.store(set(kGlobalRowFpgaError));
    uint32_t status = 1;
    if (set(kGlobalRowItt) || set(kGlobalRowFbe) || set(kGlobalRowRecon) || set(kGlobalRowPacDirected)) status = 2;
    if (set(kGlobalRowAlertBurst)) status = 5;
    if (set(kGlobalRowUnknown)) status = 3;
    if (set(kGlobalRowFbeDidError) || set(kGlobalRowIttDidError)) status = 4;
    g_NetStatus.store(status);
    refresh();
  }
  return true;
}

bool ReadNodeStatBlocks(std::FILE* file) {
  const int64_t size = FileSize(file);
  if (size < 0) return false;
  WordWindow window(file, size);  // one window for all the searches
  bool found = false;
  int64_t pos = SearchStart(0, size);
  // Each block found moves the search in front of it, so the loop ends; the
  // count bounds it all the same.
  for (int blocks = 0; blocks < kMaxBlocksSearched; ++blocks) {
    uint32_t start = 0;
    if (!FindBlock(file, window, RecordBlockTag(BLOCK_NODE_STATS), pos, start)) break;
    found = true;
    const uint8_t node = Byte(start, 2);
    ClearRows(g_StatNode[node]);
    if (ReadStatEntries(file, g_StatNode[node])) PostToMainDlg(WM_NODE_STAT_UPDATE, node);
    pos -= 4;
    if (pos <= 0) break;  // no block ends in front of the file's first word
  }
  return found;
}

bool ReadReplayPointBlock(std::FILE* file) {
  FreeReplayPoints();
  int64_t pos = 0;
  uint32_t start = 0;
  if (!FindRecordFileBlock(file, RecordBlockTag(BLOCK_REPLAY_POINTS), pos, start)) return false;
  std::vector<S_REPLAY_POINT> points;
  uint8_t record[kReplayPointSize];
  std::size_t have = 0;
  uint32_t word = 0;
  while (points.size() < kMaxReplayPoints && ReadWord(file, word) && Code(word) == ELEM_BLOCK_DATA) {
    for (int i = 1; i < 4; ++i) record[have++] = Byte(word, i);
    if (have == kReplayPointSize) {
      points.push_back(ReadReplayPoint(record));
      have = 0;
    }
  }
  SetReplayPoints(std::move(points));
  return true;
}

bool ReadNodeInfoBlock(std::FILE* file) {
  int64_t pos = 0;
  uint32_t start = 0;
  if (!FindRecordFileBlock(file, RecordBlockTag(BLOCK_NODE_INFO), pos, start)) return false;
  NodeTable nodes = NodeStatesSnapshot();
  for (unsigned n = 1; n < 256; ++n) nodes[n].State = 0;
  uint32_t word = 0;
  for (unsigned n = 1; n < 256 && ReadWord(file, word) && Code(word) == ELEM_BLOCK_DATA; ++n)
    nodes[n].State = Byte(word, 1);
  PublishNodeStates(nodes);
  Host().Notify(WindowNotice::NetMapUpdateNodes, -1);
  return true;
}

void LoadRecordFileTrailer(std::FILE* file) {
  ReadReplayPointBlock(file);
  ReadGlobalStatBlock(file);
  ReadNodeStatBlocks(file);
  ReadNodeInfoBlock(file);
}

}  // namespace vx
