/*
 * Chooses the file names for recording and replay by probing which names exist on disk. With
 * automatic naming, a taken name leads to a numbered series beside it: recording gets the first
 * free counter, replay the last one of the unbroken run from 0000. The settings are copied under
 * their lock, and the disk is probed after it is released.
 */
#include "files/record_file_names.h"

#include <sys/stat.h>

#include <cstdio>
#include <filesystem>

#include "core/parameters.h"
#include "platform/byte_order.h"
#include "platform/folders.h"

namespace vx {

namespace {

// Counters tried before a series is given up as full.
constexpr uint32_t kMaxSeries = 1'000'000;

// lstat does not follow links, so a symbolic link whose target is gone still counts as taken.
bool NameTaken(const std::string& name) {
  struct stat st{};
  return !name.empty() && ::lstat(name.c_str(), &st) == 0;
}

// A numbered series: base (everything before the extension's dot, with "%"
// added) and extension.
struct Series {
  std::string base;
  std::string ext;
  std::string Name(uint32_t n) const {
    char counter[16];
    std::snprintf(counter, sizeof counter, "%04u", n);
    return base + counter + "." + ext;
  }
};

// "/data/run.qar" gives base "/data/run%" and extension "qar", so counter 3 names
// "/data/run%0003.qar". A dot in a folder name is no extension: "/a.b/run" becomes "/a.b/run%"
// with "qar".
Series SeriesOf(const std::string& path) {
  const std::size_t nameStart = path.size() - FileNamePart(path).size();
  const std::size_t dot = path.rfind('.');
  if (dot == std::string::npos || dot < nameStart) return Series{path + "%", "qar"};
  return Series{path.substr(0, dot) + "%", path.substr(dot + 1)};
}

}  // namespace

std::string GetNextRecordFileName(const std::string& path) {
  if (!NameTaken(path)) return path;
  const Series series = SeriesOf(path);
  uint32_t n = 0;
  while (n + 1 < kMaxSeries && NameTaken(series.Name(n))) ++n;
  return series.Name(n);
}

std::string GetLastRecordFileName(const std::string& path) {
  if (!NameTaken(path)) return path;
  const Series series = SeriesOf(path);
  if (!NameTaken(series.Name(0))) return path;
  // Looks one counter ahead and stops at the first gap: with 0000, 0001 and 0003 present the
  // result is 0001.
  uint32_t n = 0;
  while (n + 1 < kMaxSeries && NameTaken(series.Name(n + 1))) ++n;
  return series.Name(n);
}

namespace {

// A file name setting as a program path, with its automatic-name flag, both
// read under the settings lock.
struct NameSetting {
  std::string name;
  bool autoName = false;
};
template <std::size_t N>
NameSetting ReadNameSetting(const char (&name)[N], const uint32_t& autoName) {
  std::lock_guard lock(ParamsMutex());
  return {std::string(ParamText(name)), autoName != 0};
}

}  // namespace

std::string RecordFileNameFor(const std::string& name, bool autoName) {
  // An empty name stays empty instead of being turned into a path.
  if (name.empty()) return name;
  const std::string path = MakeProgramPath(name);
  return autoName ? GetNextRecordFileName(path) : path;
}

std::string ReplayFileNameFor(const std::string& name, bool autoName) {
  const std::string path = MakeProgramPath(name);
  return autoName ? GetLastRecordFileName(path) : path;
}

std::string CurrentRecordFileName() {
  const NameSetting s = ReadNameSetting(g_Parameters.RecordFileName, g_Parameters.RecordAutoName);
  return RecordFileNameFor(s.name, s.autoName);
}

std::string CurrentReplayFileName() {
  const NameSetting s = ReadNameSetting(g_Parameters.SimulationFileName, g_Parameters.SimulationAutoName);
  return ReplayFileNameFor(s.name, s.autoName);
}

std::string RecordFileOverwritingReplayFile(const std::string& record, const std::string& replay) {
  if (record.empty()) return {};
  std::error_code ec;
  // equivalent compares the files themselves, so two spellings of one file match; if either file
  // is missing the result is the empty string.
  return std::filesystem::equivalent(record, replay, ec) && !ec ? record : std::string();
}

std::string RecordOntoReplayFileText(const std::string& path) {
  return "The record file is the simulation file\n\"" + path + "\"\nChoose another record file.";
}

}  // namespace vx
