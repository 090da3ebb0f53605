// The one place the windows change the block: an undo puts back only what
// its dialog named, says so once, and stays quiet when nothing changed.
#include <QSignalSpy>

#include "settings/settings_changes.h"
#include "settings_test_support.h"

namespace vx::test {
namespace {

using vx::ui::CSettingsChanges;
using vx::ui::CSettingsUndo;
using vx::ui::SettingsGroup;

class SettingsUndoTest : public SettingsTest {};

TEST_F(SettingsUndoTest, RestorePutsBackOnlyTheNamedMembersAndAnnouncesTheirGroup) {
  QSignalSpy spy(&CSettingsChanges::Instance(), &CSettingsChanges::changed);
  CSettingsUndo undo(SettingsGroup::Alarm, &S_PARAMETERS::UseSounds, &S_PARAMETERS::SoundTable);
  vx::ui::CommitSettings(SettingsGroup::Alarm, [](S_PARAMETERS& p) {
    p.UseSounds = 1;
    SetParamText(p.SoundTable.Files[3], "/tmp/bell.wav");
    p.LogAutoScroll = 0;  // not the dialog's: stays
  });
  const uint64_t generation = ParametersGeneration();
  undo.Restore();
  EXPECT_EQ(g_Parameters.UseSounds, 0u);
  EXPECT_EQ(g_Parameters.SoundTable.Files[3][0], '\0');
  EXPECT_EQ(g_Parameters.LogAutoScroll, 0u);
  EXPECT_NE(ParametersGeneration(), generation);
  ASSERT_EQ(spy.count(), 2);
  EXPECT_EQ(spy.at(1).at(0).value<SettingsGroup>(), SettingsGroup::Alarm);
  undo.Restore();  // done already: nothing more
  EXPECT_EQ(spy.count(), 2);
}

TEST_F(SettingsUndoTest, NothingChangedOrKeptMeansNoRestoreAndNoAnnouncement) {
  QSignalSpy spy(&CSettingsChanges::Instance(), &CSettingsChanges::changed);
  CSettingsUndo unchanged(SettingsGroup::Log, &S_PARAMETERS::LogViewFilter);
  unchanged.Restore();
  EXPECT_EQ(spy.count(), 0);

  CSettingsUndo kept(SettingsGroup::Log, &S_PARAMETERS::LogViewFilter);
  vx::ui::CommitSettings(SettingsGroup::Log, [](S_PARAMETERS& p) { p.LogViewFilter = 0x5; });
  kept.Keep();
  kept.Restore();
  EXPECT_EQ(g_Parameters.LogViewFilter, 0x5u);
  EXPECT_EQ(spy.count(), 1);
}

}  // namespace
}  // namespace vx::test
