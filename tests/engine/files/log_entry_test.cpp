// Log entries: the 24-byte record, names, classes and FormatLogEntry.
#include <gtest/gtest.h>

#include <cstring>

#include "files/log_entry.h"

using namespace vx;

// Pins the log entry format from its stored bytes to the texts shown for it. The first test checks
// writing and reading against one fixed byte image, the second looks up names and classes by type
// number, and the third sends a table of entries through FormatLogEntry. An entry's Type is a mask
// with one bit set, while the name and class tables are indexed by that bit's number. The tests
// share no state and can run in any order.
TEST(LogEntryTest, RecordBytesAreGolden) {
  S_LOG_ENTRY e;
  e.Time = 0x0807060504030201ull;
  e.Type = LOG_TIMEOUT;
  e.Param1 = 0x0200;
  e.Param2 = LogNode(0x12);
  e.Param3 = 0xABCD;
  e.Reserved[0] = 0x77;  // never written
  uint8_t out[24];
  WriteLogEntry(e, out);
  // Multi-byte fields are stored low byte first: Time at offset 0, Type at 8, then the three
  // parameters at 12, 14 and 16. LogNode(0x12) is 0x8012, hence the bytes 0x12, 0x80. The last six
  // bytes stay zero although Reserved[0] was set.
  const uint8_t golden[24] = {1, 2, 3, 4, 5, 6, 7, 8, 0x80, 0, 0, 0, 0x00, 0x02, 0x12, 0x80, 0xCD, 0xAB, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(0, std::memcmp(out, golden, 24));
  // Reads the fixed bytes rather than out, so matching mistakes in writer and reader cannot cancel
  // each other.
  const S_LOG_ENTRY back = ReadLogEntry(golden);
  EXPECT_EQ(back.Time, e.Time);
  EXPECT_EQ(back.Type, e.Type);
  EXPECT_EQ(back.Param1, e.Param1);
  EXPECT_EQ(back.Param2, e.Param2);
  EXPECT_EQ(back.Param3, e.Param3);
}

TEST(LogEntryTest, NamesAndClassesByTypeBit) {
  EXPECT_EQ(LogTypeName(0), "Logstart");
  // The argument is a bit number: 7 stands for the mask 0x80 that LOG_TIMEOUT has in the record
  // above.
  EXPECT_EQ(LogTypeName(7), "Timeout");
  EXPECT_EQ(LogTypeName(8), "Reconfiguration");
  EXPECT_EQ(LogTypeName(18), "Other bit rate");
  EXPECT_EQ(LogTypeName(19), "Net map build");
  EXPECT_EQ(LogTypeName(20), "Net map changed");
  EXPECT_EQ(LogTypeName(26), "Timeout (FBE)");
  // A gap inside the range and a number past the last bit, 32, both give an empty name.
  EXPECT_EQ(LogTypeName(28), "");
  EXPECT_EQ(LogTypeName(31), "Logend");
  EXPECT_EQ(LogTypeName(32), "");
  EXPECT_EQ(LogClassName(g_LogClassOfType[0]), "LOGSTARTSTOP");
  EXPECT_EQ(LogClassName(g_LogClassOfType[11]), "INFO");
  EXPECT_EQ(LogClassName(g_LogClassOfType[8]), "WARNING");
  EXPECT_EQ(LogClassName(g_LogClassOfType[6]), "ERROR");
  EXPECT_EQ(LogClassName(g_LogClassOfType[18]), "FATAL ERROR");
  EXPECT_EQ(LogClassName(5), "");
  // Unlike the array above, LogClassOf takes the mask itself.
  EXPECT_EQ(LogClassOf(0x3), LOGCLASS_STARTSTOP);  // not a single bit
  // Element types are numbered by bit too: 10 matches the mask 0x400 in the timeout rows below.
  EXPECT_EQ(ElementTypeName(10), "PAC (LONG)");
  EXPECT_EQ(ElementTypeName(11), "");
}

TEST(LogEntryTest, FormatTableOverTheTypes) {
  NodeMapTable aliases = DefaultNodeMap();
  SetNodeDescription(aliases[0x12], "Pump");
  SetNodeDescription(aliases[0x20], "Valve");
  const uint16_t n12 = LogNode(0x12), n20 = LogNode(0x20);
  struct Case {
    uint32_t type;
    // Their meaning depends on the type. For LOG_ALERTBURST, p1 0x0310 holds the bit count 3 in
    // its high byte and the element mask 0x10 (ITT) in its low byte.
    uint16_t p1, p2, p3;
    // How nodes are shown: 0 decimal, 1 hexadecimal, 2 by description, so node 0x12 gives "18",
    // "0x12" or "Pump".
    uint32_t mode;
    const char* sender;
    const char* receiver;
    const char* info;
    int level;
  };
  // In the LOG_FBE_SEQUENCE rows p1 is read four bits at a time from the low end: 0x523 gives 3,
  // 2, 5, or FBE-ACK-ITT, and p2 picks the expected sequence instead of naming a sender.
  const Case cases[] = {
      {LOG_LOGSTART, 0, 0, 0, 0, "", "", "", 999},
      {LOG_NODE_IN, 0, n12, 0, 0, "18", "", "", 999},
      {LOG_NODE_OUT, 0, n12, 0, 1, "0x12", "", "", 999},
      {LOG_RECON, 0, n12, 0, 2, "Pump", "", "", 999},
      {LOG_NODE_IN, 0, 0x12, 0, 0, "", "", "", 999},  // no bit 15: no node
      {LOG_ALERTBURST, 3 * 256 + 0x10, n12, n20, 0, "18", "32", "ITT, 3 bit(s)", 999},
      {LOG_ALERTBURST, 2, 0, 0, 0, "", "?", "ACK, 0 bit(s)", 3},
      {LOG_ALERTBURST, 0x0500, 0, 0, 0, "", "?", "5 bit(s)", 999},
      {LOG_UNKNOWN, 0x85, 0, 0, 0, "", "", "FBE", 999},
      {LOG_UNKNOWN, 0x33, 0, 0, 0, "", "", "", 999},
      {LOG_PAC_INCOMPLETE, 1, n12, n20, 2, "Pump", "Valve", "PAC", 999},
      {LOG_CRC_ERROR, 1, n12, n20, 0, "18", "32", "PAC", 999},
      {LOG_TIMEOUT, 0x02, LogNode(0), n20, 0, "?", "32", "ACK", 3},
      {LOG_TIMEOUT, 0x400, n12, n20, 0, "18", "32", "PAC (LONG)", 3},
      {LOG_TIMEOUT, 0x200, n12, n20, 1, "0x12", "0x20", "PAC (SHORT)", 3},
      {LOG_TIMEOUT, 0x40, 0, 0, 0, "?", "?", "UNKNOWN", 3},
      {LOG_TIMEOUT, 0, n12, n20, 0, "18", "32", "", 999},
      {LOG_TIMEOUT, 0x8000, n12, n20, 0, "18", "32", "", 999},  // a bit without a name
      {LOG_FBE_TIMEOUT, 0x04, n12, 0, 0, "18", "?", "FBE", 999},
      {LOG_DID_ERROR, 0x10, n12, 0, 0, "18", "?", "ITT", 999},
      {LOG_DID_ERROR, 0x04, n12, 0, 2, "", "?", "FBE", 999},
      {LOG_EXT_TIMEOUT, 0, 0x12, 4, 0, "18", "", "Ext.Timeout", 999},
      {LOG_EXT_TIMEOUT, 0, 0x12, 9, 2, "Pump", "", "?", 999},
      {LOG_FBE_SEQUENCE, 0x523, 4, n20, 0, "", "32", "Exp.: \"FBE-ACK-PAC-ACK\" - Rcv.: \"FBE-ACK-ITT\"", 999},
      {LOG_FBE_SEQUENCE, 0x3, 3, LogNode(0), 0, "", "?", "Exp.: \"FBE-ACK o. FBE-NAK\" - Rcv.: \"FBE\"", 999},
      {LOG_FBE_SEQUENCE, 0xF3, 0xF8, 0, 0, "", "?", "Exp.: \"\" - Rcv.: \"FBE-?\"", 999},
      {LOG_OTHER_BITRATE, 0, 0, 2, 0, "", "", "2.5 MBit/s", 999},
      {LOG_OTHER_BITRATE, 0, 0, 10, 0, "", "", "?", 999},
      {LOG_NETMAP_BUILD, 3, 0x12, 0, 1, "0x12", "", "", 999},
      {LOG_NETMAP_CHANGED, 0, 0x12, 0, 0, "18", "", "active -> inactive", 999},
      {LOG_NETMAP_CHANGED, 3, 0x12, 0, 0, "18", "", "inactive -> active", 999},
      {LOG_NETMAP_CHANGED, 2, 0x12, 0, 0, "18", "", "", 999},
      {LOG_TRANSMISSION_ABORT, 4, n12, n20, 0, "18", "32", "PAC-transmission aborted after 4 trys", 999},
      {LOG_EXTENDERBOX, 1, 0, 0, 0, "", "", "connected", 999},
      {LOG_EXTENDERBOX, 0, 0, 0, 0, "", "", "removed", 999},
      {LOG_EXTENDERBOX, 7, 0, 0, 0, "", "", "", 999},
      {LOG_EXT_TRIGGER, 1 + 4, 0, 0, 0, "", "", "TTL L->H", 999},
      {LOG_EXT_TRIGGER, 2, 0, 0, 0, "", "", "OPTO H->L", 999},
      {LOG_NETMAP_CHANGE_BEGIN, 1, n12, n20, 0, "", "", "", 999},
      {LOG_LOGEND, 1, n12, n20, 0, "", "", "", 999},
      {0x08000000, 1, n12, n20, 0, "", "", "", 999},  // bit 27, never produced
      {0x3, 1, n12, n20, 0, "", "", "", 999},         // not a single bit
  };
  for (const Case& c : cases) {
    // Names the failing row by type and p1, since the EXPECT checks let the remaining rows run.
    SCOPED_TRACE(testing::Message() << std::hex << "type 0x" << c.type << " p1 0x" << c.p1);
    S_LOG_ENTRY e;
    e.Type = c.type;
    e.Param1 = c.p1;
    e.Param2 = c.p2;
    e.Param3 = c.p3;
    const LogEntryTexts t = FormatLogEntry(e, c.mode, aliases);
    EXPECT_EQ(t.sender, c.sender);
    EXPECT_EQ(t.receiver, c.receiver);
    EXPECT_EQ(t.info, c.info);
    EXPECT_EQ(t.level, c.level);
  }
}
