// The exit: refused during a run, one shutdown run once, and the settings it
// stores (default files, or the loaded parameter file after asking).
#include <QAbstractButton>
#include <QCheckBox>
#include <QMessageBox>

#include "fingerprint/fingerprint.h"
#include "ui/main/dialog_fixture.h"
#include "main/monitor_registry.h"
#include "main/window_placements.h"
#include "main/app.h"
#include <QEventLoop>
#include <QTimer>
#include <csignal>
#include <functional>
#include <memory>

namespace vx::ui {
namespace {

class Shutdown : public test::DialogFixture {
 protected:
  // A parameter file loaded in the settings (what its "Load..." leaves).
  void LoadParameterFile() {
    loaded_ = dir_.File("user.qai");
    ASSERT_TRUE(CParameterFile().Write(loaded_));
    ASSERT_TRUE(CParameterFile().Read(loaded_));
    g_ParameterFilePath = loaded_;
    g_ParameterFileLoaded = true;
    std::lock_guard lock(ParamsMutex());
    g_ParametersCopy = g_Parameters;
  }
  static void ChangeBitRate(uint32_t index) {
    ParamsWriteLock lock;
    g_Parameters.BitRateIndex = index;
  }
  // Exits; the question (if one comes) is answered with button. The watch
  // for it ends with the exit, so none is left for later tests.
  bool ExitAnswering(QMessageBox::StandardButton button) {
    auto armed = std::make_shared<bool>(true);
    auto questions = std::make_shared<QStringList>();
    std::function<void()> watch = [armed, questions, button, &watch] {
      if (!*armed) return;
      if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
        *questions << box->text();
        box->button(button)->click();
      }
      QTimer::singleShot(5, watch);
    };
    QTimer::singleShot(0, watch);
    const bool closed = dialog_->OnExit();
    *armed = false;
    questions_ << *questions;
    return closed;
  }
  // Ends the dialog by a signal that comes while a question of the windows
  // is open, inside the program's own event loop; what the question's caller
  // got back, and whether the program had ended by then.
  struct SignalEnd {
    int answer = -1;
    bool endedBeforeCallerReturned = true;
    bool ended = false;
  };
  SignalEnd EndBySignalDuringAQuestion(CQarnDlg& dlg) {
    SignalEnd end;
    QEventLoop program;
    QTimer::singleShot(0, &dlg, [&] {
      QMessageBox box(QMessageBox::Question, "VELMORANTIX", "Go on?", QMessageBox::Yes | QMessageBox::No, &dlg);
      QTimer::singleShot(0, &dlg, [&dlg] { dlg.EndBySignal(SIGTERM); });
      end.answer = box.exec();
      end.endedBeforeCallerReturned = MainDialog() != &dlg;
    });
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, [&] {
      if (MainDialog() == nullptr) program.quit();
    });
    check.start(10);
    QTimer::singleShot(20000, &program, &QEventLoop::quit);  // a bound, not a pace
    program.exec();
    end.ended = MainDialog() == nullptr;
    return end;
  }
  uint32_t BitRateInFile() {
    S_PARAMETERS p;
    EXPECT_TRUE(CParameterFile().Read(loaded_, p));
    return p.BitRateIndex;
  }

  std::string loaded_;
  QStringList questions_;
};

TEST_F(Shutdown, ExitDuringARunOrItsStopIsRefusedAndChangesNothing) {
  CQarnDlg& dlg = Start();
  for (uint32_t state : {RUN_ONLINE, RUN_SIMULATION}) {
    g_ConnectState.store(state);
    EXPECT_FALSE(dlg.OnExit());
    EXPECT_FALSE(dlg.close());  // closing the window: the same refusal
  }
  g_ConnectState.store(RUN_IDLE);
  EXPECT_FALSE(std::filesystem::exists(Data() + "/default.qai"));
  EXPECT_FALSE(std::filesystem::exists(Data() + "/velmorantix.def"));
  EXPECT_EQ(MainDialog(), &dlg);
}

TEST_F(Shutdown, ExitRunsOnceStoresPlacementsAndFreesTheEngine) {
  RegisterMonitorFactory(MonitorKind::NetMap, [](CMonitorOwner*) { return new QWidget; });
  CQarnDlg& dlg = Start();
  dlg.ControlAs<QCheckBox>(IDC_NETMAP)->click();
  dlg.Monitors().Window(MonitorKind::NetMap)->move(61, 62);
  ASSERT_NE(GetFingerPrint(), nullptr);
  EXPECT_TRUE(dlg.OnExit());
  RegisterMonitorFactory(MonitorKind::NetMap, nullptr);
  EXPECT_FALSE(FingerPrintExists());
  EXPECT_EQ(dlg.Monitors().Window(MonitorKind::NetMap), nullptr);
  EXPECT_EQ(MainDialog(), nullptr);
  S_WINDOW_PLACEMENTS stored = DefaultPlacements();
  ASSERT_EQ(ReadPlacementFile(Data() + "/velmorantix.def", stored), PlacementReadResult::Read);
  EXPECT_EQ(stored.NetMap.left, 61);
  EXPECT_EQ(stored.NetMap.top, 62);
  // A second exit (the close that follows, the destructor) does nothing more.
  std::filesystem::remove(Data() + "/default.qai");
  EXPECT_TRUE(dlg.OnExit());
  EXPECT_TRUE(dlg.close());
  EXPECT_FALSE(std::filesystem::exists(Data() + "/default.qai"));
}

TEST_F(Shutdown, ALoadedFileUnchangedIsNotWrittenAndTheDefaultFilesAreNot) {
  Start();
  LoadParameterFile();
  const auto before = std::filesystem::last_write_time(loaded_);
  EXPECT_TRUE(ExitAnswering(QMessageBox::Yes));
  EXPECT_TRUE(questions_.isEmpty());
  EXPECT_EQ(std::filesystem::last_write_time(loaded_), before);
  EXPECT_FALSE(std::filesystem::exists(Data() + "/default.qai"));
  EXPECT_FALSE(std::filesystem::exists(Data() + "/velmorantix.def"));
}

TEST_F(Shutdown, ALoadedFileChangedIsWrittenBackOnlyOnYes) {
  const struct {
    QMessageBox::StandardButton answer;
    uint32_t expected;
  } cases[] = {{QMessageBox::No, 2}, {QMessageBox::Yes, 7}};
  for (const auto& c : cases) {
    Start();
    LoadParameterFile();
    ASSERT_EQ(BitRateInFile(), 2u);  // the default
    ChangeBitRate(7);
    questions_.clear();
    EXPECT_TRUE(ExitAnswering(c.answer));
    ASSERT_EQ(questions_.size(), 1);
    EXPECT_EQ(questions_.front(), "Settings/parameters have changed. Save to disk?");
    EXPECT_EQ(BitRateInFile(), c.expected);
    EXPECT_FALSE(std::filesystem::exists(Data() + "/default.qai"));
    dialog_.reset();
    g_ParameterFilePath.clear();
    ChangeBitRate(2);
  }
}

TEST_F(Shutdown, AnEndBySignalCancelsTheOpenQuestionThenStoresTheSettingsAsExitDoes) {
  CQarnDlg& dlg = Start();
  const SignalEnd end = EndBySignalDuringAQuestion(dlg);
  EXPECT_TRUE(end.ended);
  EXPECT_NE(end.answer, QMessageBox::Yes);
  EXPECT_FALSE(end.endedBeforeCallerReturned);
  EXPECT_TRUE(std::filesystem::exists(Data() + "/default.qai"));
  EXPECT_TRUE(std::filesystem::exists(Data() + "/velmorantix.def"));
}

TEST_F(Shutdown, AnEndBySignalDoesNotAskToWriteBackALoadedFile) {
  CQarnDlg& dlg = Start();
  LoadParameterFile();
  ChangeBitRate(7);
  EXPECT_TRUE(EndBySignalDuringAQuestion(dlg).ended);
  EXPECT_EQ(BitRateInFile(), 2u);  // the question's closed answer: not written
  EXPECT_FALSE(std::filesystem::exists(Data() + "/default.qai"));
  g_ParameterFilePath.clear();
  ChangeBitRate(2);
}

TEST_F(Shutdown, SettingsThatCannotBeWrittenAreReportedBeforeTheProgramEnds) {
  Start();
  // A data folder where nothing can be written (a file stands where a folder
  // should be: read-only modes do not stop every user).
  const std::string saved = DataDir();
  test::WriteAll(dir_.File("blocked"), {1});
  SetDataDir(dir_.File("blocked") + "/data");
  EXPECT_TRUE(ExitAnswering(QMessageBox::Ok));
  SetDataDir(saved);
  // Each failure's box, shown (and answered) before the exit returned.
  EXPECT_EQ(questions_, (QStringList{"Write error (Parameterfile)", "Write error (window positions file)"}));
  EXPECT_EQ(host_.QueuedMessages(), 0);
}

}  // namespace
}  // namespace vx::ui
