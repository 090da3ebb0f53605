/*
 * Opens files through the platform's regular-file rule and hands them over as a QFile, a
 * descriptor or a stdio stream, with error codes turned into window text.
 */
#include "common/user_file.h"

#include <sys/stat.h>

namespace vx::ui {

bool OpenUserFile(QFile& file, const QString& path, FileAccess access, QString* why) {
  OpenedFile opened = OpenRegularFile(QFile::encodeName(path).toStdString(), access);
  if (!opened) {
    if (why) *why = UserFileErrorText(opened.error);
    return false;
  }
  QIODevice::OpenMode mode = QIODevice::ReadOnly;
  switch (access) {
    case FileAccess::Read: mode = QIODevice::ReadOnly; break;
    case FileAccess::Write: mode = QIODevice::WriteOnly; break;
    case FileAccess::ReadWrite:
    // ReadWriteNew needs no mode of its own here: the file already exists by the time its
    // descriptor is wrapped.
    case FileAccess::ReadWriteNew: mode = QIODevice::ReadWrite; break;
  }
  if (!file.open(opened.fd.get(), mode, QFileDevice::AutoCloseHandle)) {
    if (why) *why = file.errorString();
    return false;
  }
  opened.fd.release();  // the file closes it now
  return true;
}

int OpenUserFileFd(const std::string& path, FileAccess access) { return OpenRegularFile(path, access).fd.release(); }

std::FILE* OpenUserStream(const std::string& path, FileAccess access, int* error) {
  return OpenRegularStream(path, access, error);
}

// Follows links, as stat does; a failing stat, for example on a missing path, counts as not
// regular.
bool IsRegularUserFile(const std::string& path) {
  struct stat st{};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

QString UserFileErrorText(int error) { return QString::fromStdString(OpenErrorText(error)); }

}  // namespace vx::ui
