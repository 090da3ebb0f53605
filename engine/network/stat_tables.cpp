// The statistics rows: names, levels and formats.
#include "network/stat_entry.h"

namespace {

// Levels and formats of a row.
constexpr uint32_t L0 = 0x1, L1 = 0x2, L2 = 0x4, L3 = 0x8;
// A kLoad value of 12500 therefore stands for 12.5 per cent.
constexpr uint32_t kCount = 1, kTicks = 2, kBytes = 3, kLoad = 4;  // kLoad: thousandths of a per cent

// A row as it starts: its name, level and format, every counter 0.
template <std::size_t N>
constexpr S_STAT_ENTRY Row(const char (&name)[N], uint32_t levels, uint32_t format) {
  // N includes the terminating zero of the literal, so a name that passes this check also has its
  // terminator inside Name. The lookups depend on that, because they read Name as a C string. A
  // longer name stops the build instead of being cut.
  static_assert(N <= sizeof(S_STAT_ENTRY::Name), "row name too long");
  // The braces zero the whole entry, so the counters, the times, the mark and the rest of Name
  // behind the text start at 0.
  S_STAT_ENTRY row{};
  // A plain loop keeps the function usable in constant expressions; it copies the terminating zero
  // too.
  for (std::size_t i = 0; i < N; ++i) row.Name[i] = name[i];
  row.Levels = levels;
  row.Format = format;
  return row;
}

}  // namespace

// clang-format off
S_STAT_ENTRY g_StatGlobal[kGlobalStatRows] = {
  Row("ACK", L1, kCount),
  Row("ACK-TIMEOUT", L0, kCount),
  Row("ALERTBURST-ERROR", L0, kCount),
  Row("AUTO_DISABLE", L3, kCount),
  Row("AUTO_ENABLE", L3, kCount),
  Row("CRC-ERROR", L0, kCount),
  Row("DATALOST", L3, kCount),
  Row("EXTIN-CHANGE (OPTO)", L2, kCount),
  Row("EXTIN-CHANGE (TTL)", L2, kCount),
  Row("FBE", L1, kCount),
  Row("FBE-DID-ERROR", L0, kCount),
  Row("FBE-SEQ-ERROR", L0, kCount),
  Row("FBE-TIMEOUT", L0, kCount),
  Row("ITT", L1, kCount),
  Row("ITT-DID-ERROR", L0, kCount),
  Row("ITT_FIRST_NODE", L2, kCount),
  Row("ITT-TIMEOUT", L1, kCount),
  Row("NAK", L1, kCount),
  Row("NAK-TIMEOUT", L0, kCount),
  Row("NODE_INTO_NET", L0, kCount),
  Row("NO ACTIVITY", L3, kCount),
  Row("NODE_OUT_OF_NET", L0, kCount),
  Row("PAC (DIRECTED)", L1, kCount),
  Row("PAC (LONG)", L1, kCount),
  Row("PAC (SHORT)", L1, kCount),
  Row("PAC (BROADCAST)", L1, kCount),
  Row("PAC-TIMEOUT", L0, kCount),
  Row("PAC-INCOMPLETE", L0, kCount),
  Row("RECON", L0, kCount),
  Row("FPGA-ERROR", L3, kCount),
  Row("UNKNOWN ELEMENT", L0, kCount),
  Row("UNKNOWN ELEMENT TIMEOUT", L0, kCount),
  Row("TRAFFIC DIRECTED [Bytes]", L1, kBytes),
  Row("TRAFFIC BROADCAST [Bytes]", L1, kBytes),
  Row("THROUGHPUT DIRECTED ACTUAL [Bytes/sec]", L1, kBytes),
  Row("THROUGHPUT DIRECTED AVG [Bytes/sec]", L1, kBytes),
  Row("THROUGHPUT DIRECTED MAX [Bytes/sec]", L1, kBytes),
  Row("THROUGHPUT BROADCAST ACTUAL [Bytes/sec]", L1, kBytes),
  Row("THROUGHPUT BROADCAST AVG [Bytes/sec]", L1, kBytes),
  Row("THROUGHPUT BROADCAST MAX [Bytes/sec]", L1, kBytes),
  Row("ITT ROUNDTRIP TIME", L2, kTicks),
  Row("ROUNDTRIP TIME (MAX)", L2, kTicks),
  Row("TRANSMISSION ABORT", L0, kCount),
};

// Names, levels and formats shared by all nodes; FindNodeStatItem searches the names here. The
// rest of the engine addresses rows by their NS_ index, so the order of these lines must agree
// with those indexes. One row too many does not compile, but a missing one goes unnoticed: the
// last entry is then all zero, with an empty name, and every row behind the gap sits one index too
// low.
S_STAT_ENTRY g_StatNodeTemplate[kNodeStatRows] = {
  Row("ACK (RX)", L1, kCount),
  Row("ACK (TX)", L1, kCount),
  Row("ACK-TIMEOUT (RX)", L0, kCount),
  Row("ACK-TIMEOUT (TX)", L0, kCount),
  Row("CRC-ERROR (RX)", L0, kCount),
  Row("CRC-ERROR (TX)", L0, kCount),
  Row("FBE (RX)", L1, kCount),
  Row("FBE (TX)", L1, kCount),
  Row("FBE-SEQ-ERROR", L0, kCount),
  Row("FBE-TIMEOUT (RX)", L0, kCount),
  Row("FBE-TIMEOUT (TX)", L0, kCount),
  Row("ITT (RX)", L1, kCount),
  Row("ITT-TIMEOUT (RX)", L1, kCount),
  Row("LOAD ACTUAL [%]", L2, kLoad),
  Row("LOAD AVG [%]", L2, kLoad),
  Row("LOAD PEAK [%]", L2, kLoad),
  Row("NAK (RX)", L1, kCount),
  Row("NAK (TX)", L1, kCount),
  Row("NAK-TIMEOUT (RX)", L0, kCount),
  Row("NAK-TIMEOUT (TX)", L0, kCount),
  Row("NODE_INTO_NET", L0, kCount),
  Row("NODE_OUT_OF_NET", L0, kCount),
  Row("PAC DIRECTED (RX)", L1, kCount),
  Row("PAC DIRECTED (TX)", L1, kCount),
  Row("PAC (LONG) (RX)", L1, kCount),
  Row("PAC (LONG) (TX)", L1, kCount),
  Row("PAC (SHORT) (RX)", L1, kCount),
  Row("PAC (SHORT) (TX)", L1, kCount),
  Row("PAC BROADCAST (TX)", L1, kCount),
  Row("PAC-TIMEOUT (RX)", L0, kCount),
  Row("PAC-TIMEOUT (TX)", L0, kCount),
  Row("PAC-INCOMPLETE (RX)", L0, kCount),
  Row("PAC-INCOMPLETE (TX)", L0, kCount),
  Row("TRAFFIC DIRECTED (RX) [Bytes]", L1, kBytes),
  Row("TRAFFIC DIRECTED (TX) [Bytes]", L1, kBytes),
  Row("TRAFFIC BROADCAST (TX) [Bytes]", L1, kBytes),
  Row("THROUGHPUT DIRECTED ACTUAL (RX) [Bytes/sec]", L1, kBytes),
  Row("THROUGHPUT DIRECTED AVG (RX) [Bytes/sec]", L1, kBytes),
  Row("THROUGHPUT DIRECTED MAX (RX) [Bytes/sec]", L1, kBytes),
  Row("THROUGHPUT DIRECTED ACTUAL (TX) [Bytes/sec]", L1, kBytes),
  Row("THROUGHPUT DIRECTED AVG (TX) [Bytes/sec]", L1, kBytes),
  Row("THROUGHPUT DIRECTED MAX (TX) [Bytes/sec]", L1, kBytes),
  Row("THROUGHPUT BROADCAST ACTUAL (TX) [Bytes/sec]", L1, kBytes),
  Row("THROUGHPUT BROADCAST AVG (TX) [Bytes/sec]", L1, kBytes),
  Row("THROUGHPUT BROADCAST MAX (TX) [Bytes/sec]", L1, kBytes),
  Row("TRANSMISSION ABORT (RX)", L0, kCount),
  Row("TRANSMISSION ABORT (TX)", L0, kCount),
};
// clang-format on

namespace {
// Each node's table starts as a copy of the template.
struct NodeTablesInit {
  // Runs once during static initialisation, before the statistics of a run are used. The template
  // is defined further up in this file, so its rows are already filled when they are copied.
  NodeTablesInit() {
    // Covers all 256 tables, including that of node 0, although the periodic job works on nodes 1
    // to 255 only.
    for (auto& node : g_StatNode)
      for (int r = 0; r < kNodeStatRows; ++r) node[r] = g_StatNodeTemplate[r];
  }
};
}  // namespace

// Has no rows of its own at first: static storage starts zeroed, and the object below fills in
// names, levels and formats.
S_STAT_ENTRY g_StatNode[256][kNodeStatRows];
// Exists only for the work of its constructor. It must stay below g_StatNode, since objects of one
// file are initialised in the order of their definitions. Initialisers in other files have no
// fixed order against this one and may still find empty names.
static NodeTablesInit g_nodeTablesInit;
