// "Timed Recording": the checks of OK against the caller's now.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QMessageBox>
#include <QDateEdit>
#include <QLocale>
#include <QTimer>

#include "settings/record_time_settings.h"

namespace vx::ui {
namespace {

// Runs the dialog, presses OK once and closes any box OK raises; the text
// of that box, or empty.
QString PressOk(CRecordTimeSettings& dialog, bool* accepted) {
  QString boxText;
  // Both exec() and a box raised by OK block their caller, hence two nested timers. The outer one
  // fires inside exec() and presses OK. The inner one is queued before that, so if a box opens, it
  // fires in the loop of the box and can close it.
  QTimer::singleShot(0, &dialog, [&] {
    QTimer::singleShot(0, &dialog, [&] {
      for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) {
          boxText = box->text();
          box->accept();
        }
      }
      // A refused OK leaves the dialog open, and exec() would not return without this. After an
      // accepted OK the dialog is already hidden, so its result stays Accepted.
      if (dialog.isVisible()) dialog.reject();
    });
    dialog.accept();
  });
  *accepted = dialog.exec() == QDialog::Accepted;
  return boxText;
}

TEST(RecordTimeSettings, DatesShowInTheLocalesFormLikeTheStatusBar) {
  CRecordTimeSettings dialog;
  const QDate day(2026, 3, 31);  // day and month tell apart
  int shown = 0;
  for (QDateEdit* edit : dialog.findChildren<QDateEdit*>()) {
    edit->setDate(day);
    EXPECT_EQ(edit->text(), QLocale::system().toString(day, QLocale::ShortFormat));
    ++shown;
  }
  // Without the count, a search that found no edits would pass without checking anything.
  EXPECT_EQ(shown, 2);
}

TEST(RecordTimeSettings, OkChecksAgainstNow) {
  // A fixed now decides what has expired, so the cases do not depend on the clock.
  const int64_t now = 1'800'000'000;
  struct Case {
    bool active, fromOn, toOn;
    int64_t from, to;
    bool accepted;
    const char* box;
  } cases[] = {
      {false, true, true, now - 100, now - 200, true, ""},
      {true, false, false, now + 60, now + 120, true, "Neither \"Record from\" nor \"Record to\" activated.\nTimed recording not active."},
      {true, true, false, now - 1, now + 120, false, "Point of time \"Record from\" expired"},
      {true, false, true, now + 60, now - 1, false, "Point of time \"Record to\" expired"},
      {true, true, true, now + 200, now + 100, false, "Point of time \"Record from\" before \"Record to\""},
      {true, true, true, now + 100, now + 100, true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.box);
    CRecordTimeSettings dialog;
    dialog.m_tNow = now;
    dialog.m_bActive = c.active;
    dialog.m_bFromEnabled = c.fromOn;
    dialog.m_bToEnabled = c.toOn;
    dialog.m_tFromDate = dialog.m_tFromTime = c.from;
    dialog.m_tToDate = dialog.m_tToTime = c.to;
    bool accepted = false;
    EXPECT_EQ(PressOk(dialog, &accepted), QString::fromUtf8(c.box));
    EXPECT_EQ(accepted, c.accepted);
    // Only the last case gets in here. Its now + 100 lies 40 seconds past a full minute, as
    // 1,800,000,000 is a multiple of 60, so the seconds must survive the dialog too.
    if (accepted && c.active && (c.fromOn || c.toOn)) {
      EXPECT_EQ(dialog.FromTime(), c.from);
      EXPECT_EQ(dialog.ToTime(), c.to);
    }
    // With neither end ticked OK goes through, but the recording is switched off.
    if (std::string(c.box).rfind("Neither", 0) == 0) {
      EXPECT_FALSE(dialog.m_bActive);
    }
  }
}

}  // namespace
}  // namespace vx::ui
