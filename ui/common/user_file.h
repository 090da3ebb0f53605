// Files the windows open on a user's behalf (a record file's header, trace
// and export files, sounds): opened by the platform's regular-file rule, so a
// FIFO, device or folder chosen by mistake is refused with a clear message
// instead of freezing the window or being read as data.
//
// Thread: any (no widget is touched).
#pragma once

#include <QFile>
#include <QString>
#include <cstdio>
#include <string>

#include "platform/regular_file.h"

namespace vx::ui {

// Opens file (not yet open) on path. On failure false and *why (when given)
// holds the reason ("Not a regular file", or the system's text).
bool OpenUserFile(QFile& file, const QString& path, FileAccess access, QString* why = nullptr);

// The same as a bare descriptor, -1 on failure (the caller closes it).
int OpenUserFileFd(const std::string& path, FileAccess access);

// The same as a stdio stream; nullptr and *error (errno or kNotRegularFile).
std::FILE* OpenUserStream(const std::string& path, FileAccess access, int* error = nullptr);

// True when path names a regular file (or a link to one). Never opens it.
bool IsRegularUserFile(const std::string& path);

// The reason for an open error as window text.
QString UserFileErrorText(int error);

}  // namespace vx::ui
