// The main dialog's enabling of its controls in each mode and run state.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDropEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QUrl>
#include <QPushButton>
#include <algorithm>
#include <set>

#include "common/qt_host.h"
#include "core/parameters.h"
#include "core/run_state.h"
#include "main/drop_file_edit.h"
#include "main/main_dialog.h"

namespace vx::ui {
namespace {

// The controls whose enabling follows mode and state.
constexpr int kRunControls[] = {
    IDC_ONLINE, IDC_SIMUL, IDC_REALTIME, IDC_SIMULATION_FILE_BROWSE, IDC_SIMULATION_AUTONAME, IDC_SIMULATION_FILE,
    IDC_SIMULATION_INFO, IDC_SLIDER, IDC_USE_GLOBAL_NODEMAP, IDC_NODEMAP, IDC_EXIT, IDC_RECORD_FILE,
    IDC_RECORD_FILE_BROWSE, IDC_RECORD, IDC_TRIGGER, IDC_RECORD_AUTONAME, IDC_RECORD_TIME};

// One row of the table: the inputs, and the ids from kRunControls that must then be enabled. An id
// left out of the set must be disabled, so a new control in kRunControls needs a decision in each
// row.
struct Case {
  const char* name;
  uint32_t state;
  uint32_t mode;
  bool adapter;
  bool recordToFile;
  std::set<int> enabled;
};

// IDC_SLIDER is in no row's set and is therefore expected disabled throughout. The last two rows
// differ only in recordToFile: without it IDC_RECORD stays enabled, while IDC_TRIGGER,
// IDC_RECORD_AUTONAME and IDC_RECORD_TIME do not.
TEST(MainDialogControls, EnableTablePerModeAndState) {
  // The rows write to the global block, which other tests in the same process share.
  const S_PARAMETERS saved = g_Parameters;
  const Case cases[] = {
      {"replay running", RUN_SIMULATION, MODE_SIMULATION, true, false, {}},
      {"capture running", RUN_ONLINE, MODE_ONLINE, true, true, {IDC_USE_GLOBAL_NODEMAP}},
      {"idle simulation",
       RUN_IDLE,
       MODE_SIMULATION,
       true,
       true,
       {IDC_ONLINE, IDC_SIMUL, IDC_REALTIME, IDC_SIMULATION_FILE_BROWSE, IDC_SIMULATION_AUTONAME, IDC_SIMULATION_FILE,
        IDC_SIMULATION_INFO, IDC_USE_GLOBAL_NODEMAP, IDC_NODEMAP, IDC_EXIT}},
      {"idle simulation, no adapter",
       RUN_IDLE,
       MODE_SIMULATION,
       false,
       false,
       {IDC_SIMUL, IDC_REALTIME, IDC_SIMULATION_FILE_BROWSE, IDC_SIMULATION_AUTONAME, IDC_SIMULATION_FILE,
        IDC_SIMULATION_INFO, IDC_USE_GLOBAL_NODEMAP, IDC_NODEMAP, IDC_EXIT}},
      {"idle online, recording",
       RUN_IDLE,
       MODE_ONLINE,
       true,
       true,
       {IDC_ONLINE, IDC_SIMUL, IDC_RECORD_FILE, IDC_NODEMAP, IDC_EXIT, IDC_RECORD_FILE_BROWSE, IDC_RECORD, IDC_TRIGGER,
        IDC_RECORD_AUTONAME, IDC_RECORD_TIME}},
      {"idle online, not recording",
       RUN_IDLE,
       MODE_ONLINE,
       true,
       false,
       {IDC_ONLINE, IDC_SIMUL, IDC_RECORD_FILE, IDC_NODEMAP, IDC_EXIT, IDC_RECORD_FILE_BROWSE, IDC_RECORD}},
  };
  CQtHost host;
  // One dialog passes through all rows in order, so each update must also undo what the row before
  // left enabled or disabled.
  CQarnDlg dialog(&host);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    {
      // The lock covers just these two writes and is released before the dialog updates.
      ParamsWriteLock w;
      g_Parameters.OperatingMode = c.mode;
      g_Parameters.RecordToFile = c.recordToFile ? 1 : 0;
    }
    g_ConnectState.store(c.state);
    dialog.SetAdapterUsable(c.adapter);
    dialog.UpdateControls();
    for (int id : kRunControls) EXPECT_EQ(dialog.Control(id)->isEnabled(), c.enabled.count(id) == 1) << id;
    const bool idle = c.state == RUN_IDLE;
    // text() returns the mnemonic's ampersand too, so it belongs in the expected string.
    EXPECT_EQ(dialog.ControlAs<QPushButton>(IDC_CONNECT)->text(), idle ? "&Connect" : "Disconnect");
    for (int id : {IDC_RECORD_FILE, IDC_SIMULATION_FILE}) {
      EXPECT_EQ(dialog.ControlAs<QLineEdit>(id)->isReadOnly(), !idle) << id;
      EXPECT_EQ(dialog.Control(id)->acceptDrops(), idle) << id;
    }
    // The simulation file's edit takes a dropped record file, but not now.
    auto* simEdit = dialog.ControlAs<CDragDropFileEdit>(IDC_SIMULATION_FILE);
    ASSERT_NE(simEdit, nullptr);
    const QString before = simEdit->text();
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile("/data/dropped.qar")});
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(simEdit, &enter);
    // A drop event starts out ignored, so acceptance must come from the edit. Being idle is not
    // enough: the two idle simulation rows accept, while the two idle online rows refuse because
    // the edit is disabled.
    EXPECT_EQ(enter.isAccepted(), idle && simEdit->isEnabled());
    if (!idle) {
      // Sent even though the drag was refused, to show that the drop handler itself leaves the
      // text alone during a run.
      QCoreApplication::sendEvent(simEdit, &drop);
      EXPECT_EQ(simEdit->text(), before);
    }
  }
  g_ConnectState.store(RUN_IDLE);
  g_Parameters = saved;
}

}  // namespace
}  // namespace vx::ui
