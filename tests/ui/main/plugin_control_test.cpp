// The main dialog's plug-ins: registered plug-ins in the registry file start
// from the "Plugin" box and connect; the rights dialog edits and keeps their
// rights; a taken friendly name asks for a new one.
#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <unistd.h>

#include "acquisition/data_fetch.h"
#include "main/connect_control.h"
#include "ui/main/dialog_fixture.h"
#include "main/plugin_control.h"
#include "platform/registry_file.h"
#include "plugins/plugin_pipes.h"
#include "plugins/plugin_registry.h"
#include "plugins/plugin_server.h"
#include "settings/plugin_friendly_name.h"
#include "settings/plugin_rights.h"
#include "settings/settings_dialog.h"
#include "ui/settings/settings_test_support.h"

namespace vx::ui {
namespace {

// Runs the main dialog's plug-in box and list, the rename prompt and the rights dialog against a
// registry file on disk and real child processes. Register writes the entries a test needs and has
// to come before Start, which reads them while it builds the dialog. StartSelected then clicks the
// box and waits for the outcome, and the tests compare the controls, the global plug-in tables and
// the stored values. Those tables and the pipe timings are shared by the whole process, so the
// fixture and some tests reset them.
constexpr const char* kSample = VX_PLUGIN_SAMPLE_PROGRAM;

class PluginControl : public test::DialogFixture {
 protected:
  void SetUp() override {
    DialogFixture::SetUp();
    std::filesystem::create_directories(std::filesystem::path(RegistryPath()).parent_path());
    // Set-up time-outs generous enough for a loaded machine.
    PipeTimings& t = PluginPipeTimings();
    // The timings are one shared object reached by reference. Starting from the defaults keeps
    // values of an earlier test out; 1000 steps of 20 ms then come to 20 s.
    t = PipeTimings{};
    t.controlStepMs = 20;
    t.controlSteps = 1000;
    t.infoPauseMs = 20;
  }
  void TearDown() override {
    // A run a plug-in started has ended before the exit.
    WaitUntil([] { return !DataFetchActive(); });
    // Delivers what the ended run still has queued before the base fixture tears down.
    QApplication::processEvents();
    DialogFixture::TearDown();
    PluginPipeTimings() = PipeTimings{};
  }

  // Splits the program path at its last slash: "/x/bin/plugin" gives PATH "/x/bin" and FILENAME
  // "plugin", so the path needs a slash. A key used twice gets its values overwritten.
  void Register(const std::string& key, const std::string& friendly, uint32_t rights,
                const std::string& program = kSample) {
    RegistryFile reg;
    // Reads the present file first, so that a second call adds its entry beside the first one
    // instead of replacing the file.
    reg.Load(RegistryPath());
    const std::string k = std::string(kPluginRegistryKey) + "\\" + key;
    const auto slash = program.rfind('/');
    reg.SetString(k, "FRIENDLYNAME", friendly);
    reg.SetString(k, "PATH", program.substr(0, slash));
    reg.SetString(k, "FILENAME", program.substr(slash + 1));
    reg.SetDword(k, "RIGHTS", rights);
    // A failed ASSERT here leaves only this helper; the calling test goes on.
    ASSERT_TRUE(reg.Save(RegistryPath()));
  }
  // The result points into stored_, which each call loads again, so use it before the next call.
  // It is null when the value is not found.
  const RegValue* Stored(const std::string& key, const char* name) {
    stored_.Load(RegistryPath());
    return stored_.Find(std::string(kPluginRegistryKey) + "\\" + key, name);
  }

  QCheckBox* Box() const { return dialog_->ControlAs<QCheckBox>(IDC_PLUGIN); }
  QComboBox* List() const { return dialog_->ControlAs<QComboBox>(IDC_PLUGIN_LIST); }
  // Clicks "Plugin" and waits for the start to end; true when it connected.
  bool StartSelected() {
    // The spy has to exist before the click, or a start that ends quickly would go unseen.
    QSignalSpy finished(&dialog_->Plugins(), &CPluginControl::startFinished);
    Box()->click();
    // A refused start is already over when the click returns; waiting would only use up the 60
    // seconds.
    if (!dialog_->Plugins().Starting()) return false;
    EXPECT_TRUE(WaitUntil([&] { return finished.count() > 0; }, std::chrono::seconds(60)));
    // The count is checked again because the wait may have run out, and front() on an empty list
    // is undefined.
    return finished.count() > 0 && finished.front().front().toBool();
  }
  static bool SlotRuns(int slot) { return g_PluginRuntime[slot].Running.load() == 1; }
  // This process's children as /proc shows them: pid and state ("Z" for one
  // that has ended and was not collected).
  static std::map<int, std::string> Children() {
    std::map<int, std::string> children;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
      const std::string name = entry.path().filename().string();
      // Only the all-digit names in /proc are processes.
      if (name.find_first_not_of("0123456789") != std::string::npos) continue;
      std::ifstream in(entry.path() / "stat");
      std::string line;
      if (!std::getline(in, line)) continue;  // gone meanwhile
      // The command name stands in parentheses and may itself hold spaces or a ")", so the fields
      // are read after the last one: "42 (a) b) S 7" gives state "S" and parent 7.
      const auto close = line.rfind(')');
      if (close == std::string::npos) continue;
      std::istringstream rest(line.substr(close + 1));
      std::string state;
      int parent = 0;
      rest >> state >> parent;
      if (parent == ::getpid()) children[std::stoi(name)] = line.substr(0, close + 1) + " " + state;
    }
    return children;
  }

  RegistryFile stored_;
};

TEST_F(PluginControl, ARegisteredPluginStartsFromTheMainDialogConnectsAndStops) {
  test::ScopedEnvVar name("VELMORANTIX_SAMPLE_NAME", "VxSample");
  Register("VxSample", "Sample", PI_RIGHT_LOCAL);
  Start(true);
  ASSERT_EQ(List()->count(), 1);
  EXPECT_EQ(List()->itemText(0), "Sample");
  EXPECT_TRUE(Box()->isEnabled());
  EXPECT_FALSE(Box()->isChecked());

  ASSERT_TRUE(StartSelected());
  EXPECT_TRUE(Box()->isChecked());
  EXPECT_TRUE(SlotRuns(0));
  EXPECT_EQ(g_PluginStarting.load(), 0u);
  // Taken while the plug-in runs; the check at the end looks for just these pids. It must not be
  // empty, or that check would pass without proving anything.
  const std::map<int, std::string> started = Children();
  EXPECT_FALSE(started.empty());

  Box()->click();  // stop
  EXPECT_FALSE(Box()->isChecked());
  EXPECT_TRUE(WaitUntil([] { return !SlotRuns(0); }));
  // Handles events still queued after the slot went idle, so that a late one ticking the box again
  // would be noticed.
  QApplication::processEvents();
  EXPECT_FALSE(Box()->isChecked());
  // The plug-in has ended and is collected while the program goes on: no
  // zombie is left.
  const auto left = [&] {
    std::string text;
    const std::map<int, std::string> now = Children();
    // An ended child that nobody has waited for keeps its /proc entry, so a zombie counts as still
    // there.
    for (const auto& [pid, what] : started) {
      if (now.count(pid)) text += now.at(pid) + "\n";
    }
    return text;
  };
  EXPECT_TRUE(WaitUntil([&] { return left().empty(); })) << "still there:\n" << left();
}

TEST_F(PluginControl, WithoutTheLocalRightTheBoxStaysClearWithTheWarning) {
  Register("VxSample", "Sample", PI_RIGHT_STANDALONE);
  Start(true);
  QString text;
  // Set up before the click, because the text is compared as soon as the click returns.
  test::CloseNextMessageBox(&text);
  Box()->click();
  EXPECT_EQ(text, "Plugin cannot be started, because connection right \"Local (L)\" not applied.");
  EXPECT_FALSE(Box()->isChecked());
  EXPECT_FALSE(dialog_->Plugins().Starting());
}

TEST_F(PluginControl, AProgramThatCannotStartShowsTheSystemErrorAndClearsTheBox) {
  // The folder "nowhere" is never created, so the start fails with error 2, which is ENOENT on
  // Linux.
  Register("Missing", "Missing", PI_RIGHT_LOCAL, dir_.File("nowhere/plugin"));
  Start(true);
  EXPECT_FALSE(StartSelected());
  EXPECT_FALSE(Box()->isChecked());
  // An ASSERT, since the next line uses the message box pointer.
  ASSERT_TRUE(WaitUntil([&] { return host_.MessageBoxShown() != nullptr; }));
  EXPECT_EQ(host_.MessageBoxShown()->text(), "Error 2 during start of plugin process occurred");
}

TEST_F(PluginControl, AStartThatNeverConnectsEndsAfterTheBoundedWait) {
  // A program that runs a while without connecting.
  const std::string program = dir_.File("silent-plugin");
  {
    // The inner block closes the script before it is run; Linux refuses to execute a file that is
    // still open for writing.
    std::ofstream script(program);
    script << "#!/bin/sh\nsleep 2\n";
  }
  std::filesystem::permissions(program, std::filesystem::perms::owner_all);
  Register("Silent", "Silent", PI_RIGHT_LOCAL, program);
  Start(true);
  // 300 ms is far below the script's 2 s sleep, so the wait runs out while the process is still
  // alive. The dialog exists only after Start, hence the order.
  dialog_->Plugins().SetStartWait(std::chrono::milliseconds(300), std::chrono::milliseconds(20));
  EXPECT_FALSE(StartSelected());
  EXPECT_FALSE(Box()->isChecked());
  EXPECT_FALSE(dialog_->Plugins().Starting());
  EXPECT_EQ(g_PluginStarting.load(), 0u);
  EXPECT_TRUE(List()->isEnabled());
}

TEST_F(PluginControl, TheSamplePluginTogglesCaptureOnlyWithTheRight) {
  // It asks for start/stop as soon as it runs, then leaves.
  test::ScopedEnvVar name("VELMORANTIX_SAMPLE_NAME", "VxSample");
  test::ScopedEnvVar toggle("VELMORANTIX_SAMPLE_TOGGLE_AFTER", "0");
  test::ScopedEnvVar leave("VELMORANTIX_SAMPLE_CLOSE_AFTER", "0");
  // Only the local toggle right lets the request through: the remote one alone gives 0 requests,
  // just like no toggle right.
  const struct {
    uint32_t rights;
    int requests;
  } cases[] = {{PI_RIGHT_LOCAL, 0}, {PI_RIGHT_LOCAL | PI_RIGHT_TOGGLE_REMOTE, 0},
               {PI_RIGHT_LOCAL | PI_RIGHT_TOGGLE_LOCAL, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rights);
    // Each case starts without the file and the tables of the case before, since Register keeps
    // the entries it finds.
    std::filesystem::remove(RegistryPath());
    ResetPluginTables();
    Register("VxSample", "Sample", c.rights);
    Start(true);
    QSignalSpy requests(&host_, &CQtHost::runControlRequested);
    QSignalSpy started(&dialog_->Connection(), &CConnectControl::runStarted);
    // The result is not checked, because the plug-in leaves as soon as it runs; the spies and the
    // box tell what happened.
    StartSelected();
    // The request comes before the plug-in's own close; the close reaches
    // the box through the event queue, behind the request.
    ASSERT_TRUE(WaitUntil([] { return !SlotRuns(0) && g_PluginRuntime[0].Closing.load() == 0; }));
    // With 0 expected requests the count condition holds at once and only the box is waited for.
    // The exact count is checked afterwards, so one request too many fails as well.
    EXPECT_TRUE(WaitUntil([&] { return !Box()->isChecked() && requests.count() >= c.requests; }));
    EXPECT_EQ(requests.count(), c.requests);
    EXPECT_EQ(started.count(), c.requests);  // the capture (here a replay) was started
    EXPECT_FALSE(Box()->isChecked());        // the plug-in has left
    WaitUntil([] { return !DataFetchActive(); });
    QApplication::processEvents();
    // The run is over and the state idle before the exit; the dialog is then destroyed so that the
    // next case builds its own.
    g_ConnectState.store(RUN_IDLE);
    dialog_->OnExit();
    dialog_.reset();
  }
}

TEST_F(PluginControl, ADuplicateFriendlyNameAsksForANewOneAndKeepsIt) {
  Register("AlphaKey", "Sample", PI_RIGHT_LOCAL);
  // The keys differ and the names differ only in case, which already counts as a duplicate. The
  // second entry is the one asked about.
  Register("BetaKey", "SAMPLE", PI_RIGHT_LOCAL);
  QString prompt;
  bool okWithBlanks = true, escapeKept = false;
  // Armed before Start, because the prompt opens inside it.
  test::OnNextModal<CPIFriendlyName>([&](CPIFriendlyName* dialog) {
    prompt = dialog->TextField()->text();
    dialog->NameEdit()->setText("   ");
    okWithBlanks = dialog->OkButton()->isEnabled();
    dialog->reject();  // Escape and Cancel do nothing
    escapeKept = dialog->isVisible();
    // The leading blanks are dropped: the list and the file both hold "Other".
    dialog->NameEdit()->setText("  Other");
    dialog->OkButton()->click();
  });
  Start();
  EXPECT_EQ(prompt, "Plugin name \"SAMPLE\" exists.\nEnter a new name. Plugin names must be unique.");
  EXPECT_FALSE(okWithBlanks);
  EXPECT_TRUE(escapeKept);
  ASSERT_EQ(List()->count(), 2);
  EXPECT_EQ(List()->itemText(0), "Sample");
  EXPECT_EQ(List()->itemText(1), "Other");
  const RegValue* stored = Stored("BetaKey", "FRIENDLYNAME");
  ASSERT_NE(stored, nullptr);
  EXPECT_EQ(stored->text, "Other");
}

TEST_F(PluginControl, RightsAreEditedFromTheSettingsAndKept) {
  Register("AlphaKey", "Alpha", PI_RIGHT_LOCAL | PI_RIGHT_TOGGLE_LOCAL);
  Register("BetaKey", "Beta", PI_RIGHT_LOCAL | PI_RIGHT_STANDALONE);
  Start();
  CDialogEinstellungen settings(false, false, false, dialog_.get());
  ASSERT_TRUE(settings.PluginsButton()->isEnabled());

  QStringList lines;
  bool localToggleEnabledAfterClear = true;
  test::OnNextModal<CEinstellungenPlugin>([&](CEinstellungenPlugin* d) {
    for (int i = 0; i < d->List()->count(); ++i) lines << d->List()->item(i)->text();
    // Alpha: clearing "Local (L)" clears its "m" too.
    d->RightBox(0)->click();
    localToggleEnabledAfterClear = d->RightBox(2)->isEnabled();
    // Beta: remote toggling allowed.
    d->List()->setCurrentRow(1);
    EXPECT_TRUE(d->RightBox(1)->isChecked());
    d->RightBox(3)->click();
    lines << d->List()->item(0)->text() << d->List()->item(1)->text();
  });
  settings.PluginsButton()->click();
  EXPECT_EQ(lines, QStringList({"Lm/----\tAlpha", "L--/R--\tBeta", "----/----\tAlpha", "L--/Rm\tBeta"}));
  EXPECT_FALSE(localToggleEnabledAfterClear);
  EXPECT_EQ(PluginRights(0), 0u);
  EXPECT_EQ(PluginRights(1), PI_RIGHT_LOCAL | PI_RIGHT_STANDALONE | PI_RIGHT_TOGGLE_REMOTE);
  EXPECT_EQ(Stored("AlphaKey", "RIGHTS")->dword, 0u);
  // 0xB is binary 1011: three bits, one for each right Beta now has.
  EXPECT_EQ(Stored("BetaKey", "RIGHTS")->dword, 0xBu);

  // Cancel puts back what it changed; the file stays.
  test::OnNextModal<CEinstellungenPlugin>([](CEinstellungenPlugin* d) { d->RightBox(0)->click(); }, false);
  settings.PluginsButton()->click();
  // Alpha had no rights left, so the click in the cancelled dialog had turned Local on; 0 shows
  // that it was taken back.
  EXPECT_EQ(PluginRights(0), 0u);
  EXPECT_EQ(Stored("AlphaKey", "RIGHTS")->dword, 0u);

  // Kept: the next start reads them back.
  ResetPluginTables();
  LoadPluginRegistryFile(RegistryPath());
  EXPECT_EQ(PluginRights(1), 0xBu);
}

TEST_F(PluginControl, WithoutPluginsTheSettingsPluginsButtonIsDisabled) {
  Start();
  // No entry was registered, so there is nothing to start or to edit.
  CDialogEinstellungen settings(false, false, false, dialog_.get());
  EXPECT_FALSE(settings.PluginsButton()->isEnabled());
  EXPECT_FALSE(Box()->isEnabled());
  EXPECT_FALSE(List()->isEnabled());
}

}  // namespace
}  // namespace vx::ui
