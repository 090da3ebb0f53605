/*
 * Pins down the texts and the image chosen for one element's list row. A table of elements runs
 * through FormatApeRow with decimal node numbers, while the other tests call the helpers for node
 * numbers and PAC bytes directly. No state is shared: each test builds its own elements and node
 * map.
 */
#include "monitors/protocol_monitor/ape_row_format.h"

#include <gtest/gtest.h>

#include <vector>

#include "ui/monitors/protocol_monitor/ape_test_support.h"

namespace vx::ui {
namespace {

using test::Element;

struct RowCase {
  const char* name;
  S_APE_ELEMENT e;
  const char* status;
  const char* sender;
  const char* receiver;
  int image;
};

// One try adds nothing to the status, while 3 gives "3 Transmission trys". The DID is fixed at 9,
// so the PAC rows expect receiver 9.
S_APE_ELEMENT Pac(uint16_t tries, uint16_t flags, uint8_t sid = 3) {
  S_APE_ELEMENT e = Element(APE_TYPE_PAC, sid, 9, 0, flags);
  e.Tries = tries;
  return e;
}

// Status parts are joined with "; " in a fixed order, tries first. A DID error turns the receiver
// into "?" even when a number is there, as with 77. For EXTIN the SID field holds the input and
// edge bits, so no sender is shown, and without the rising bit the edge reads H->L.
TEST(ApeRowFormat, StatusNodesAndImageByTypeAndFlags) {
  const RowCase cases[] = {
      {"pac", Pac(1, 0), "", "3", "9", kApeImageNormal},
      {"pac repeated", Pac(3, 0), "3 Transmission trys", "3", "9", kApeImageRepeated},
      {"pac errors in order", Pac(2, APE_FLAG_TIMEOUT | APE_FLAG_CRC_ERROR | APE_FLAG_INCOMPLETE | APE_FLAG_ALE),
       "2 Transmission trys; Incomplete; CRC-Error; Timeout; ALE", "3", "9", kApeImageError},
      {"pac sid 0 is a number", Pac(1, 0, 0), "", "0", "9", kApeImageNormal},
      {"ack sid 0", Element(APE_TYPE_ACK, 0, 4, 0), "", "?", "4", kApeImageNormal},
      {"ack timeout", Element(APE_TYPE_ACK, 2, 4, 0, APE_FLAG_TIMEOUT), "Timeout", "2", "4", kApeImageError},
      {"nak", Element(APE_TYPE_NAK, 2, 4, 0), "", "2", "4", kApeImageRepeated},
      {"fbe timeout", Element(APE_TYPE_FBE, 2, 4, 0, APE_FLAG_TIMEOUT), "Timeout", "2", "4", kApeImageFbeTimeout},
      {"fbe did error", Element(APE_TYPE_FBE, 2, 0, 0, APE_FLAG_DID_ERROR), "DID Error", "2", "?", kApeImageError},
      {"fbe timeout triggered", Element(APE_TYPE_FBE, 2, 4, 0, APE_FLAG_TIMEOUT | APE_FLAG_TRIGGER), "Timeout", "2",
       "4", 10},
      {"itt did error", Element(APE_TYPE_ITT, 5, 77, 0, APE_FLAG_DID_ERROR), "DID Error", "5", "?", kApeImageError},
      {"itt timeout", Element(APE_TYPE_ITT, 5, 6, 0, APE_FLAG_TIMEOUT), "Timeout", "5", "6", kApeImageIttTimeout},
      {"recon", Element(APE_TYPE_RECON, 5, 6, 0), "", "", "", kApeImageFbeTimeout},
      {"unknown symbol", Element(APE_TYPE_UNKNOWN, 0x85, 0, 0, APE_FLAG_ALE), "ALE; FBE", "", "", kApeImageUnknown},
      {"extin ttl rising", Element(APE_TYPE_EXTIN, APE_EXTIN_TTL | APE_EXTIN_RISING, 0, 0), "TTL L->H", "", "",
       kApeImageExtin},
      {"extin opto falling post end", Element(APE_TYPE_EXTIN, APE_EXTIN_OPTO, 0, 0, APE_FLAG_POST_TRIGGER_END),
       "OPTO H->L", "", "", kApeImageExtin + kApeImagePostTriggerOffset},
      {"extin other input", Element(APE_TYPE_EXTIN, 3, 0, 0), "H->L", "", "", kApeImageExtin},
  };
  const NodeMapTable aliases = DefaultNodeMap();
  for (const RowCase& c : cases) {
    SCOPED_TRACE(c.name);
    const ApeRowTexts t = FormatApeRow(c.e, {}, kNodeIdDecimal, aliases);
    EXPECT_EQ(t.status, c.status);
    EXPECT_EQ(t.sender, c.sender);
    EXPECT_EQ(t.receiver, c.receiver);
    EXPECT_EQ(t.image, c.image);
  }
}

TEST(ApeRowFormat, NodeIdModes) {
  // The table is indexed by node number; the name given to entry 10 may show in alias mode only.
  NodeMapTable aliases = DefaultNodeMap();
  SetNodeDescription(aliases[10], "PUMP-A");
  EXPECT_EQ(FormatNodeId(10, kNodeIdDecimal, aliases), "10");
  EXPECT_EQ(FormatNodeId(10, kNodeIdHex, aliases), "0x0a");
  EXPECT_EQ(FormatNodeId(10, kNodeIdAlias, aliases), "PUMP-A");
}

TEST(ApeRowFormat, PacDataShowsAtMostFiftyBytesAndUnknownOnes) {
  std::vector<uint8_t> data(120, 0xAB);
  S_APE_ELEMENT e = Pac(1, 0);
  e.Length = 300;
  e.Stored = 120;
  std::string text = FormatPacData(e, data);
  EXPECT_EQ(text.size(), 150u);
  EXPECT_EQ(text.find("??"), std::string::npos);

  e.Length = 60;
  e.Stored = 20;
  text = FormatPacData(e, data);
  EXPECT_EQ(text.substr(0, 3), "ab ");
  EXPECT_EQ(text.substr(57, 6), "ab ?? ");
  EXPECT_EQ(text.size(), 150u);

  // The flag wins over the 20 bytes still counted as stored; an empty buffer gives the same text.
  e.wFlags = APE_FLAG_NO_DATA;
  EXPECT_EQ(FormatPacData(e, data), "n.a.");
  EXPECT_EQ(FormatPacData(Pac(1, 0), {}), "n.a.");
}

}  // namespace
}  // namespace vx::ui
