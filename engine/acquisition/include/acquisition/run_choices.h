// What a front end chooses for one run: capture or replay, the record file,
// the replayed file and the replay's pacing. The run start takes them as
// values, so a choice made for one run (the program without windows' command
// line) never goes through the settings; the windows pass their settings,
// which are their choices.
//
// Thread: any; RunChoicesFromSettings reads the settings under their lock.
#pragma once

#include <string>

namespace vx {

struct RunChoices {
  bool online = true;         // capture from the adapter, else replay a file
  bool recordToFile = false;  // a capture writes a record file
  // File names as the settings spell them: bare names are taken in the
  // program directory; with automatic names the record file is the next free
  // name of its series and the replayed file the newest.
  std::string recordFile;
  bool recordAutoName = false;
  std::string replayFile;
  bool replayAutoName = false;
  bool realtimeReplay = true;  // a replay keeps the recorded speed
};

// The choices the settings hold now.
RunChoices RunChoicesFromSettings();

// The files a run with these choices uses (as CurrentRecordFileName and
// CurrentReplayFileName do for the settings' choices).
std::string RecordFileOf(const RunChoices& choices);
std::string ReplayFileOf(const RunChoices& choices);

}  // namespace vx
