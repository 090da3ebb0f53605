// The main dialog's start-up and exit, offscreen, in a private program
// directory and data folder.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QRadioButton>
#include <QSlider>
#include <QTest>
#include <cstring>
#include <filesystem>
#include <memory>

#include "common/common_status_bar.h"
#include "common/icons.h"
#include "common/qt_host.h"
#include "common/title_suffix.h"
#include "common/window_placements.h"
#include "core/file_info.h"
#include "core/parameters.h"
#include "core/run_state.h"
#include "decode/ape_ring.h"
#include "decode/ape_ring_create.h"
#include "driver/adapter_identity.h"
#include "driver/driver_interface.h"
#include "emulator/adapter_identity.h"
#include "emulator/emulated_adapter.h"
#include "emulator/scenario.h"
#include "files/parameter_file.h"
#include "main/app.h"
#include "main/main_dialog.h"
#include "main/monitor_registry.h"
#include "main/startup_stores.h"
#include "platform/folders.h"
#include "support/temp_folder.h"
#include "ui/main/dialog_fixture.h"

namespace vx::ui {
namespace {

// Fixture for the start-up tests. It saves the process-wide settings, placements, caption suffix
// and program directory, points the application at private folders, and puts the saved values back
// afterwards, so tests in the same process do not see each other's state.
class MainDialogStartup : public testing::Test {
 protected:
  MainDialogStartup()
      : data_(dir_.File("xdg-data")), config_("XDG_CONFIG_HOME", dir_.File("xdg-config")),
        dataHome_("XDG_DATA_HOME", data_) {}

  // The originals are saved before anything is replaced. The folder has to exist before tests
  // write suffix files or emulator images into it.
  void SetUp() override {
    savedProgramDir_ = ProgramDir();
    savedSuffix_ = TitleSuffix();
    savedParameters_ = g_Parameters;
    savedPlacements_ = g_WindowPlacements;
    std::filesystem::create_directories(Program());
    SetProgramDirForTesting(Program());
    SetHost(&host_);
  }
  // The order matters: the dialog goes first, while its host and the driver are still there; then
  // the driver is closed, before the provider that supplied its device is taken away.
  void TearDown() override {
    dialog_.reset();
    DrvClose();
    SetDeviceProvider(nullptr);
    g_AdapterIdentity.Set(AdapterIdentity{});
    SetHost(nullptr);
    SetProgramDirForTesting(savedProgramDir_);
    SetTitleSuffix(savedSuffix_);
    g_ConnectState.store(RUN_IDLE);
    {
      // The settings are restored under the lock that guards them, in a scope of its own so that
      // it is released before windows are closed and events run.
      std::lock_guard lock(ParamsMutex());
      g_Parameters = savedParameters_;
    }
    g_WindowPlacements = savedPlacements_;
    // Message boxes or monitor windows that a test left open are top-level widgets and would
    // otherwise still be there in the next test.
    for (QWidget* w : QApplication::topLevelWidgets()) w->close();
    QApplication::processEvents();
  }

  std::string Program() const { return dir_.File("program"); }
  // Where the application is expected to keep its data below XDG_DATA_HOME. The first test
  // compares this path with DataDir(), and the others write and read their files through it.
  std::string Data() const { return data_ + "/Wexalithe-A/5.2"; }

  // The application's preparation, then the dialog's start-up.
  CQarnDlg& Start(QStringList arguments = {}, bool bringUpAdapter = false) {
    // The application object is a temporary and is gone after this statement, so what the dialog
    // needs from it must be left in global state. It has to run before the dialog is built.
    CQarnApp().InitInstance();
    // The new dialog is constructed before the assignment destroys an old one. A test that starts
    // twice must therefore reset dialog_ in between, or two dialogs exist at once.
    dialog_ = std::make_unique<CQarnDlg>(&host_);
    StartupOptions options;
    // Off by default, so that a plain Start() ends in simulation mode. Tests that pass true
    // install an emulated device first.
    options.bringUpAdapter = bringUpAdapter;
    options.startPlugins = false;
    options.splash = false;
    options.arguments = std::move(arguments);
    dialog_->Startup(options);
    return *dialog_;
  }

  // Members are initialised in the order of declaration: dir_ must come before data_ and config_,
  // which take their paths from it, and data_ before dataHome_.
  test::TempFolder dir_;
  std::string data_;
  test::ScopedEnvVar config_;
  test::ScopedEnvVar dataHome_;
  // Declared before dialog_, so it is destroyed after it; the dialog holds a pointer to this host.
  CQtHost host_;
  std::unique_ptr<CQarnDlg> dialog_;
  std::string savedProgramDir_;
  std::string savedSuffix_;
  S_PARAMETERS savedParameters_{};
  S_WINDOW_PLACEMENTS savedPlacements_{};
};

// Settings are compared in their file form, so padding between the fields does not count. The
// buffer starts zeroed, and bytes the serializer might leave untouched would be equal on both
// sides.
std::vector<uint8_t> Image(const S_PARAMETERS& p) {
  std::vector<uint8_t> bytes(kParametersSize);
  SerializeParameters(p, bytes.data());
  return bytes;
}

TEST_F(MainDialogStartup, WithoutFilesTheDefaultsAndDefaultPlacementsHold) {
  CQarnDlg& dlg = Start();
  EXPECT_EQ(DataDir(), Data());
  S_PARAMETERS expected;
  SetDefaultParameters(expected);
  expected.OperatingMode = MODE_SIMULATION;  // no adapter
  // The whole image is compared, so a start that changed a setting other than the operating mode
  // would fail here.
  EXPECT_EQ(Image(g_Parameters), Image(expected));
  EXPECT_EQ(PlacementFileBytes(g_WindowPlacements), PlacementFileBytes(DefaultPlacements()));
  EXPECT_EQ(g_ConnectState.load(), RUN_IDLE);
  EXPECT_EQ(dlg.windowTitle(), "VELMORANTIX");
  EXPECT_TRUE(dlg.ControlAs<QRadioButton>(IDC_SIMUL)->isChecked());
  EXPECT_FALSE(dlg.Control(IDC_ONLINE)->isEnabled());
  EXPECT_FALSE(dlg.Control(IDC_EXT_ALARM_OUTPUT)->isEnabled());
  EXPECT_EQ(dlg.ControlAs<QLineEdit>(IDC_RECORD_FILE)->text(), "record.qar");
  EXPECT_EQ(dlg.ControlAs<QLineEdit>(IDC_SIMULATION_FILE)->text(), "sample1.qar");
  EXPECT_EQ(dlg.ControlAs<QLineEdit>(IDC_SETTINGS_TEXT)->text(), "ARCNET: n.a.");
  EXPECT_EQ(dlg.ControlAs<QProgressBar>(IDC_LOAD_CURRENT)->maximum(), 255);
  ASSERT_NE(TheApeRing(), nullptr);
  // The full capacity, granted at the first attempt. The test of the failed allocation below
  // starts from this number and ends at half of it.
  EXPECT_EQ(TheApeRing()->Capacity(), 100'000u);
  EXPECT_TRUE(dlg.StartupWarnings().isEmpty());
}

TEST_F(MainDialogStartup, APlacementFileOfTwoRectanglesPlacesTheNetMapAtItsCorner) {
  // Start() has not run yet, so the data folder must be made here before a file can be put into
  // it.
  std::filesystem::create_directories(Data());
  S_WINDOW_PLACEMENTS file = DefaultPlacements();
  // The right and bottom edges are deliberately far off: the net map has a fixed size, and just
  // its corner is to be taken from the file.
  file.NetMap = {33, 44, 2000, 2000};
  file.GlobalStat = {10, 20, 610, 420};
  const auto bytes = PlacementFileBytes(file);
  // Cuts the file after two rectangles: 2 rectangles of 4 values of 4 bytes are 32 bytes. A
  // shorter file than the full one is valid and covers the leading rectangles.
  test::WriteAll(Data() + "/velmorantix.def", {bytes.begin(), bytes.begin() + 32});
  Start();
  // The corner 33, 44 with the fixed size 520 x 564 gives 553 and 608, not the 2000 that the file
  // holds.
  EXPECT_EQ(g_WindowPlacements.NetMap, (PlacementRect{33, 44, 33 + 520, 44 + 564}));
  // The global statistics window can be resized, so its rectangle is taken over unchanged.
  EXPECT_EQ(g_WindowPlacements.GlobalStat, (PlacementRect{10, 20, 610, 420}));
  // Placements beyond the end of the short file keep their defaults, down to those of the single
  // nodes.
  EXPECT_EQ(g_WindowPlacements.MainDlg, DefaultPlacements().MainDlg);
  EXPECT_EQ(g_WindowPlacements.Log, DefaultPlacements().Log);
  EXPECT_EQ(g_WindowPlacements.NodeStat[200], DefaultPlacements().NodeStat[200]);
}

TEST_F(MainDialogStartup, ASuffixFileGivesTheCaption) {
  test::WriteAll(Program() + "/nameext.txt", {'L', 'i', 'n', 'e', ' ', '4', '\n', 'x'});
  EXPECT_EQ(Start().windowTitle(), "VELMORANTIX Line 4");
}

TEST_F(MainDialogStartup, ARecordFileOnTheCommandLineSelectsSimulation) {
  // A single argument is taken as the simulation file. The test does not create the file, as
  // taking the name does not depend on it.
  CQarnDlg& dlg = Start({"/tmp/capture.qar"});
  EXPECT_EQ(g_Parameters.OperatingMode, MODE_SIMULATION);
  EXPECT_EQ(ParamText(g_Parameters.SimulationFileName), "/tmp/capture.qar");
  EXPECT_EQ(dlg.ControlAs<QLineEdit>(IDC_SIMULATION_FILE)->text(), "/tmp/capture.qar");
}

TEST_F(MainDialogStartup, AFileNameTooLongForTheSettingsIsNotTaken) {
  // 600 characters against a limit of 511. The name is refused as a whole, not cut, since a cut
  // path would name another file; the loaded name stays and one warning tells why.
  CQarnDlg& dlg = Start({QString(600, 'a')});
  EXPECT_EQ(ParamText(g_Parameters.SimulationFileName), "sample1.qar");
  ASSERT_EQ(dlg.StartupWarnings().size(), 1);
  EXPECT_TRUE(dlg.StartupWarnings()[0].contains("longer than 511 characters"));
}

TEST_F(MainDialogStartup, TwoArgumentsLeaveTheFileNamesAsLoaded) {
  // A file name is taken from the command line when it is the sole argument. With two, neither is
  // chosen and the loaded name remains.
  Start({"a.qar", "b.qar"});
  EXPECT_EQ(ParamText(g_Parameters.SimulationFileName), "sample1.qar");
}

TEST_F(MainDialogStartup, AFailedRingAllocationHalvesTheCapacityWithAWarning) {
  // Room for 60,000 elements: the first attempt with 100,000 fails and the halved one with 50,000
  // fits, so exactly one step down is needed.
  SetApeRingByteLimitForTesting(ApeRingBytes(60'000));
  CQarnDlg& dlg = Start();
  // Lifted right after the start and before the first ASSERT, which could leave the test early and
  // pass the limit on to later tests.
  SetApeRingByteLimitForTesting(UINT64_MAX);
  ASSERT_NE(TheApeRing(), nullptr);
  EXPECT_EQ(TheApeRing()->Capacity(), 50'000u);
  ASSERT_EQ(dlg.StartupWarnings().size(), 1);
  EXPECT_EQ(dlg.StartupWarnings()[0],
            "Not enough memory\nProtocoltrace possibly restricted\nMax. 50000 elements recordable");
  // The warning text is available as soon as Startup() returns, but its message box is shown from
  // the event loop.
  QApplication::processEvents();
  ASSERT_NE(host_.MessageBoxShown(), nullptr);
  EXPECT_EQ(host_.MessageBoxShown()->windowTitle(), "Warning");
}

// The emulated USB adapter of the scenario under its two names, the
// emulator's images in the program directory.
void Emulate(const std::string& programDir, const char* scenarioText) {
  // The ASSERT macros work just in functions returning void, and a failure leaves this helper, not
  // the calling test. The images go where the start-up looks for them, the program directory.
  ASSERT_TRUE(emu::WriteEmulatorImagesTo(programDir));
  const emu::ScenarioParse parsed = emu::ParseScenario(scenarioText);
  ASSERT_TRUE(parsed.scenario) << parsed.error;
  // The lambda holds its own copy of the scenario, because the provider is used long after parsed
  // is gone. Each successful open makes a new adapter from that copy.
  SetDeviceProvider([scenario = *parsed.scenario](std::string_view name) -> DeviceOpenResult {
    // Other device names are answered with NotFound, so a search through several names ends at
    // this one USB adapter.
    if (name != "velmoran-usb" && name != "velmoran-usb1") return {nullptr, DeviceOpenError::NotFound, {}};
    return {std::make_unique<emu::EmulatedAdapter>(emu::AdapterVariant::Usb, scenario), DeviceOpenError::None, {}};
  });
}

TEST_F(MainDialogStartup, TheEmulatedAdapterIsBroughtUpForOnlineWork) {
  // The provider must be installed before Start(), which opens the device while it brings up the
  // adapter.
  Emulate(Program(), "serial 24912345");
  CQarnDlg& dlg = Start({}, true);
  EXPECT_TRUE(dlg.AdapterUsable());
  EXPECT_TRUE(g_hDriver.Valid());
  EXPECT_TRUE(dlg.Control(IDC_ONLINE)->isEnabled());
  EXPECT_TRUE(dlg.ControlAs<QRadioButton>(IDC_ONLINE)->isChecked());
  EXPECT_EQ(g_AdapterIdentity.Get().hwSerial, 24912345u);
  // Boxes are shown from the event loop, so without this call the check for no box would pass even
  // if one were queued.
  QApplication::processEvents();
  EXPECT_EQ(host_.MessageBoxShown(), nullptr);
}

TEST_F(MainDialogStartup, ABusyAdapterLeavesSimulationOnly) {
  // The device exists but refuses the connection, which leads to the same simulation mode as
  // having no device, with two messages.
  Emulate(Program(), "busy 1");
  CQarnDlg& dlg = Start({}, true);
  EXPECT_FALSE(dlg.AdapterUsable());
  EXPECT_FALSE(g_hDriver.Valid());
  EXPECT_EQ(g_Parameters.OperatingMode, MODE_SIMULATION);
  EXPECT_FALSE(dlg.Control(IDC_ONLINE)->isEnabled());
  EXPECT_TRUE(dlg.ControlAs<QRadioButton>(IDC_SIMUL)->isChecked());
  QStringList shown;
  // The host shows one box at a time and the second follows when the first is answered. Each round
  // therefore runs the events, notes the text and presses OK.
  for (int i = 0; i < 2; ++i) {
    QApplication::processEvents();
    QMessageBox* box = host_.MessageBoxShown();
    ASSERT_NE(box, nullptr) << i;
    shown << box->text();
    box->button(QMessageBox::Ok)->click();
  }
  // Gives a third box the chance to appear, so that the last check can prove there is none.
  QApplication::processEvents();
  EXPECT_EQ(shown, (QStringList{"No free VELMORAN device found to connect to.", "Simulation mode only!"}));
  EXPECT_EQ(host_.MessageBoxShown(), nullptr);
}

// A runtime folder open to others: the one box says so; the emulator in the
// devices' place is not searched for, and no other box follows.
TEST_F(MainDialogStartup, ARefusedRuntimeFolderIsTheOneBoxAndLeavesSimulationOnly) {
  const std::string runtime = dir_.File("run");
  std::filesystem::create_directories(runtime + "/velmorantix");
  // The outer folder gets mode 0700 and the inner one 0750 (owner 0700, group read 0040, group
  // execute 0010), so it is the inner folder alone that causes the refusal.
  std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
  std::filesystem::permissions(runtime + "/velmorantix", std::filesystem::perms::owner_all |
                                                             std::filesystem::perms::group_read |
                                                             std::filesystem::perms::group_exec);
  // Set before Start() reads it and held until the end of the test body.
  test::ScopedEnvVar folder("XDG_RUNTIME_DIR", runtime);
  Emulate(Program(), "");
  CQarnDlg& dlg = Start({}, true);
  EXPECT_FALSE(dlg.AdapterUsable());
  EXPECT_FALSE(g_hDriver.Valid());
  EXPECT_TRUE(dlg.ControlAs<QRadioButton>(IDC_SIMUL)->isChecked());
  QStringList shown;
  // Up to three rounds although one box is expected: the text of a further box would be joined to
  // the first and make the comparison fail.
  for (int i = 0; i < 3; ++i) {
    QApplication::processEvents();
    QMessageBox* box = host_.MessageBoxShown();
    if (!box) break;
    shown << box->text();
    box->button(QMessageBox::Ok)->click();
  }
  EXPECT_EQ(shown.join("\n").toStdString(),
            "The runtime folder is not private (" + runtime +
                "/velmorantix: open to other users (mode is not 0700)): plug-ins cannot connect and the adapter "
                "emulator cannot be used.");
}

// Goes through the finished dialog and not a list of ids, so a control added later without an
// accessible name fails as well.
TEST_F(MainDialogStartup, EveryControlHasAnAccessibleName) {
  CQarnDlg& dlg = Start();
  int checked = 0;
  for (QWidget* w : dlg.findChildren<QWidget*>()) {
    const bool control = qobject_cast<QAbstractButton*>(w) || qobject_cast<QLineEdit*>(w) ||
                         qobject_cast<QComboBox*>(w) || qobject_cast<QSlider*>(w) ||
                         qobject_cast<QProgressBar*>(w);
    // Qt gives inner parts of its own widgets object names starting with "qt_". They are not
    // controls of the dialog and are passed over.
    if (!control || w->parent() == nullptr || w->objectName().startsWith("qt_")) continue;
    EXPECT_FALSE(w->accessibleName().isEmpty()) << w->metaObject()->className() << " " << w->objectName().toStdString();
    ++checked;
  }
  // A lower bound, so that the test cannot pass because the loop found few or no controls.
  EXPECT_GE(checked, 38);
  EXPECT_EQ(dlg.Control(IDC_CONNECT)->accessibleName(), "Connect");
  EXPECT_EQ(dlg.Control(IDC_SIMUL)->accessibleName(), "Simul");
}

TEST_F(MainDialogStartup, TheStatusBarAndTheLoadBarsFollowTheWorkersPosts) {
  CQarnDlg& dlg = Start();
  auto* bar = qobject_cast<CCommonStatusBar*>(dlg.Control(IDC_STATUS_BAR));
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar->parentWidget(), dlg.StatusBarArea());
  EXPECT_EQ(bar->Look(0).icon, icon::kConnectIdle);
  // Plays the part of a worker: it stores the values first and then posts the message, whose
  // handler reads them when the event loop runs.
  g_SramLoad.store(100);
  g_SramPeak.store(200);
  PostToMainDlg(WM_SRAM_LOAD_UPDATE);
  QApplication::processEvents();
  EXPECT_EQ(dlg.ControlAs<QProgressBar>(IDC_LOAD_CURRENT)->value(), 100);
  EXPECT_EQ(dlg.ControlAs<QProgressBar>(IDC_LOAD_PEAK)->value(), 200);
  // The handler takes the current load and leaves zero behind, so an old value is not shown again
  // at the next post. The peak bar keeps its 200 until the button resets it.
  EXPECT_EQ(g_SramLoad.load(), 0);
  qobject_cast<QAbstractButton*>(dlg.Control(IDC_RESET_PEAK))->click();
  EXPECT_EQ(dlg.ControlAs<QProgressBar>(IDC_LOAD_PEAK)->value(), 0);
}

TEST_F(MainDialogStartup, ExitSavesTheSettingsAndPlacements) {
  CQarnDlg& dlg = Start();
  {
    std::lock_guard lock(ParamsMutex());
    g_Parameters.BitRateIndex = 5;
  }
  dlg.move(120, 80);
  // The position is read back because the window system may not place the dialog at exactly 120,
  // 80; the file must hold where it really is.
  const QPoint at = dlg.pos();
  EXPECT_TRUE(dlg.OnExit());
  S_PARAMETERS saved;
  // Read from the file, not from g_Parameters, which would hold the 5 even if nothing had been
  // saved.
  ASSERT_TRUE(CParameterFile().Read(Data() + "/default.qai", saved));
  EXPECT_EQ(saved.BitRateIndex, 5u);
  S_WINDOW_PLACEMENTS placements = DefaultPlacements();
  ASSERT_EQ(ReadPlacementFile(Data() + "/velmorantix.def", placements), PlacementReadResult::Read);
  EXPECT_EQ(placements.MainDlg.left, at.x());
  EXPECT_EQ(placements.MainDlg.top, at.y());
}

TEST_F(MainDialogStartup, ExitDuringARunOnlyBeeps) {
  CQarnDlg& dlg = Start();
  // The two reasons for refusing the exit are tried one after the other: a run in progress, then,
  // back at idle, an exit that is not allowed.
  g_ConnectState.store(RUN_SIMULATION);
  EXPECT_FALSE(dlg.OnExit());
  g_ConnectState.store(RUN_IDLE);
  dlg.SetExitAllowed(false);
  EXPECT_FALSE(dlg.OnExit());
  // A refused exit returns before anything is saved; no settings file has appeared.
  EXPECT_FALSE(std::filesystem::exists(Data() + "/default.qai"));
  dlg.SetExitAllowed(true);
}

// Adds a factory for the net map window. A check box whose monitor has no factory stays disabled,
// as the log box in the test shows.
class MonitorToggle : public MainDialogStartup {
 protected:
  void SetUp() override {
    MainDialogStartup::SetUp();
    // An empty widget stands for the window, so title, size, icon and placement seen in the test
    // come from the dialog's side. Registered before Start(), which enables the box.
    RegisterMonitorFactory(MonitorKind::NetMap, [](CMonitorOwner*) { return new QWidget; });
  }
  void TearDown() override {
    // The base class destroys the dialog first; the factory is removed when no dialog can use it
    // any more.
    MainDialogStartup::TearDown();
    RegisterMonitorFactory(MonitorKind::NetMap, nullptr);
  }
};

TEST_F(MonitorToggle, TheCheckBoxOpensAndClosesItsWindowAndFollowsIt) {
  // A suffix without a line break at its end is taken too.
  test::WriteAll(Program() + "/nameext.txt", {'X', '1'});
  CQarnDlg& dlg = Start();
  auto* box = dlg.ControlAs<QCheckBox>(IDC_NETMAP);
  ASSERT_TRUE(box->isEnabled());
  EXPECT_FALSE(dlg.Control(IDC_LOG)->isEnabled());  // no log window in this build of the test

  box->setChecked(true);
  QWidget* window = dlg.Monitors().Window(MonitorKind::NetMap);
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->windowTitle(), "Net map X1");
  // The fixed net map size again, here from the default placement: no placement file was written.
  EXPECT_EQ(window->size(), QSize(520, 564));
  EXPECT_FALSE(window->windowIcon().isNull());

  window->move(70, 90);
  box->setChecked(false);
  // The window is gone after the events have run, not directly after the box is cleared. Its last
  // position goes to g_WindowPlacements on closing.
  QApplication::processEvents();
  EXPECT_EQ(dlg.Monitors().Window(MonitorKind::NetMap), nullptr);
  EXPECT_EQ(g_WindowPlacements.NetMap.left, 70);
  EXPECT_EQ(g_WindowPlacements.NetMap.top, 90);

  // Closed by its own close button: the box follows.
  box->setChecked(true);
  dlg.Monitors().Window(MonitorKind::NetMap)->close();
  QApplication::processEvents();
  EXPECT_FALSE(box->isChecked());
}

}  // namespace
}  // namespace vx::ui

namespace vx::ui {
namespace {

// A simulation file named at start that is there but is no record file (an
// empty file, other data) is told at once and shows no replay time, named on
// the command line or by the settings.
TEST_F(MainDialogStartup, ASimulationFileThatIsNoRecordFileIsToldAtStartAndShowsNoTime) {
  // Empty and junk content, each named once on the command line and once in the settings file,
  // makes four cases that must end alike.
  const struct {
    const char* name;
    std::vector<uint8_t> bytes;
    bool commandLine;
  } cases[] = {
      {"empty.qar", {}, true},
      {"junk.qar", std::vector<uint8_t>(5000, 0x5A), true},
      {"empty-set.qar", {}, false},
      {"junk-set.qar", std::vector<uint8_t>(100, 0x00), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir_.File(c.name);
    test::WriteAll(path, c.bytes);
    std::filesystem::create_directories(Data());
    // The rounds share one data folder. The settings file of an earlier round would otherwise
    // supply its own file name to this one.
    std::filesystem::remove(Data() + "/default.qai");
    if (!c.commandLine) {
      S_PARAMETERS p;
      SetDefaultParameters(p);
      p.OperatingMode = MODE_SIMULATION;
      SetParamText(p.SimulationFileName, path);
      ASSERT_TRUE(CParameterFile().Write(Data() + "/default.qai", p));
    }
    CQarnDlg& dlg = Start(c.commandLine ? QStringList{QString::fromStdString(path)} : QStringList{});
    EXPECT_EQ(ParamText(g_Parameters.SimulationFileName), path);
    // The message arrives through the event loop at a moment the test cannot predict, so it waits
    // for it, up to 30 seconds.
    ASSERT_TRUE(QTest::qWaitFor([&] { return host_.MessageBoxShown() != nullptr; }, 30000));
    EXPECT_EQ(host_.MessageBoxShown()->text(), QString::fromStdString("Simulation file\n\"" + path + "\"\nnot a record file"));
    host_.MessageBoxShown()->close();
    EXPECT_EQ(dlg.ControlAs<QLineEdit>(IDC_SIMULTIME)->text(), QString());
    EXPECT_FALSE(g_FileInfo.Get().Valid);
    // Ends this round's dialog before the next Start() builds another. The wait after it makes
    // sure that the next round does not take the old box for its own.
    dialog_.reset();
    ASSERT_TRUE(QTest::qWaitFor([&] { return host_.MessageBoxShown() == nullptr; }, 30000));
  }
}

}  // namespace
}  // namespace vx::ui
