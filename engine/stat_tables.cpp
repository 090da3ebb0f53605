// The statistics rows: names, levels and formats.
#include "stat_entry.h"

namespace {
// Defines the statistics rows for the whole network and for each of 256 nodes, all counters
// starting at zero. A row is filled by position: name, eight zeros, level, two zeros and a format
// number, so the order must match the fields of S_STAT_ENTRY. The global table is used directly,
// while the node rows are written once as a template and copied into every node's table during
// static initialisation. The levels are separate bits, so several can be joined in one mask, for
// example L0 | L2 = 0x5; each row here carries exactly one.
constexpr uint32_t L0 = 0x1, L1 = 0x2, L2 = 0x4, L3 = 0x8;
}

// clang-format off
S_STAT_ENTRY g_StatGlobal[kGlobalStatRows] = {
  {"ACK", 0,0,0,0,0,0,0,0, L1, 0, 0, 1},
  {"ACK-TIMEOUT", 0,0,0,0,0,0,0,0, L0, 0, 0, 1},
  {"ALERTBURST-ERROR", 0,0,0,0,0,0,0,0, L0, 0, 0, 1},
  {"AUTO_DISABLE", 0,0,0,0,0,0,0,0, L3, 0, 0, 1},
  {"AUTO_ENABLE", 0,0,0,0,0,0,0,0, L3, 0, 0, 1},
  {"CRC-ERROR", 0,0,0,0,0,0,0,0, L0, 0, 0, 1},
  {"DATALOST", 0,0,0,0,0,0,0,0, L3, 0, 0, 1},
  {"EXTIN-CHANGE (OPTO)", 0,0,0,0,0,0,0,0, L2, 0, 0, 1},
  {"EXTIN-CHANGE (TTL)", 0,0,0,0,0,0,0,0, L2, 0, 0, 1},
  {"FBE", 0,0,0,0,0,0,0,0, L1, 0, 0, 1},
  {"FBE-DID-ERROR", 0,0,0,0,0,0,0,0, L0, 0, 0, 1},
  {"FBE-SEQ-ERROR", 0,0,0,0,0,0,0,0, L0, 0, 0, 1},
  {"FBE-TIMEOUT", 0,0,0,0,0,0,0,0, L0, 0, 0, 1},
  {"ITT", 0,0,0,0,0,0,0,0, L1, 0, 0, 1},
  {"ITT-DID-ERROR", 0,0,0,0,0,0,0,0, L0, 0, 0, 1},
  {"ITT_FIRST_NODE", 0,0,0,0,0,0,0,0, L2, 0, 0, 1},
  {"ITT-TIMEOUT", 0,0,0,0,0,0,0,0, L1, 0, 0, 1},
  {"NAK", 0,0,0,0,0,0,0,0, L1, 0, 0, 1},
  {"NAK-TIMEOUT", 0,0,0,0,0,0,0,0, L0, 0, 0, 1},
  {"NODE_INTO_NET", 0,0,0,0,0,0,0,0, L0, 0, 0, 1},
  {"NO ACTIVITY", 0,0,0,0,0,0,0,0, L3, 0, 0, 1},
  {"NODE_OUT_OF_NET", 0,0,0,0,0,0,0,0, L0, 0, 0, 1},
  {"PAC (DIRECTED)", 0,0,0,0,0,0,0,0, L1, 0, 0, 1},
  {"PAC (LONG)", 0,0,0,0,0,0,0,0, L1, 0, 0, 1},
  {"PAC (SHORT)", 0,0,0,0,0,0,0,0, L1, 0, 0, 1},
  {"PAC (BROADCAST)", 0,0,0,0,0,0,0,0, L1, 0, 0, 1},
  {"PAC-TIMEOUT", 0,0,0,0,0,0,0,0, L0, 0, 0, 1},
  {"PAC-INCOMPLETE", 0,0,0,0,0,0,0,0, L0, 0, 0, 1},
  {"RECON", 0,0,0,0,0,0,0,0, L0, 0, 0, 1},
  {"FPGA-ERROR", 0,0,0,0,0,0,0,0, L3, 0, 0, 1},
  {"UNKNOWN ELEMENT", 0,0,0,0,0,0,0,0, L0, 0, 0, 1},
  {"UNKNOWN ELEMENT TIMEOUT", 0,0,0,0,0,0,0,0, L0, 0, 0, 1},
  {"TRAFFIC DIRECTED [Bytes]", 0,0,0,0,0,0,0,0, L1, 0, 0, 3},
  {"TRAFFIC BROADCAST [Bytes]", 0,0,0,0,0,0,0,0, L1, 0, 0, 3},
  {"THROUGHPUT DIRECTED ACTUAL [Bytes/sec]", 0,0,0,0,0,0,0,0, L1, 0, 0, 3},
  {"THROUGHPUT DIRECTED AVG [Bytes/sec]", 0,0,0,0,0,0,0,0, L1, 0, 0, 3},
  {"THROUGHPUT DIRECTED MAX [Bytes/sec]", 0,0,0,0,0,0,0,0, L1, 0, 0, 3},
  {"THROUGHPUT BROADCAST ACTUAL [Bytes/sec]", 0,0,0,0,0,0,0,0, L1, 0, 0, 3},
  {"THROUGHPUT BROADCAST AVG [Bytes/sec]", 0,0,0,0,0,0,0,0, L1, 0, 0, 3},
  {"THROUGHPUT BROADCAST MAX [Bytes/sec]", 0,0,0,0,0,0,0,0, L1, 0, 0, 3},
  {"ITT ROUNDTRIP TIME", 0,0,0,0,0,0,0,0, L2, 0, 0, 2},
  {"ROUNDTRIP TIME (MAX)", 0,0,0,0,0,0,0,0, L2, 0, 0, 2},
  {"TRANSMISSION ABORT", 0,0,0,0,0,0,0,0, L0, 0, 0, 1},
};

// Row order matters, because the copy keeps the index: row 13 here, "LOAD ACTUAL [%]", becomes
// g_StatNode[n][13] for every node n. Inserting a row shifts all later ones. More rows than
// kNodeStatRows do not compile, but fewer do, and the rows left over at the end then have no name
// and no level. The format number follows the unit in the name: 3 for the byte and
// bytes-per-second rows, 4 for the percentage rows, 1 for the rest. Broadcast rows exist only for
// TX.
S_STAT_ENTRY g_StatNodeTemplate[kNodeStatRows] = {
  {"ACK (RX)", 0,0,0,0,0,0,0,0, L1, 0, 0, 1},
  {"ACK (TX)", 0,0,0,0,0,0,0,0, L1, 0, 0, 1},
  {"ACK-TIMEOUT (RX)", 0,0,0,0,0,0,0,0, L0, 0, 0, 1},
  {"ACK-TIMEOUT (TX)", 0,0,0,0,0,0,0,0, L0, 0, 0, 1},
  {"CRC-ERROR (RX)", 0,0,0,0,0,0,0,0, L0, 0, 0, 1},
  {"CRC-ERROR (TX)", 0,0,0,0,0,0,0,0, L0, 0, 0, 1},
  {"FBE (RX)", 0,0,0,0,0,0,0,0, L1, 0, 0, 1},
  {"FBE (TX)", 0,0,0,0,0,0,0,0, L1, 0, 0, 1},
  {"FBE-SEQ-ERROR", 0,0,0,0,0,0,0,0, L0, 0, 0, 1},
  {"FBE-TIMEOUT (RX)", 0,0,0,0,0,0,0,0, L0, 0, 0, 1},
  {"FBE-TIMEOUT (TX)", 0,0,0,0,0,0,0,0, L0, 0, 0, 1},
  {"ITT (RX)", 0,0,0,0,0,0,0,0, L1, 0, 0, 1},
  {"ITT-TIMEOUT (RX)", 0,0,0,0,0,0,0,0, L1, 0, 0, 1},
  {"LOAD ACTUAL [%]", 0,0,0,0,0,0,0,0, L2, 0, 0, 4},
  {"LOAD AVG [%]", 0,0,0,0,0,0,0,0, L2, 0, 0, 4},
  {"LOAD PEAK [%]", 0,0,0,0,0,0,0,0, L2, 0, 0, 4},
  {"NAK (RX)", 0,0,0,0,0,0,0,0, L1, 0, 0, 1},
  {"NAK (TX)", 0,0,0,0,0,0,0,0, L1, 0, 0, 1},
  {"NAK-TIMEOUT (RX)", 0,0,0,0,0,0,0,0, L0, 0, 0, 1},
  {"NAK-TIMEOUT (TX)", 0,0,0,0,0,0,0,0, L0, 0, 0, 1},
  {"NODE_INTO_NET", 0,0,0,0,0,0,0,0, L0, 0, 0, 1},
  {"NODE_OUT_OF_NET", 0,0,0,0,0,0,0,0, L0, 0, 0, 1},
  {"PAC DIRECTED (RX)", 0,0,0,0,0,0,0,0, L1, 0, 0, 1},
  {"PAC DIRECTED (TX)", 0,0,0,0,0,0,0,0, L1, 0, 0, 1},
  {"PAC (LONG) (RX)", 0,0,0,0,0,0,0,0, L1, 0, 0, 1},
  {"PAC (LONG) (TX)", 0,0,0,0,0,0,0,0, L1, 0, 0, 1},
  {"PAC (SHORT) (RX)", 0,0,0,0,0,0,0,0, L1, 0, 0, 1},
  {"PAC (SHORT) (TX)", 0,0,0,0,0,0,0,0, L1, 0, 0, 1},
  {"PAC BROADCAST (TX)", 0,0,0,0,0,0,0,0, L1, 0, 0, 1},
  {"PAC-TIMEOUT (RX)", 0,0,0,0,0,0,0,0, L0, 0, 0, 1},
  {"PAC-TIMEOUT (TX)", 0,0,0,0,0,0,0,0, L0, 0, 0, 1},
  {"PAC-INCOMPLETE (RX)", 0,0,0,0,0,0,0,0, L0, 0, 0, 1},
  {"PAC-INCOMPLETE (TX)", 0,0,0,0,0,0,0,0, L0, 0, 0, 1},
  {"TRAFFIC DIRECTED (RX) [Bytes]", 0,0,0,0,0,0,0,0, L1, 0, 0, 3},
  {"TRAFFIC DIRECTED (TX) [Bytes]", 0,0,0,0,0,0,0,0, L1, 0, 0, 3},
  {"TRAFFIC BROADCAST (TX) [Bytes]", 0,0,0,0,0,0,0,0, L1, 0, 0, 3},
  {"THROUGHPUT DIRECTED ACTUAL (RX) [Bytes/sec]", 0,0,0,0,0,0,0,0, L1, 0, 0, 3},
  {"THROUGHPUT DIRECTED AVG (RX) [Bytes/sec]", 0,0,0,0,0,0,0,0, L1, 0, 0, 3},
  {"THROUGHPUT DIRECTED MAX (RX) [Bytes/sec]", 0,0,0,0,0,0,0,0, L1, 0, 0, 3},
  {"THROUGHPUT DIRECTED ACTUAL (TX) [Bytes/sec]", 0,0,0,0,0,0,0,0, L1, 0, 0, 3},
  {"THROUGHPUT DIRECTED AVG (TX) [Bytes/sec]", 0,0,0,0,0,0,0,0, L1, 0, 0, 3},
  {"THROUGHPUT DIRECTED MAX (TX) [Bytes/sec]", 0,0,0,0,0,0,0,0, L1, 0, 0, 3},
  {"THROUGHPUT BROADCAST ACTUAL (TX) [Bytes/sec]", 0,0,0,0,0,0,0,0, L1, 0, 0, 3},
  {"THROUGHPUT BROADCAST AVG (TX) [Bytes/sec]", 0,0,0,0,0,0,0,0, L1, 0, 0, 3},
  {"THROUGHPUT BROADCAST MAX (TX) [Bytes/sec]", 0,0,0,0,0,0,0,0, L1, 0, 0, 3},
  {"TRANSMISSION ABORT (RX)", 0,0,0,0,0,0,0,0, L0, 0, 0, 1},
  {"TRANSMISSION ABORT (TX)", 0,0,0,0,0,0,0,0, L0, 0, 0, 1},
};
// clang-format on

namespace {
// Each node's table starts as a copy of the template.
struct NodeTablesInit {
  // Runs as a side effect of constructing g_nodeTablesInit, before main starts in the usual case.
  // It can name g_StatNode although the definition stands further down, because stat_entry.h
  // declares it.
  NodeTablesInit() {
    // Visits all 256 node tables and assigns whole entries, so name, level, format and zeroed
    // counters arrive together. The copy is made once; a later change to the template does not
    // reach the nodes.
    for (auto& node : g_StatNode)
      for (int r = 0; r < kNodeStatRows; ++r) node[r] = g_StatNodeTemplate[r];
  }
};
}  // namespace

// Has no initialiser of its own, since writing the rows out for each node would repeat the
// template 256 times. Until the copy has run, the entries do not hold the template's names and
// levels.
S_STAT_ENTRY g_StatNode[256][kNodeStatRows];
// Must stay below both node tables: objects in one source file are initialised in the order of
// their definitions, so template and target are ready when the constructor copies. Between source
// files that order is not fixed, so a static initialiser elsewhere cannot rely on the node tables
// being filled. Nothing reads this object; it exists only for its constructor.
static NodeTablesInit g_nodeTablesInit;
