/*
 * Works the sound dialog through its widgets and slots and compares two sound tables: the dialog's
 * own copy and the one in g_Parameters. An edit changes the dialog's copy at once, while the block
 * changes when OnSound of the settings dialog has run the sound dialog and it ended with OK. The
 * two forms of Entry read one table each, so an expectation says which of them it means. Answers
 * to file choices, message boxes and modal dialogs have to be prepared before the call that opens
 * them.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QListWidget>
#include <QSignalSpy>

#include "core/recording_host.h"
#include "settings/settings_changes.h"
#include "settings/settings_dialog.h"
#include "settings/sound_settings.h"
#include "ui/settings/settings_test_support.h"

using vx::test::SettingsTest;
using vx::ui::CSoundEinstellungen;

namespace {

// An event's row in the list is also its index in SoundTable.Files: row 2 reads "CRC-Error" and
// its path is Files[2].
constexpr int kCrcError = 2;
constexpr int kDidError = 4;

// What the block holds, and what the open dialog holds.
std::string Entry(int event) { return std::string(vx::ParamText(g_Parameters.SoundTable.Files[event])); }
std::string Entry(const CSoundEinstellungen& dialog, int event) {
  return std::string(vx::ParamText(dialog.Table().Files[event]));
}

using SoundSettingsTest = SettingsTest;

TEST_F(SoundSettingsTest, TheToggleActionOfUseSoundsWorksAsAClick) {
  CSoundEinstellungen dialog;
  const bool before = g_Parameters.UseSounds != 0;
  dialog.UseSoundsBox()->toggle();  // an assistive tool's Toggle action
  EXPECT_EQ(dialog.UseSounds(), !before);
  EXPECT_EQ(dialog.UseSoundsBox()->isChecked(), dialog.UseSounds());
  EXPECT_EQ(g_Parameters.UseSounds != 0, before);  // the block waits for OK
  dialog.UseSoundsBox()->toggle();
  EXPECT_EQ(dialog.UseSounds(), before);
}

TEST_F(SoundSettingsTest, ChosenFileMarksTheEventAndIsSharedByName) {
  CSoundEinstellungen dialog;
  EXPECT_EQ(dialog.FileList()->currentText(), "(None)");
  dialog.EventList()->setCurrentRow(kCrcError);
  choices_ = {"/sounds/alarm.wav"};
  dialog.OnFile();
  EXPECT_EQ(Entry(dialog, kCrcError), "/sounds/alarm.wav");
  EXPECT_EQ(dialog.EventList()->item(kCrcError)->text(), "* CRC-Error");
  EXPECT_EQ(dialog.EventList()->item(kDidError)->text(), "  DID-Error");
  EXPECT_EQ(dialog.FileList()->currentText(), "alarm.wav");

  dialog.EventList()->setCurrentRow(kDidError);
  EXPECT_EQ(dialog.FileList()->currentText(), "(None)");
  // Picking by bare name must store the full path, which the dialog knows from the file given to
  // the CRC event above.
  dialog.OnSoundFileSelChange(dialog.FileList()->findText("alarm.wav"));
  EXPECT_EQ(Entry(dialog, kDidError), "/sounds/alarm.wav");

  dialog.OnSoundFileSelChange(dialog.FileList()->findText("(None)"));
  EXPECT_EQ(Entry(dialog, kDidError), "");
  EXPECT_EQ(dialog.EventList()->item(kDidError)->text(), "  DID-Error");
}

// "ring.wav" is the tail of "bring.wav", so a comparison by ending would take one for the other.
// Event 3 must therefore get /a/ring.wav, not /b/bring.wav.
TEST_F(SoundSettingsTest, FilesAreMatchedByTheirNameNotByPartOfIt) {
  CSoundEinstellungen dialog;
  dialog.EventList()->setCurrentRow(0);
  choices_ = {"/a/ring.wav"};
  dialog.OnFile();
  dialog.EventList()->setCurrentRow(1);
  choices_ = {"/b/bring.wav"};
  dialog.OnFile();
  EXPECT_GE(dialog.FileList()->findText("ring.wav"), 0);
  EXPECT_GE(dialog.FileList()->findText("bring.wav"), 0);
  dialog.EventList()->setCurrentRow(3);
  dialog.OnSoundFileSelChange(dialog.FileList()->findText("ring.wav"));
  EXPECT_EQ(Entry(dialog, 3), "/a/ring.wav");
  dialog.EventList()->setCurrentRow(1);
  EXPECT_EQ(dialog.FileList()->currentText(), "bring.wav");
}

TEST_F(SoundSettingsTest, APathTooLongForItsEntryIsRefusedWithAWarning) {
  CSoundEinstellungen dialog;
  dialog.EventList()->setCurrentRow(0);
  QString shown;
  vx::test::CloseNextMessageBox(&shown);
  // The path has 1 + 255 + 4 = 260 characters and is refused whole: the entry stays empty instead
  // of holding a cut path. The second one, 1 + 250 = 251 characters, fits.
  EXPECT_FALSE(dialog.SetSelectedEventFile("/" + QString(255, 'x') + ".wav"));
  EXPECT_TRUE(shown.contains("too long"));
  EXPECT_EQ(Entry(dialog, 0), "");
  EXPECT_TRUE(dialog.SetSelectedEventFile("/" + QString(250, 'x')));
  EXPECT_EQ(Entry(dialog, 0).size(), 251u);
}

TEST_F(SoundSettingsTest, TestPlaysTheSelectedEventsFile) {
  vx::RecordingHost host;
  vx::SetHost(&host);
  {
    vx::ParamsWriteLock lock;
    vx::SetParamText(g_Parameters.SoundTable.Files[5], "/s/burst.wav");
  }
  CSoundEinstellungen dialog;
  dialog.EventList()->setCurrentRow(5);
  dialog.OnTest();
  // The host is a local object, so it is taken out before the assertions: a failing ASSERT_EQ
  // returns at once and would leave the global pointer dangling.
  vx::SetHost(nullptr);
  const auto calls = host.CallsOf(vx::HostCall::Kind::Sound);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].text, "/s/burst.wav");
}

TEST_F(SoundSettingsTest, CancelOfTheSoundDialogLeavesTheBlockAsItWas) {
  const uint32_t useSounds = g_Parameters.UseSounds;
  const uint64_t generation = vx::ParametersGeneration();
  QSignalSpy announced(&vx::ui::CSettingsChanges::Instance(), &vx::ui::CSettingsChanges::changed);
  vx::ui::CDialogEinstellungen settings(false, false, false);
  auto change = [](CSoundEinstellungen* d) {
    d->UseSoundsBox()->click();
    d->EventList()->setCurrentRow(kCrcError);
    d->SetSelectedEventFile("/x/crc.wav");
  };
  // The same edits run twice, ended first by Cancel (false) and then by OK (true).
  vx::test::OnNextModal<CSoundEinstellungen>(change, false);
  settings.OnSound();
  EXPECT_EQ(Entry(kCrcError), "");
  EXPECT_EQ(g_Parameters.UseSounds, useSounds);
  EXPECT_EQ(vx::ParametersGeneration(), generation);  // nothing was written
  EXPECT_EQ(announced.count(), 0);
  vx::test::OnNextModal<CSoundEinstellungen>(change, true);
  settings.OnSound();
  EXPECT_EQ(Entry(kCrcError), "/x/crc.wav");
  EXPECT_NE(g_Parameters.UseSounds, useSounds);
  // The spy is not cleared in between, so a count of 1 means that Cancel announced nothing and
  // that OK announced the box and the file together. ASSERT guards the at(0) below.
  ASSERT_EQ(announced.count(), 1);
  EXPECT_EQ(announced.at(0).at(0).value<vx::ui::SettingsGroup>(), vx::ui::SettingsGroup::Alarm);
}

}  // namespace
