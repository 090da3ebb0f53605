// Automatic record file names: a numbered series "name%0000.ext",
// "name%0001.ext", ... beside a path "name.ext".
//
// Thread: any; pure functions of the name and the files that exist.
#pragma once

#include <string>

namespace vx {

// The first free name of the path's series: the path itself when nothing of
// that name exists; otherwise the first "base%NNNN.ext" (counter from 0,
// "%04u") that does not exist. Only the file-name part is searched for the
// extension's dot; a name without one gets ".qar" (the series of
// "record" is "record%0000.qar", ...). A name counts as taken when any file
// of that name exists, readable or not.
std::string GetNextRecordFileName(const std::string& path);

// The last existing name of the path's series: the path itself when it does
// not exist or when "base%0000.ext" does not exist; otherwise the last name
// of the unbroken run from 0. A name without a dot in its file-name part
// looks at the ".qar" series, as GetNextRecordFileName does.
std::string GetLastRecordFileName(const std::string& path);

// The files of a run, from the settings: the record file written online (the
// next free name of its series with automatic names; empty when no name is
// set) and the file replayed in simulation (the newest of its series with
// automatic names). Bare names are taken in the program directory.
std::string CurrentRecordFileName();
std::string CurrentReplayFileName();
// The same for names and flags given as values.
std::string RecordFileNameFor(const std::string& name, bool autoName);
std::string ReplayFileNameFor(const std::string& name, bool autoName);

// A recording never overwrites the file chosen for replay: record when it is
// replay (the same existing file, by whatever path), else empty. Both front
// ends refuse such a run before it starts, with RecordOntoReplayFileText; the
// run's own opening refuses it too.
std::string RecordFileOverwritingReplayFile(const std::string& record, const std::string& replay);
std::string RecordOntoReplayFileText(const std::string& path);

}  // namespace vx
