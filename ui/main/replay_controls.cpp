// The main dialog's replay controls: the simulation file's header, the
// replay slider over the file's replay points and the replay time.
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <memory>

#include "common/user_file.h"
#include "core/element_stream.h"
#include "core/host.h"
#include "core/parameters.h"
#include "core/replay_points.h"
#include "core/run_state.h"
#include "core/string_table.h"
#include "core/text_format.h"
#include "files/record_file.h"
#include "files/record_file_names.h"
#include "main/about_dialog.h"
#include "main/main_dialog.h"

namespace vx::ui {

namespace {

constexpr uint32_t kTxtSimulationFileWord = 21045;  // "Simulation file"

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

// A missing file is "not found"; one that is there but cannot be opened
// (a FIFO, a folder, no right) says why.
void TellNotOpened(const std::string& path, int error) {
  const std::string why = error == ENOENT ? std::string("not found") : OpenErrorText(error);
  vx::Host().ShowMessage({ResString(kTxtSimulationFileWord) + "\n\"" + path + "\"\n" + why, "Warning",
                          BoxIcon::Warning, kMainWindow});
}

// A file that opens but holds no record file's header (an empty file, other
// data): a replay of it could only fail.
void TellNotRecordFile(const std::string& path) {
  vx::Host().ShowMessage({ResString(kTxtSimulationFileWord) + "\n\"" + path + "\"\nnot a record file", "Warning",
                          BoxIcon::Warning, kMainWindow});
}

}  // namespace

void CQarnDlg::WireReplayControls() {
  // Every change of the slider (keys, page clicks, dragging) moves the
  // replay start, so what is shown is what is replayed.
  connect(ControlAs<QSlider>(IDC_SLIDER), &QSlider::valueChanged, this, &CQarnDlg::OnSliderChanged);
  connect(ControlAs<QPushButton>(IDC_SIMULATION_INFO), &QPushButton::clicked, this, &CQarnDlg::OnSimulationInfo);
}

void CQarnDlg::OnSliderChanged(int position) {
  if (g_ConnectState.load() != RUN_IDLE) return;
  g_ReplayPointIndex.store(static_cast<uint16_t>(std::clamp(position, 0, 65535)));
  UpdateReplayPosition();
  ShowReplayTime();
}

void CQarnDlg::UpdateSliderRange() {
  auto* slider = ControlAs<QSlider>(IDC_SLIDER);
  const QSignalBlocker block(slider);
  const int count = ReplayPointCount();
  slider->setRange(0, count);
  if (slider->value() > count) slider->setValue(count);
  slider->setEnabled(count != 0 && g_ConnectState.load() == RUN_IDLE);
}

void CQarnDlg::UpdateReplayPosition() {
  const uint16_t index = g_ReplayPointIndex.load();
  if (index == 0) {
    g_TimeBase.store(g_FileInfo.Get().StartTime);
    return;
  }
  if (const auto point = ReplayPointAt(index - 1u)) g_TimeBase.store(point->Time);
}

void CQarnDlg::ShowReplayTime() {
  auto* edit = ControlAs<QLineEdit>(IDC_SIMULTIME);
  // Without a record file's header read (a file refused, or not read yet)
  // there is no replay time; a replay that could not open its file leaves
  // none either.
  if (!g_FileInfo.Get().Valid) {
    edit->clear();
    return;
  }
  const uint64_t time = g_TimeBase.load();
  edit->setText(QString::fromStdString(FormatTimeStamp(time, true)).left(19));
  // During a replay the slider follows the replay points passed.
  if (g_ConnectState.load() == RUN_SIMULATION) {
    const std::vector<S_REPLAY_POINT> points = ReplayPointsSnapshot();
    const auto passed = std::upper_bound(points.begin(), points.end(), time,
                                         [](uint64_t t, const S_REPLAY_POINT& p) { return t < p.Time; });
    auto* slider = ControlAs<QSlider>(IDC_SLIDER);
    const QSignalBlocker block(slider);
    slider->setValue(static_cast<int>(passed - points.begin()));
  }
}

void CQarnDlg::OnSimulationInfo() {
  std::string name;
  {
    std::lock_guard lock(ParamsMutex());
    name = std::string(ParamText(g_Parameters.SimulationFileName));
  }
  // A running replay has read the header already.
  const bool running = g_ConnectState.load() != RUN_IDLE;
  if (!(running && (g_FileInfo.Get().Valid || name.empty()))) {
    const std::string path = CurrentReplayFileName();
    int error = 0;
    std::unique_ptr<std::FILE, FileCloser> file(OpenUserStream(path, FileAccess::Read, &error));
    if (!file) {
      TellNotOpened(path, error);
      UpdateSettingsText();
      return;
    }
    S_FILE_INFO info{};
    if (ReadRecordFileHeader(file.get(), info)) g_FileInfo.Set(info);
    if (!running) {  // the header put the time back to the file's start
      UpdateSliderRange();
      UpdateReplayPosition();
      ShowReplayTime();
    }
  }
  CAboutDlg about(this, true);
  about.exec();
  UpdateSettingsText();
}

void CQarnDlg::OpenSimulationFile(bool report, bool reportUnusable) {
  std::string name;
  {
    std::lock_guard lock(ParamsMutex());
    name = std::string(ParamText(g_Parameters.SimulationFileName));
  }
  const S_FILE_INFO current = g_FileInfo.Get();
  if (!current.Valid && !name.empty()) {
    const std::string path = CurrentReplayFileName();
    int error = 0;
    std::unique_ptr<std::FILE, FileCloser> file(OpenUserStream(path, FileAccess::Read, &error));
    S_FILE_INFO info{};
    const bool read = file && ReadRecordFileHeader(file.get(), info);
    if (!read) {
      // Nothing of the file before stays: its replay points, the slider
      // position and its replay time go.
      FreeReplayPoints();
      g_ReplayPointIndex.store(0);
      UpdateSliderRange();
      ControlAs<QLineEdit>(IDC_SIMULTIME)->clear();
      if (!file && (report || (reportUnusable && error != ENOENT))) TellNotOpened(path, error);
      if (file && (report || reportUnusable)) TellNotRecordFile(path);
      return;
    }
    g_FileInfo.Set(info);
    UpdateSliderRange();
    UpdateReplayPosition();
    ShowReplayTime();
  }
}

}  // namespace vx::ui
