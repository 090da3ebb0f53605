// The one place the windows change the block: a commit is written under the
// lock, moves the engine's settings generation on and is announced once,
// with its group, after the block holds it.
#include <QSignalSpy>

#include "settings/settings_changes.h"
#include "settings_test_support.h"

namespace vx::test {
namespace {

using vx::ui::CSettingsChanges;
using vx::ui::SettingsGroup;

class SettingsChangesTest : public SettingsTest {};

TEST_F(SettingsChangesTest, ACommitIsAnnouncedOnceWithItsGroupAfterTheBlockHoldsIt) {
  uint32_t seen = 0;
  QObject receiver;
  QObject::connect(&CSettingsChanges::Instance(), &CSettingsChanges::changed, &receiver,
                   [&seen](SettingsGroup) { seen = vx::ui::SettingsSnapshot().LogViewFilter; });
  QSignalSpy spy(&CSettingsChanges::Instance(), &CSettingsChanges::changed);
  const uint64_t generation = ParametersGeneration();
  vx::ui::CommitSettings(SettingsGroup::Log, [](S_PARAMETERS& p) { p.LogViewFilter = 0x5; });
  EXPECT_EQ(g_Parameters.LogViewFilter, 0x5u);
  EXPECT_EQ(seen, 0x5u);  // the listeners read the new block
  EXPECT_NE(ParametersGeneration(), generation);
  ASSERT_EQ(spy.count(), 1);
  EXPECT_EQ(spy.at(0).at(0).value<SettingsGroup>(), SettingsGroup::Log);
}

}  // namespace
}  // namespace vx::test
