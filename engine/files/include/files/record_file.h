// The record file (".qar"): 4-byte little-endian words throughout.
//
//   header (786 words): setting items, start time, setting items, 768 node-map words
//   body:   node list, raw element words (segments in triggered recordings)
//   stop word (0xF1, 0x0A, 0, 0)
//   trailer blocks: node information (kind 4), per-node statistics (3),
//                   global statistics (1), replay points (2)
//   end time: meta words 4 to 7 (the last 16 bytes)
//
// Writers append at the file's current position and return false when a
// write fails. Readers never trust a position or an index read from the file:
// everything is bounds-checked against the file's size.
//
// Threads: the writers and the trailer readers run on the data fetch thread
// (during a run) or the GUI thread (while idle); g_FileInfo is published as a
// copy under a lock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <vector>

#include "core/element_stream.h"
#include "core/file_info.h"
#include "core/locked_value.h"
#include "core/parameters.h"
#include "core/replay_points.h"
#include "driver/adapter_identity.h"
#include "files/node_map.h"
#include "network/node_state.h"
#include "network/stat_entry.h"


namespace vx {

// Setting items of the header.
enum RecordItem : uint8_t {
  ITEM_VERSION = 0x00,
  ITEM_FPGA_VERSION = 0x01,
  ITEM_DRIVER_VERSION = 0x02,
  ITEM_BUILD = 0x03,
  ITEM_FPGA_ACCESS = 0x04,
  ITEM_HW_VERSION = 0x05,
  ITEM_OS = 0x06,
  ITEM_PLUGIN_IF = 0x07,
  ITEM_COM_ACCESS = 0x08,
  ITEM_NETWORK = 0x09,
  ITEM_CAPTURE_FLAGS = 0x10,
  ITEM_TIMEOUT_BITRATE = 0x11,
  ITEM_SERIAL_HIGH = 0x20,
  ITEM_SERIAL_LOW = 0x21,
};

// Trailer block kinds; a block's tag is its start word's low 16 bits.
enum RecordBlockKind : uint8_t {
  BLOCK_GLOBAL_STATS = 1,
  BLOCK_REPLAY_POINTS = 2,
  BLOCK_NODE_STATS = 3,
  BLOCK_NODE_INFO = 4,
};
constexpr uint16_t RecordBlockTag(RecordBlockKind kind) {
  return static_cast<uint16_t>(ELEM_BLOCK_START | (kind << 8));
}

inline constexpr uint16_t kRecordFormatVersion = 0x0502;
inline constexpr uint16_t kPluginInterfaceVersion = 1;
// Blocks examined by one search before it gives up.
inline constexpr int kMaxBlocksSearched = 1001;

// What the header carries: the adapter's identity, the capture settings,
// the start time and the node map.
struct RecordHeaderSource {
  uint16_t fpgaVersion = 0;
  uint16_t driverVersion = 0;
  uint32_t fpgaAccessMode = 0;
  uint32_t comAccessMode = 0;
  uint32_t hwSerial = 0;
  uint16_t hwVersion = 0;
  uint32_t osVersion = kLinuxOsCode;
  uint32_t ittAlwaysOn = 0;
  uint32_t ittFirstNodeAlwaysOn = 0;
  uint32_t pacDataOn = 0;
  uint32_t extTimeoutIndex = 0;
  uint32_t bitRateIndex = 0;
  uint32_t networkType = 0;
  uint32_t pageSizeIndex = 0;
  uint64_t startTime = 0;
  NodeMapTable nodeMap{};
};

// The adapter's identity, the capture settings of a parameter block, the
// given start time and node map.
RecordHeaderSource RecordHeaderFromSettings(const S_PARAMETERS& p, uint64_t startTime,
                                           const NodeMapTable& nodeMap, const AdapterIdentity& adapter);

// ---------------------------------------------------------------------------
// Words and blocks as bytes (pure; the file writers below append these).

// The 786 header words (3,144 bytes).
std::vector<uint8_t> BuildRecordFileHeader(const RecordHeaderSource& src);
// Node list: (0xF1, 8, node, State) for nodes 1..255, then (0xF1, 9, 0, 0).
std::vector<uint8_t> BuildNodeList(const NodeTable& nodes);
// A 64-bit time as four meta words starting at sub-code first (0 start, 4 end).
std::vector<uint8_t> BuildTimeWords(uint8_t firstSubCode, uint64_t ticks);
// Trailer blocks. A statistics block is empty (no bytes) when every row is 0.
std::vector<uint8_t> BuildNodeInfoBlock(const NodeTable& nodes);
std::vector<uint8_t> BuildStatBlock(RecordBlockKind kind, uint8_t node, std::span<const S_STAT_ENTRY> rows);
std::vector<uint8_t> BuildReplayPointBlock(std::span<const S_REPLAY_POINT> points);

// ---------------------------------------------------------------------------
// Writers: append at the current position; false when a write failed.

bool WriteRecordFileHeader(std::FILE* file, const RecordHeaderSource& src);
bool WriteNodeList(std::FILE* file, const NodeTable& nodes);
bool WriteStopWord(std::FILE* file);
inline bool WriteRecordFileEnd(std::FILE* file) { return WriteStopWord(file); }
bool WriteNodeInfoBlock(std::FILE* file, const NodeTable& nodes);
// Every node 0..255 with a non-zero row, from g_StatNode.
bool WriteNodeStatBlocks(std::FILE* file);
// From g_StatGlobal, when any row is non-zero.
bool WriteGlobalStatBlock(std::FILE* file);
bool WriteReplayPointBlock(std::FILE* file, std::span<const S_REPLAY_POINT> points);
bool WriteEndTime(std::FILE* file, uint64_t ticks);
// Stop word and the four trailer blocks, in order. Every step runs even when
// an earlier one failed; the result is false when any failed.
bool WriteTrailer(std::FILE* file, const NodeTable& nodes, std::span<const S_REPLAY_POINT> points);

// ---------------------------------------------------------------------------
// Readers.

// Where the header's node map lies in the file, bytes [from, to); both -1
// when the header has none.
struct RecordNodeMapExtent {
  int64_t from = -1;
  int64_t to = -1;
};

// Parses the header from the file start: fills info (StartTime and EndTime
// included, Valid set) and nodeMap (left as given when the header has none).
// A header holds at most one node map, 768 words that all carry the node-map
// code. False when the file ends inside the header, the node map or the end
// time, a word of the node map is not a node-map word, or the header gives
// no start time (the file is no record file). headerBytes, when given,
// receives the header's length: the position of the first word that is not
// part of it; extent, when given, the position of the node map read.
bool ParseRecordFileHeader(std::FILE* file, S_FILE_INFO& info, NodeMapTable& nodeMap,
                           int64_t* headerBytes = nullptr, RecordNodeMapExtent* extent = nullptr);

// The header reader: ParseRecordFileHeader with g_GlobalNodeMap as the
// default node map; publishes g_FileNodeMap and sets g_TimeBase to the start
// time. While the system is idle it also loads the trailer
// (LoadRecordFileTrailer). The caller publishes info into g_FileInfo.
bool ReadRecordFileHeader(std::FILE* file, S_FILE_INFO& info, RecordNodeMapExtent* extent = nullptr);

// Searches a trailer block backwards. position 0 starts at the word in
// front of the end time; otherwise at the end word at position. On success
// position is the block's start word, startWord holds it and the file is
// placed after it. A word that is not a block end, a block that would start
// before the file start, or 1,001 blocks without the tag: false.
bool FindRecordFileBlock(std::FILE* file, uint16_t tag, int64_t& position, uint32_t& startWord);

// Trailer readers (the file's statistics and node states replace the tables).
// Global statistics: also derives the status indicators; false when no block.
bool ReadGlobalStatBlock(std::FILE* file);
// Per-node statistics: true when at least one block was found.
bool ReadNodeStatBlocks(std::FILE* file);
// Replay points: the list is replaced by the file's (empty without a block).
bool ReadReplayPointBlock(std::FILE* file);
// Node information: nodes 1..255 of the published node table take the
// recorded states.
bool ReadNodeInfoBlock(std::FILE* file);
// All four, in the order replay points, global, per-node, node information.
void LoadRecordFileTrailer(std::FILE* file);

// ---------------------------------------------------------------------------
// Reorganize: copies the replayed file's header as the header reader reads
// it and its body (every whole word up to the first end-time or stop word of
// the body) to path + "_", appends a fresh trailer and end time, and renames
// the copy over the replayed file. On any failure the copy is removed and
// the replayed file stays as it was; a file whose header cannot be read
// counts as one that cannot be opened.
struct ReorganizeResult {
  bool opened = false;  // both files could be opened
  bool done = false;
};
ReorganizeResult ReorganizeRecordFile(const std::string& path, const NodeTable& nodes,
                                      std::span<const S_REPLAY_POINT> points, uint64_t endTime);

}  // namespace vx
