/*
 * Builds a run's choices as a by-value snapshot of the global settings, and turns the chosen names
 * with their automatic-name flags into the record and replay files to use.
 */
#include "acquisition/run_choices.h"

#include <mutex>

#include "core/parameters.h"
#include "files/record_file_names.h"

namespace vx {

RunChoices RunChoicesFromSettings() {
  // Held for the whole copy, so all fields come from one state of the settings.
  std::lock_guard lock(ParamsMutex());
  const S_PARAMETERS& p = g_Parameters;
  RunChoices c;
  c.online = p.OperatingMode == MODE_ONLINE;
  c.recordToFile = p.RecordToFile != 0;
  c.recordFile = std::string(ParamText(p.RecordFileName));
  c.recordAutoName = p.RecordAutoName != 0;
  c.replayFile = std::string(ParamText(p.SimulationFileName));
  c.replayAutoName = p.SimulationAutoName != 0;
  c.realtimeReplay = p.RealtimeReplay != 0;
  return c;
}

std::string RecordFileOf(const RunChoices& choices) {
  return RecordFileNameFor(choices.recordFile, choices.recordAutoName);
}

std::string ReplayFileOf(const RunChoices& choices) {
  return ReplayFileNameFor(choices.replayFile, choices.replayAutoName);
}

}  // namespace vx
