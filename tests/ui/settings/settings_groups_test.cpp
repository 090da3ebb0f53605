// The table from the block's fields to the groups their changes are
// announced under, and the check a commit makes with it.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "settings/settings_groups.h"

namespace vx::ui {
namespace {

TEST(SettingsGroupsTest, EveryFieldHasOneGroupAndTheCaptureFieldsAreCapture) {
  std::set<std::string> names;
  // insert() reports false in second when the name is already there, so a field listed twice fails
  // and is named.
  for (const SettingsField& f : SettingsFields()) EXPECT_TRUE(names.insert(f.name).second) << f.name;

  struct Case {
    const char* field;
    SettingsGroup group;
  };
  const Case cases[] = {
      {"BitRateIndex", SettingsGroup::Capture},
      {"ExtTimeoutIndex", SettingsGroup::Capture},
      {"NetworkType", SettingsGroup::Capture},
      {"ToolTipsOn", SettingsGroup::Options},
      {"ContextHelpButton", SettingsGroup::Options},
      {"ApeViewFilter", SettingsGroup::ProtocolMonitor},
      {"ApeRecordFilter", SettingsGroup::Recording},
      {"ApeTimedRecording", SettingsGroup::Recording},
      {"OperatingMode", SettingsGroup::Mode},
      {"NoSuchField", SettingsGroup::All},
  };
  // A name that is not in the table gives All rather than an error, as NoSuchField shows.
  for (const Case& c : cases) EXPECT_EQ(GroupOfField(c.field), c.group) << c.field;
}

TEST(SettingsGroupsTest, ACommitsFieldsOutsideItsGroupAreNamed) {
  S_PARAMETERS before{};
  SetDefaultParameters(before);
  S_PARAMETERS after = before;
  EXPECT_TRUE(ChangedFields(before, after).empty());

  // Flipped rather than set, so the field differs whatever its default is. It is changed before
  // BitRateIndex but expected after it below, which shows that the result does not follow the
  // order of the changes.
  after.ToolTipsOn = before.ToolTipsOn ? 0 : 1;
  after.BitRateIndex = before.BitRateIndex + 1;
  // The sum is an int, hence the cast back. A change to a nested member is reported as the whole
  // TriggerSettings field.
  after.TriggerSettings.PostTrigger = static_cast<uint16_t>(before.TriggerSettings.PostTrigger + 1);  // nested
  const auto changed = ChangedFields(before, after);
  ASSERT_EQ(changed.size(), 3u);
  EXPECT_STREQ(changed[0]->name, "BitRateIndex");  // in the block's order
  EXPECT_STREQ(changed[1]->name, "ToolTipsOn");
  EXPECT_STREQ(changed[2]->name, "TriggerSettings");

  const auto outside = FieldsOutsideGroup(SettingsGroup::Options, before, after);
  // Of the three changed fields only ToolTipsOn belongs to Options, so the other two remain.
  ASSERT_EQ(outside.size(), 2u);
  EXPECT_STREQ(outside[0]->name, "BitRateIndex");
  EXPECT_STREQ(outside[1]->name, "TriggerSettings");
  // All takes in each of the changed fields, so none is outside it.
  EXPECT_TRUE(FieldsOutsideGroup(SettingsGroup::All, before, after).empty());  // a loaded file
}

}  // namespace
}  // namespace vx::ui
