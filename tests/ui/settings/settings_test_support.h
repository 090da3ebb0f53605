// Settings dialog tests: the parameter block and node maps restored after
// each test, file choices answered from a queue, and modal boxes handled by a
// step run when they open.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QTimer>
#include <deque>
#include <functional>

#include "core/parameters.h"
#include "core/run_state.h"
#include "files/node_map.h"
#include "settings/settings_texts.h"

namespace vx::test {

class SettingsTest : public testing::Test {
 protected:
  void SetUp() override {
    saved_ = g_Parameters;
    globalMap_ = g_GlobalNodeMap.Get();
    alias_ = g_NodeAlias.Get();
    state_ = g_ConnectState.load();
    g_ConnectState = RUN_IDLE;
    {
      vx::ParamsWriteLock lock;
      SetDefaultParameters(g_Parameters);
      g_Parameters.OperatingMode = MODE_ONLINE;
    }
    vx::ui::SetFileChooser([this](QWidget*, const vx::ui::FileChoice& choice) {
      offered_.push_back(choice.proposal);
      if (choices_.empty()) return QString();
      QString path = choices_.front();
      choices_.pop_front();
      return path;
    });
  }
  void TearDown() override {
    vx::ui::SetFileChooser({});
    {
      vx::ParamsWriteLock lock;
      g_Parameters = saved_;
    }
    g_GlobalNodeMap.Set(globalMap_);
    g_NodeAlias.Set(alias_);
    g_ConnectState = state_;
  }

  // The next file dialogs answer these paths (an empty one: cancelled).
  std::deque<QString> choices_;
  std::vector<QString> offered_;

 private:
  S_PARAMETERS saved_{};
  vx::NodeMapTable globalMap_{}, alias_{};
  uint32_t state_ = RUN_IDLE;
};

// Runs step on the next modal dialog that opens (polling, bounded), then
// closes it with accept or reject unless step closed it. Each poll re-arms a
// copy of itself, so nothing is left behind once it ends.
template <typename Dialog>
struct ModalPoll {
  std::function<void(Dialog*)> step;
  bool accept = true;
  int tries = 0;

  void operator()() {
    auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget());
    if (dialog == nullptr) {
      if (++tries < 2000) QTimer::singleShot(5, *this);
      return;
    }
    step(dialog);
    if (dialog->isVisible()) accept ? dialog->accept() : dialog->reject();
  }
};

template <typename Dialog>
void OnNextModal(std::function<void(Dialog*)> step, bool accept = true) {
  QTimer::singleShot(0, ModalPoll<Dialog>{std::move(step), accept});
}

// Closes the next message box; its text goes to *text.
inline void CloseNextMessageBox(QString* text) {
  OnNextModal<QMessageBox>([text](QMessageBox* box) { *text = box->text(); });
}

}  // namespace vx::test
