// The protocol monitor's save and load commands: trace files (".qpt") and
// the text export (".txt").
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMessageBox>
#include <QSaveFile>

#include <memory>

#include "common/info_window.h"
#include "common/offscreen.h"
#include "common/res_text.h"
#include "common/user_file.h"
#include "core/parameters.h"
#include "core/string_ids.h"
#include "core/string_table.h"
#include "decode/ape_trace_file.h"
#include "monitors/protocol_monitor/ape_csv_export.h"
#include "monitors/protocol_monitor/ape_file_string_ids.h"
#include "monitors/protocol_monitor/ape_list_model.h"
#include "monitors/protocol_monitor/ape_list_wnd.h"
#include "settings/settings_changes.h"
#include "settings/settings_texts.h"

namespace vx::ui {

namespace {

using ui::ResText;

ui::FileChoice TraceChoice(bool save) {
  ui::FileChoice c;
  c.save = save;
  c.caption = ResText(save ? ape_file_ids::kSaveCaption : ape_file_ids::kLoadCaption);
  c.defaultSuffix = QStringLiteral("qpt");
  c.filter = ui::FileDialogFilterOf(ape_file_ids::kTraceFilter);
  return c;
}

// A message for a file error: the text, the file and the system's reason.
QString FileErrorText(uint32_t id, const QString& path, const QString& reason) {
  return ResText(id) + QLatin1Char('\n') + path + (reason.isEmpty() ? QString() : QLatin1Char('\n') + reason);
}

}  // namespace

void CAPEListWnd::InformText(const QString& text, uint32_t captionId) {
  const QString caption = ResText(captionId);
  emit informed(text, caption);
  if (ui::Offscreen()) return;  // no one to answer a box
  const QMessageBox::Icon icon = captionId == vx::ids::kError     ? QMessageBox::Critical
                                 : captionId == vx::ids::kWarning ? QMessageBox::Warning
                                                              : QMessageBox::Information;
  // Shown without a nested event loop: the caller (an update machine tick,
  // a command) goes on, and the box stays until it is answered.
  auto* box = new QMessageBox(icon, caption, text, QMessageBox::Ok, this);
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->setTextFormat(Qt::PlainText);
  box->open();
}

void CAPEListWnd::OnSaveTrace() {
  if (Recording() || !ring_) return;
  const QString path = ui::ChooseFile(this, TraceChoice(true));
  if (!path.isEmpty()) SaveTraceTo(path);
}

void CAPEListWnd::OnLoadTrace() {
  if (Recording() || !ring_) return;
  const QString path = ui::ChooseFile(this, TraceChoice(false));
  if (!path.isEmpty()) LoadTraceFrom(path);
}

bool CAPEListWnd::SaveTraceTo(const QString& path) {
  if (Recording() || !ring_) return false;
  // A file is written beside the target and renamed over it at the end, so
  // a failed save leaves an older file as it was; a target that is not a
  // regular file (a FIFO, a device, a folder) is refused, never waited on.
  const QFileInfo target(path);
  if (target.exists() && !ui::IsRegularUserFile(QFile::encodeName(path).toStdString())) {
    InformText(FileErrorText(ape_file_ids::kCannotCreate, path, ui::UserFileErrorText(kNotRegularFile)), vx::ids::kError);
    return false;
  }
  std::unique_ptr<QFileDevice> file = std::make_unique<QSaveFile>(path);
  auto* saveFile = qobject_cast<QSaveFile*>(file.get());
  // Unbuffered: the pieces are large, and a short write is seen at once.
  if (!file->open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
    InformText(FileErrorText(ape_file_ids::kCannotCreate, path, file->errorString()), vx::ids::kError);
    return false;
  }
  bool ok = false;
  {
    ui::CInfoWindow info(this, ResText(vx::ids::kPleaseWait));
    info.ShowNow();
    const auto write = [&file](std::span<const uint8_t> bytes) {
      return file->write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size())) ==
             static_cast<qint64>(bytes.size());
    };
    const bool text = target.suffix().compare(QLatin1String("txt"), Qt::CaseInsensitive) == 0;
    ok = text ? WriteApeCsv(*ring_, ApeCsvOptionsFromSettings(), write) : SaveApeTrace(*ring_, write);
    if (saveFile) {
      ok = ok && saveFile->commit();
      if (!ok) saveFile->cancelWriting();
    } else {
      ok = ok && file->flush();
      file->close();
    }
  }  // the info window closes here, also on failure
  if (!ok) InformText(FileErrorText(ape_file_ids::kCannotWrite, path, file->errorString()), vx::ids::kError);
  return ok;
}

bool CAPEListWnd::LoadTraceFrom(const QString& path) {
  if (Recording() || !ring_) return false;
  QFile file;
  QString why;
  if (!ui::OpenUserFile(file, path, FileAccess::Read, &why)) {
    InformText(FileErrorText(ape_file_ids::kCannotOpen, path, why), vx::ids::kError);
    return false;
  }
  // The update machine keeps off the ring while it is replaced.
  SuspendUpdate();
  ApeTraceLoadResult result;
  {
    ui::CInfoWindow info(this, ResText(vx::ids::kPleaseWait));
    info.ShowNow();
    ApeTraceReader reader([&file](std::span<uint8_t> buf) -> std::ptrdiff_t {
      return static_cast<std::ptrdiff_t>(file.read(reinterpret_cast<char*>(buf.data()), static_cast<qint64>(buf.size())));
    });
    result = LoadApeTrace(*ring_, reader);
    if (!result.unchanged) {
      loadedTrace_ = path;
      model_->ClearList();
      state_.viewStart = state_.displayIndex = state_.firstIndex = 0;
      // The loaded types can be shown, and their view buttons are enabled.
      // The list is filled below with the widened view filter: the
      // announcement of the change finds it shown already.
      const auto filter = static_cast<uint16_t>(g_Parameters.ApeViewFilter | result.types);
      rememberedRecordFilter_ = static_cast<uint16_t>(rememberedRecordFilter_ | result.types);
      lastRebuildFilter_ = shown_.viewFilter = filter;
      // Shown from the first loaded element on, whatever the update machine
      // saw of the ring before (it may not have seen it empty).
      RequestRefill(0);
      ui::CommitSettings(ui::SettingsGroup::ProtocolMonitor, [filter](S_PARAMETERS& p) { p.ApeViewFilter = filter; });
    } else {
      machine_->Wake();  // the list stays as it was
    }
  }  // the info window closes here
  raise();
  activateWindow();
  if (result.unchanged && result.end != ApeTraceEnd::kReadError) {
    InformText(ResText(ape_file_ids::kNotATrace), vx::ids::kWarning);
    return false;
  }
  switch (result.end) {
    case ApeTraceEnd::kEndOfFile:
    case ApeTraceEnd::kCapacity:
      return true;
    case ApeTraceEnd::kShortRecord:
      InformText(ResText(ape_file_ids::kShortRecord), vx::ids::kWarning);
      break;
    case ApeTraceEnd::kDataCutShort:
      InformText(ResText(ape_file_ids::kDataCutShort), vx::ids::kWarning);
      break;
    case ApeTraceEnd::kImpossibleType:
      InformText(ResText(ape_file_ids::kImpossibleType), vx::ids::kWarning);
      break;
    case ApeTraceEnd::kReadError:
      InformText(FileErrorText(ape_file_ids::kCannotRead, path, file.errorString()), vx::ids::kError);
      break;
  }
  return false;
}

}  // namespace vx::ui
