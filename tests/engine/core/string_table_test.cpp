// The event names of the string table: every list a settings dialog loads by
// a first ID and a count is there whole, and the sound events read as the
// sound dialog lists them.
#include <gtest/gtest.h>

#include <string>

#include "core/string_ids.h"
#include "core/string_table.h"
#include "decode/trigger_events.h"

namespace vx {
namespace {

TEST(StringTable, EventNameListsAreComplete) {
  const struct { const char* list; uint32_t first; uint32_t count; } lists[] = {
      {"trigger events", ids::kTriggerEventFirst, 14},
      {"sound events", ids::kSoundEventFirst, 13},
      {"alarm events", ids::kAlarmEventFirst, 13},
  };
  for (const auto& l : lists)
    for (uint32_t id = l.first; id < l.first + l.count; ++id) {
      const auto text = FindResString(id);
      ASSERT_TRUE(text) << l.list << " " << id;
      EXPECT_LT(text->size(), 32u) << id;  // the dialogs keep 32-character slots
    }
}

TEST(StringTable, SoundEventNames) {
  const struct { int event; const char* name; } names[] = {
      {SOUND_RECON, "Reconfiguration"},        {SOUND_UNKNOWN, "Unknown element"},
      {SOUND_CRC_ERROR, "CRC-Error"},          {SOUND_FBE_SEQUENCE, "FBE-Sequence Error"},
      {SOUND_DID_ERROR, "DID-Error"},          {SOUND_ALERTBURST, "Alertburst-error"},
      {SOUND_FPGA_ERROR, "FPGA Error"},        {SOUND_EXT_TIMEOUT, "Extended Timeout Error"},
      {SOUND_NET_MAP_CHANGED, "Net map changed"}, {SOUND_DATA_LOST, "Loss of data"},
      {SOUND_TRIGGER, "Trigger occurred"},     {SOUND_NO_ACTIVITY, "No Activity"},
      {SOUND_ACTIVITY, "Activity detected"},
  };
  for (const auto& n : names) EXPECT_EQ(ResString(ids::kSoundEventFirst + n.event), n.name);
}

}  // namespace
}  // namespace vx
