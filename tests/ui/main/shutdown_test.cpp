// The exit: refused during a run, one shutdown run once, and the settings it
// stores (default files, or the loaded parameter file after asking).
#include <QAbstractButton>
#include <QCheckBox>
#include <QMenu>
#include <QMessageBox>

#include "acquisition/data_fetch.h"
#include "core/element_stream.h"
#include "files/node_map.h"
#include "files/record_file.h"
#include "fingerprint/fingerprint.h"
#include "ui/main/dialog_fixture.h"
#include "main/monitor_registry.h"
#include "common/window_placements.h"
#include "main/app.h"
#include "main/connect_control.h"
#include "common/plain_message_box.h"
#include "settings/plugin_friendly_name.h"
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
  // Ends the dialog by a signal that comes while a window of the program
  // runs its own event loop inside the program's loop: open() opens it (a
  // question, a menu, a prompt) and returns what its caller got back. Also
  // whether the program had ended and whether the run had been asked to stop
  // by the time the caller got it back. What the signal left open after
  // the bound is closed here (forced), so that a failure does not hang.
  struct SignalEnd {
    int answer = -1;
    bool endedBeforeCallerReturned = true;
    bool runStoppingWhenCallerReturned = false;
    bool forced = false;
    bool ended = false;
  };
  SignalEnd EndBySignalDuring(CQarnDlg& dlg, const std::function<int(CQarnDlg&)>& open) {
    SignalEnd end;
    QEventLoop program;
    QTimer::singleShot(0, &dlg, [&] {
      QTimer::singleShot(0, &dlg, [&dlg] { dlg.EndBySignal(SIGTERM); });
      end.answer = open(dlg);
      end.endedBeforeCallerReturned = MainDialog() != &dlg;
      end.runStoppingWhenCallerReturned = !DataFetchActive() || dlg.Connection().Stopping();
    });
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, [&] {
      if (MainDialog() == nullptr) program.quit();
    });
    check.start(10);
    // Bounds, not a pace: what is still open after 20 s is closed by force,
    // and the program's loop ends after 40 s.
    QTimer::singleShot(20000, &program, [&] {
      if (QWidget* popup = QApplication::activePopupWidget()) {
        end.forced = true;
        popup->hide();
      }
      if (auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
        end.forced = true;
        modal->done(QDialog::Rejected);
      }
    });
    QTimer::singleShot(40000, &program, &QEventLoop::quit);
    program.exec();
    end.ended = MainDialog() == nullptr;
    return end;
  }
  SignalEnd EndBySignalDuringAQuestion(CQarnDlg& dlg) {
    return EndBySignalDuring(dlg, [](CQarnDlg& d) {
      QMessageBox box(QMessageBox::Question, "VELMORANTIX", "Go on?", QMessageBox::Yes | QMessageBox::No, &d);
      return box.exec();
    });
  }
  // A paced replay of about a minute, started as "Connect" does.
  void StartLongReplay(CQarnDlg& dlg) {
    RecordHeaderSource src;
    src.startTime = 500 * kTicksPerSecond;
    src.bitRateIndex = 2;
    src.networkType = 1;
    src.pageSizeIndex = 1;
    src.nodeMap = DefaultNodeMap();
    std::vector<uint8_t> bytes = BuildRecordFileHeader(src);
    const std::vector<uint8_t> nodes = BuildNodeList(NodeTable{});
    bytes.insert(bytes.end(), nodes.begin(), nodes.end());
    for (int i = 0; i < 20'000; ++i) bytes.insert(bytes.end(), {ELEM_TIME_WRAP, 0, 0, 0});
    const std::string path = dir_.File("long.qar");
    test::WriteAll(path, bytes);
    {
      ParamsWriteLock w;
      g_Parameters.OperatingMode = MODE_SIMULATION;
      g_Parameters.RealtimeReplay = 1;
      g_Parameters.SimulationAutoName = 0;
      SetParamText(g_Parameters.SimulationFileName, path);
    }
    dlg.ControlAs<QCheckBox>(IDC_REALTIME)->setChecked(true);
    dlg.OnConnect();
    ASSERT_TRUE(DataFetchActive());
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

// During a run, a signal that comes while a question, a context menu or the
// plug-in name prompt is open: the run is stopped before the window's caller
// goes on, the window ends as its closing box ends it (the prompt, which has
// no closing box, without a name), and then the program ends.
TEST_F(Shutdown, ASignalDuringARunStopsItFirstAndClosesMenusQuestionsAndPrompts) {
  const struct {
    const char* what;
    std::function<int(CQarnDlg&)> open;
    int answer;
  } cases[] = {
      {"question",
       [](CQarnDlg& d) {
         return ShowPlainMessage(&d, QMessageBox::Question, "VELMORANTIX", "Go on?",
                                 QMessageBox::Yes | QMessageBox::No);
       },
       QMessageBox::No},
      {"context menu",
       [](CQarnDlg& d) {
         QMenu menu(&d);
         menu.addAction("Set time mark");
         return menu.exec(d.mapToGlobal(QPoint(10, 10))) ? 1 : 0;
       },
       0},
      {"plug-in name prompt",
       [](CQarnDlg& d) { return AskFriendlyName("Plugin name \"Sample\" exists.", &d).empty() ? 0 : 1; }, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    CQarnDlg& dlg = Start();
    StartLongReplay(dlg);
    const SignalEnd end = EndBySignalDuring(dlg, c.open);
    EXPECT_FALSE(end.forced) << "still open 20 s after the signal";
    EXPECT_EQ(end.answer, c.answer);
    EXPECT_TRUE(end.runStoppingWhenCallerReturned);
    EXPECT_FALSE(end.endedBeforeCallerReturned);
    EXPECT_TRUE(end.ended);
    EXPECT_FALSE(DataFetchActive());
    dialog_.reset();
  }
}

// Exit's question ("Settings/parameters have changed. Save to disk?") open
// when the signal comes: answered as its closing box does (No), the exit
// goes on without writing the file.
TEST_F(Shutdown, ASignalDuringExitsQuestionAnswersItAsItsClosingBoxDoes) {
  CQarnDlg& dlg = Start();
  LoadParameterFile();
  ChangeBitRate(7);
  auto armed = std::make_shared<bool>(true);
  auto seen = std::make_shared<QStringList>();
  auto forced = std::make_shared<bool>(false);
  const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  std::function<void()> watch = [&, armed, seen, forced] {
    if (!*armed) return;
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      if (seen->isEmpty() || seen->back() != box->text()) {
        *seen << box->text();
        dlg.EndBySignal(SIGTERM);
      } else if (std::chrono::steady_clock::now() > bound) {
        *forced = true;  // the signal left it open: the bound answers it
        box->button(QMessageBox::Yes)->click();
      }
    }
    QTimer::singleShot(5, watch);
  };
  QTimer::singleShot(0, watch);
  const bool closed = dlg.OnExit();
  *armed = false;
  EXPECT_TRUE(closed);
  EXPECT_EQ(*seen, QStringList{"Settings/parameters have changed. Save to disk?"});
  EXPECT_FALSE(*forced) << "the question stayed open after the signal";
  EXPECT_EQ(BitRateInFile(), 2u);  // not written
  g_ParameterFilePath.clear();
  ChangeBitRate(2);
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
