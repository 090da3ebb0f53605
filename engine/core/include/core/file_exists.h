// Whether a file can be opened for reading. Which thread: any.
#pragma once

#include <string>

namespace vx {

// True when the name opens for reading and is not a folder. Never blocks
// (a FIFO is opened without waiting for a writer).
bool FileExists(const std::string& name);

}  // namespace vx
